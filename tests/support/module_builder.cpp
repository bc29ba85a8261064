/*
 * Turns a text description of a song into the bytes of a module file, so that a test can feed a
 * player notes it spells out itself. BuildModule lays down a fixed header, then the patterns, then
 * the sample data. Each cell of a row goes through CellBytes, which gets its period from
 * ParsePeriod, and the sample data comes from the SampleByte formula, so a test can work out any
 * byte without reading the image back. EveryEffectModule fills in one large description for the
 * same builder.
 */
#include "tests/support/module_builder.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace tidemark::testing {
namespace {

// Four octaves of twelve periods, lowest note first; a smaller period is a higher pitch.
constexpr std::uint16_t kNoteRow[48] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                        428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                        214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
                                        107, 101, 95,  90,  85,  80,  75,  71,  67,  63,  60,  56};

// Yields 0 for no note. A note name indexes the table by octave and semitone: "E-2" is (2 - 1) *
// 12 + 4 = 16, period 339.
int ParsePeriod(const std::string& t) {
  if (t == "---") return 0;
  // A plain number is used as it stands, so a test can ask for periods that no note has. It must
  // stay below 4096, as the cell has twelve bits for it.
  if (t[0] >= '0' && t[0] <= '9') return std::stoi(t);
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
  for (int n = 0; n < 12; ++n) {
    if (t.compare(0, 2, names[n]) == 0) return kNoteRow[(t[2] - '1') * 12 + n];
  }
  throw std::invalid_argument("bad note " + t);
}

// The format counts 16-bit words, high byte first: 1000 bytes is 500 words, stored as 01 F4.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t bytes) {
  out[at] = static_cast<std::uint8_t>(bytes / 2 >> 8);
  out[at + 1] = static_cast<std::uint8_t>(bytes / 2);
}

}  // namespace

// The sum wraps at 256, and as 7 is odd a sample runs through all 256 values before it repeats.
// Sample 1 starts 16, 23, 30.
std::uint8_t SampleByte(int s, std::uint32_t i) {
  return static_cast<std::uint8_t>(s * 16 + i * 7);
}

std::vector<std::uint8_t> CellBytes(const std::string& text) {
  std::istringstream in(text);
  std::string p, s, e;
  in >> p >> s >> e;
  // BuildModule passes an empty string for a cell the row lacks. Any other cell needs all three
  // tokens, since std::stoi throws on an empty one.
  if (p.empty()) return {0, 0, 0, 0};
  const int period = ParsePeriod(p);
  const int sample = s == ".." ? 0 : std::stoi(s);
  const int effect = e == "..." ? 0 : std::stoi(e, nullptr, 16);
  // The sample number is split, its high four bits above the period and its low four above the
  // effect. "C-2 01 C20" has period 428 (1AC hex) and becomes 01 AC 1C 20.
  return {static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8)),
          static_cast<std::uint8_t>(period),
          static_cast<std::uint8_t>(((sample & 0x0F) << 4) | (effect >> 8)),
          static_cast<std::uint8_t>(effect)};
}

std::vector<std::uint8_t> BuildModule(const ModuleSpec& spec) {
  int patterns = 0;
  // The highest order decides how many patterns are written, not the size of spec.patterns: a
  // pattern beyond it is left out, and one that is named but not given comes out empty.
  for (std::uint8_t o : spec.orders) patterns = std::max(patterns, o + 1);
  std::vector<std::uint8_t> out(1084, 0);
  std::memcpy(out.data(), "tidemark test", 13);
  for (const auto& [s, info] : spec.samples) {
    // The 30-byte sample headers follow a 20-byte title, so sample 31 ends at 950, where the song
    // length stands.
    const std::size_t h = 20 + (s - 1) * 30;
    PutWord(out, h + 22, info.length);
    out[h + 24] = info.finetune;
    out[h + 25] = info.volume;
    PutWord(out, h + 26, info.loopStart);
    PutWord(out, h + 28, info.loopLength);
  }
  out[950] = spec.songLength;
  out[951] = spec.restart;
  for (std::size_t i = 0; i < spec.orders.size() && i < 128; ++i) out[952 + i] = spec.orders[i];
  std::memcpy(out.data() + 1080, spec.tag.data(), 4);
  for (int p = 0; p < patterns; ++p) {
    for (int r = 0; r < 64; ++r) {
      std::vector<std::string> cells;
      if (p < static_cast<int>(spec.patterns.size()) &&
          r < static_cast<int>(spec.patterns[p].size())) {
        std::stringstream row(spec.patterns[p][r]);
        std::string cell;
        while (std::getline(row, cell, '|')) cells.push_back(cell);
      }
      // Cells beyond the channel count are dropped.
      for (int c = 0; c < spec.channels; ++c) {
        const auto b = CellBytes(c < static_cast<int>(cells.size()) ? cells[c] : "");
        out.insert(out.end(), b.begin(), b.end());
      }
    }
  }
  // The map iterates in ascending sample number, the order in which the format expects the data. A
  // sample shorter than 4 bytes gets none, though its header keeps the length.
  for (const auto& [s, info] : spec.samples) {
    const std::uint32_t length = info.length < 4 ? 0 : info.length;
    for (std::uint32_t i = 0; i < length; ++i) out.push_back(SampleByte(s, i));
  }
  return out;
}

