/*
 * Builds the module image in memory by appending to one byte vector, so the order of the calls in
 * WriteModule is the file layout. The Put helpers each append a piece of fixed width, padding or
 * rejecting what does not fit. An exception discards the partly built vector, so the caller gets a
 * whole image or none.
 */
#include "tools/module_file.h"

#include <stdexcept>

namespace tidemark::tools {
namespace {

constexpr std::size_t kTitleBytes = 20;
constexpr std::size_t kNameBytes = 22;
constexpr int kSampleSlots = 31;
constexpr int kOrderSlots = 128;

// Pads with zeros up to the width; a text of exactly that width gets no terminator. The length
// check must come first, since the unsigned subtraction would wrap.
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
  if (text.size() > width) throw std::invalid_argument("module: '" + text + "' is too long");
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), width - text.size(), 0);
}

// Takes a byte count and stores half of it, high byte first: 3000 bytes become 1500, written as 05
// DC. The largest count accepted is 131070.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t bytes) {
  if (bytes % 2 != 0 || bytes / 2 > 0xFFFF) {
    throw std::invalid_argument("module: a sample length or loop is odd or too long");
  }
  out.push_back(static_cast<std::uint8_t>(bytes / 2 >> 8));
  out.push_back(static_cast<std::uint8_t>(bytes / 2 & 0xFF));
}

// A null sample marks an unused slot, whose 30 zero bytes match the 22 + 2 + 1 + 1 + 2 + 2 of a
// used one.
void PutSampleHeader(std::vector<std::uint8_t>& out, const ModuleSample* s) {
  if (s == nullptr) {
    out.insert(out.end(), 30, 0);
    return;
  }
  PutText(out, s->name, kNameBytes);
  PutWord(out, static_cast<std::uint32_t>(s->data.size()));
  out.push_back(0);  // finetune
  out.push_back(s->volume);
  PutWord(out, s->loopStart);
  PutWord(out, s->loopLength);
}

// The sample number is split over bytes 0 and 2. Sample 17, period 428, effect A, parameter 0F
// gives 11 AC 1A 0F. The period must fit 12 bits and the effect 4, or they run into the sample's
// bits.
void PutCell(std::vector<std::uint8_t>& out, const PatternCell& c) {
  out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
  out.push_back(static_cast<std::uint8_t>(c.period & 0xFF));
  out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect));
  out.push_back(c.parameter);
}

}  // namespace

std::vector<std::uint8_t> WriteModule(const Song& song, const std::vector<ModuleSample>& samples) {
  if (samples.size() > kSampleSlots || song.orders.empty() || song.orders.size() > kOrderSlots) {
    throw std::invalid_argument("module: too many samples or order positions");
  }
  // This also rejects a song without patterns, because orders is not empty here and even 0 is then
  // out of range.
  for (std::uint8_t p : song.orders) {
    if (p >= song.patterns.size()) throw std::invalid_argument("module: order names no pattern");
  }
  std::vector<std::uint8_t> out;
  PutText(out, song.title, kTitleBytes);
  for (int i = 0; i < kSampleSlots; ++i) {
    PutSampleHeader(out, i < static_cast<int>(samples.size()) ? &samples[i] : nullptr);
  }
  out.push_back(static_cast<std::uint8_t>(song.orders.size()));
  out.push_back(song.restart);
  out.insert(out.end(), song.orders.begin(), song.orders.end());
  out.insert(out.end(), kOrderSlots - song.orders.size(), 0);
  for (char c : std::string("M.K.")) out.push_back(static_cast<std::uint8_t>(c));
  for (const PatternTracks& p : song.patterns) {
    for (int row = 0; row < kPatternRows; ++row) {
      for (const Track& t : p) PutCell(out, t[row]);
    }
  }
  // Sample data follows in header order with no separators, so a reader finds each start by adding
  // up the header lengths.
  for (const ModuleSample& s : samples) {
    for (std::int8_t b : s.data) out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

}  // namespace tidemark::tools
