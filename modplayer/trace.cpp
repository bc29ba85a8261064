/*
 * Formats the sequencer's current state as one line of text without changing it. PlayModule calls
 * it from the tick observer when tracing is on.
 */
#include "modplayer/trace.h"

#include <cstdio>

namespace tidemark::modplayer {

std::string FormatTickLine(const music::MusicPlayer& p) {
  const music::Sequencer& seq = p.sequencer();
  const music::SongState& s = seq.song;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "irq %5u ord %3u row %2u tick %2u spd %2u bpm %3u",
                p.clock().interrupts(), s.playingOrder, s.playingRow, s.tickInRow, s.speed,
                s.tempo);
  std::string line = buffer;
  for (int c = 0; c < seq.channelCount(); ++c) {
    const music::ChannelState& ch = seq.channel(c);
    // Sample 0 prints as two dashes, the width of a number, so the columns stay aligned. Effect 12
    // with parameter 64 prints as C40 in both forms.
    if (ch.sampleNumber == 0) {
      std::snprintf(buffer, sizeof buffer, " | -- %4u %2u %X%02X", ch.period, ch.volume, ch.effect,
                    ch.parameter);
    } else {
      std::snprintf(buffer, sizeof buffer, " | %02u %4u %2u %X%02X", ch.sampleNumber, ch.period,
                    ch.volume, ch.effect, ch.parameter);
    }
    line += buffer;
  }
  return line;
}

}  // namespace tidemark::modplayer
