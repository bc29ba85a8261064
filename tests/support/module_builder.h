// Builds a module image in memory from a few rows of text, so each test states the notes
// it plays. A row is up to one cell per channel separated by '|'; a cell is three tokens:
//   period   a number (428), a note name of the finetune-0 row (C-1 = 856 .. B-4), or ---
//   sample   two decimal digits (01..31) or ..
//   effect   three hex digits, effect and parameter (C40), or ... for none
// e.g. "C-2 01 C20 | --- .. F03". Missing cells and rows are empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tidemark::testing {

struct SampleSpec {
  std::uint32_t length = 0;  // bytes, even
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint32_t loopStart = 0;   // bytes, even
  std::uint32_t loopLength = 0;  // bytes, even
};

struct ModuleSpec {
  std::string tag = "M.K.";
  int channels = 4;
  std::uint8_t songLength = 1;
  std::uint8_t restart = 127;
  std::vector<std::uint8_t> orders = {0};
  std::vector<std::vector<std::string>> patterns = {{}};
  std::map<int, SampleSpec> samples;  // by sample number 1..31
};

std::vector<std::uint8_t> BuildModule(const ModuleSpec& spec);
// A three-order song that uses every effect of both players, each in a setting where the
// two paths part, with samples on both sides of each loop threshold; it ends with a
// restart. The player tests keep its tick-by-tick trace.
ModuleSpec EveryEffectModule();
// The four file bytes of one cell in the notation above.
std::vector<std::uint8_t> CellBytes(const std::string& text);
// Byte i of sample s's data, as BuildModule writes it.
std::uint8_t SampleByte(int s, std::uint32_t i);

}  // namespace tidemark::testing
