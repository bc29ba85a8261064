/*
 * Turns the text of one channel into 64 pattern cells. ParseTrack cuts the text at its separators
 * and hands each piece to ParseToken, which splits off an effect after the colon and then settles
 * the rest as empty, stop, lone instrument or note. Instrument letters become numbers by their
 * place in the caller's sample list, so reordering that list changes the cells. Any rejected token
 * ends in std::invalid_argument, and no partial track is returned.
 */
#include "tools/module_notation.h"

#include <stdexcept>
#include <string>

#include "music/core/period_table.h"

namespace tidemark::tools {
namespace {

[[noreturn]] void Fail(std::string_view token, const char* why) {
  throw std::invalid_argument("notation: token '" + std::string(token) + "': " + why);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::uint8_t SampleNumber(char letter, const std::vector<ModuleSample>& samples,
                          std::string_view token) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Numbers start at 1 because 0 in a cell means no sample; if two samples share a letter, the
    // first one wins.
    if (samples[i].letter == letter) return static_cast<std::uint8_t>(i + 1);
  }
  Fail(token, "no instrument has that letter");
}

// Semitone of a note letter above C.
int Semitone(char letter) {
  // Octaves start at C, so A and B are the highest notes of theirs. The index is unchecked:
  // ParseToken has already refused letters outside A to G.
  static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return kSemitones[letter - 'A'];
}

void ParseEffect(std::string_view effect, std::string_view token, PatternCell& cell) {
  if (effect.size() != 3) Fail(token, "an effect is three hex digits");
  const int e = HexDigit(effect[0]);
  const int hi = HexDigit(effect[1]);
  const int lo = HexDigit(effect[2]);
  if (e < 0 || hi < 0 || lo < 0) Fail(token, "an effect is three hex digits");
  cell.effect = static_cast<std::uint8_t>(e);
  cell.parameter = static_cast<std::uint8_t>(hi * 16 + lo);
}

void ParseNote(std::string_view body, std::string_view token,
               const std::vector<ModuleSample>& samples, char default_instrument,
               PatternCell& cell) {
  std::size_t at = 1;
  int semitone = Semitone(body[0]);
  if (at < body.size() && body[at] == '#') {
    ++semitone;
    ++at;
  }
  if (at >= body.size() || body[at] < '1' || body[at] > '3') Fail(token, "octave 1, 2 or 3");
  // C#3 gives 2 * 12 + 1 = 25. A sharp may cross the octave: B#1 is 12, the same as C2, while B#3
  // is 36 and is refused below.
  const int note = (body[at] - '1') * 12 + semitone;
  if (note >= 36) Fail(token, "above B-3");
  ++at;
  char instrument = default_instrument;
  if (at < body.size()) instrument = body[at++];
  if (at != body.size()) Fail(token, "unexpected characters after the note");
  if (instrument == 0) Fail(token, "a note needs an instrument letter on this track");
  cell.sample = SampleNumber(instrument, samples, token);
  cell.period = music::PeriodTable[0][note];
}

PatternCell ParseToken(std::string_view token, const std::vector<ModuleSample>& samples,
                       char default_instrument) {
  PatternCell cell;
  const std::size_t colon = token.find(':');
  const std::string_view body = token.substr(0, colon);
  // The effect is stored before the body is looked at, so ".:A01" returns a cell with effect 10
  // and parameter 1 and no note.
  if (colon != std::string_view::npos) ParseEffect(token.substr(colon + 1), token, cell);
  if (body == ".") return cell;
  if (body == "^") {
    if (colon != std::string_view::npos) Fail(token, "a stop carries no other effect");
    cell.effect = 0xA;  // down 15 a tick: silent within a row, without the click of a cut
    cell.parameter = 0x0F;
    return cell;
  }
  // Case decides here: a lone 'c' is an instrument, a capital 'C' begins a note.
  if (body.size() == 1 && body[0] >= 'a' && body[0] <= 'z') {
    cell.sample = SampleNumber(body[0], samples, token);
    cell.period = samples[cell.sample - 1].homePeriod;
    return cell;
  }
  if (body.empty() || body[0] < 'A' || body[0] > 'G') Fail(token, "not a note or instrument");
  ParseNote(body, token, samples, default_instrument, cell);
  return cell;
}

}  // namespace

Track ParseTrack(std::string_view text, const std::vector<ModuleSample>& samples,
                 char default_instrument) {
  Track track{};
  int row = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\n' || text[i] == '|') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '|') ++end;
    const std::string_view token = text.substr(i, end - i);
    // Checked before the store, so row never indexes past the track; separators after the last
    // token do no harm.
    if (row == kPatternRows) Fail(token, "more than 64 rows");
    track[row++] = ParseToken(token, samples, default_instrument);
    i = end;
  }
  if (row != kPatternRows) {
    throw std::invalid_argument("notation: a track of " + std::to_string(row) + " rows, not 64");
  }
  return track;
}

}  // namespace tidemark::tools