ModuleSpec EveryEffectModule() {
  ModuleSpec spec;
  spec.songLength = 3;
  spec.restart = 1;
  spec.orders = {0, 1, 2};
  // The values are length, finetune, volume, loop start and loop length, in bytes where they are
  // sizes.
  spec.samples[1] = {1000, 0, 64, 0, 0};
  spec.samples[2] = {2000, 0, 40, 100, 400};  // loops on both paths
  spec.samples[3] = {600, 0x0A, 50, 0, 2};    // finetune -6; a 2-byte loop: loops on neither
  spec.samples[4] = {800, 0, 48, 200, 4};     // loops on the GUS path only
  spec.samples[5] = {800, 0, 56, 300, 8};     // the shortest loop of the SB path
  spec.samples[6] = {500, 0, 60, 400, 200};   // a loop reaching past the sample's end
  // The patterns are chained by their last rows: D01 enters the second at row 1, and B02 with D03
  // enters the third at row 3, past its three blank rows.
  spec.patterns = {
      {
          "C-2 01 ... | E-2 02 ... | G-2 04 ... | C-3 05 ...",
          "--- .. 037 | --- .. 102 | --- .. 203 | --- .. A20",  // arpeggio, slides
          "--- .. ... | --- .. A03 | --- .. C20 | --- .. C28",  // after an arpeggio
          "--- .. 448 | B-1 .. 304 | C-2 03 ... | --- .. 7A8",  // vibrato, tone portamento
          "--- .. 300 | --- .. 300 | D-2 .. 305 | --- .. 700",  // negative finetune target
          "--- .. 602 | --- .. 520 | --- .. 300 | --- .. E71",  // ramp tremolo
          "--- .. E41 | --- .. E31 | --- .. ... | --- .. 744",  // ramp vibrato, glissando
          "--- .. 400 | C-3 .. 303 | --- .. ... | --- .. E74",
          "--- .. E44 | --- .. 300 | --- 06 ... | C-3 05 700",  // positions kept at a note
          "C-2 01 448 | --- .. E30 | --- .. ... | --- .. E42",
          "--- .. 400 | --- .. ... | --- .. ... | --- .. 482",  // square vibrato
          "C-2 01 903 | C-2 02 E8F | --- .. EA4 | --- .. EB8",  // offset, pan, fine volume
          "--- .. 900 | --- .. 901 | --- .. E01 | --- .. EF0",  // offset memory
          "C-2 01 905 | --- .. ... | --- .. ... | --- .. ...",  // offset past the end
          "--- .. E92 | --- .. ... | --- .. ... | --- .. ...",  // retrigger
          "C-2 01 E93 | --- .. ... | --- .. ... | --- .. ...",
          "C-2 01 EC3 | --- .. EC0 | --- .. C50 | --- .. ED2",  // note cut, delay, volume 80
          "E-2 01 ED2 | --- .. ED3 | --- .. ... | --- .. 482",  // note delay, vibrato after it
          "--- .. E13 | --- .. E2F | --- .. ... | --- .. ...",  // fine portamento
          "A#4 01 ... | B-3 02 ... | --- .. ... | --- .. ...",
          "--- .. E1F | --- .. E1F | --- .. ... | --- .. ...",  // fine portamento limits
          "--- .. 1FF | --- .. 2FF | --- .. ... | --- .. ...",  // portamento limits
          "C-2 01 E58 | --- .. ... | --- .. ... | --- .. ...",  // finetune before the note
          "--- .. E60 | --- .. 808 | --- .. ... | --- .. ...",  // pattern loop, sync marker
          "--- .. A01 | --- .. ... | --- .. ... | --- .. ...",
          "--- .. E62 | --- .. ... | --- .. ... | --- .. ...",
          "--- .. EE1 | --- .. A10 | --- .. ... | --- .. ...",  // pattern delay
          "--- .. F02 | --- .. ... | --- .. ... | --- .. ...",  // speed
          "--- .. F04 | --- .. ... | --- .. ... | --- .. ...",
          "--- .. ... | --- .. D01 | --- .. ... | --- .. ...",  // break
      },
      {
          "C-2 01 C30 | --- .. ... | --- .. ... | --- .. ...",
          "--- .. A02 | --- .. ... | --- .. ... | --- .. ...",
          "--- .. B02 | --- .. D03 | --- .. ... | --- .. ...",  // jump, then break
      },
      {
          "", "", "",
          "--- .. F03 | --- .. F96 | --- .. ... | --- .. ...",  // speed 3, tempo 150
          "--- .. A01 | --- .. ... | --- .. ... | --- .. ...",
          "--- .. D00 | --- .. ... | --- .. ... | --- .. ...",  // past the end: restart
      },
  };
  return spec;
}

}  // namespace tidemark::testing
