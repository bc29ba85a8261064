// Fuzzes the path of the host's environment strings into the setup screen: DOS builds the
// environment block from them, places it in emulated memory for a new program, and the
// setup screen finds the block through the program's prefix and reads its card presets
// from it. The input is the host environment, one string per line; a string may hold any
// byte, 0 included.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/dos.h"
#include "setup/environment.h"
#include "setup/setup_menu.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/support/fake_host.h"

namespace tidemark::fuzz {
namespace {

std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(data[i]));
    }
  }
  return lines;
}

// The block's layout: non-empty strings without a 0 byte, a 0 byte after each, a final
// 0 byte, the word 1 and the path; kept strings are the inputs cut at a 0 byte, in their
// order, and one is left out only when it would not have fitted under `limit`.
void CheckBlock(const std::vector<std::uint8_t>& block, const std::vector<std::string>& input,
                std::string_view path, std::uint32_t limit) {
  const std::size_t trailer = 1 + 2 + path.size() + 1;
  FUZZ_CHECK(block.size() >= trailer);
  FUZZ_CHECK(block.size() <= std::max<std::size_t>(limit, trailer));
  const auto tail = block.end() - static_cast<std::ptrdiff_t>(trailer);
  FUZZ_CHECK(tail[0] == 0 && tail[1] == 1 && tail[2] == 0 && block.back() == 0);
  FUZZ_CHECK(std::equal(path.begin(), path.end(), tail + 3));

  std::size_t at = 0;
  std::size_t next_input = 0;
  const std::size_t strings_end = block.size() - trailer;
  while (at < strings_end) {
    const auto end = std::find(block.begin() + static_cast<std::ptrdiff_t>(at),
                               block.begin() + static_cast<std::ptrdiff_t>(strings_end), 0);
    const std::string_view kept(reinterpret_cast<const char*>(block.data()) + at,
                                static_cast<std::size_t>(end - block.begin()) - at);
    FUZZ_CHECK(!kept.empty());
    FUZZ_CHECK(end != block.begin() + static_cast<std::ptrdiff_t>(strings_end));
    // Inputs skipped before this one must have been empty or too long at this point.
    for (;; ++next_input) {
      FUZZ_CHECK(next_input < input.size());
      const std::string_view text(input[next_input].data(),
                                  std::min(input[next_input].size(), input[next_input].find('\0')));
      if (text == kept) break;
      FUZZ_CHECK(text.empty() || at + text.size() + 1 + trailer > limit);
    }
    ++next_input;
    at += kept.size() + 1;
  }
  FUZZ_CHECK(at == strings_end);
  for (; next_input < input.size(); ++next_input) {
    const std::string_view text(input[next_input].data(),
                                std::min(input[next_input].size(), input[next_input].find('\0')));
    FUZZ_CHECK(text.empty() || at + text.size() + 1 + trailer > limit);
  }
}

void CheckMenu(const setup::SetupMenu& menu) {
  constexpr int kRowsIn[setup::kColumns] = {5, 10, 10, 10, 10};
  for (int c = 0; c < setup::kColumns; ++c) {
    FUZZ_CHECK(menu.SelectedRow(c) >= 0 && menu.SelectedRow(c) < kRowsIn[c]);
  }
  const int cursor = menu.cursor();
  FUZZ_CHECK(setup::ColumnOf(cursor) == 0 && setup::RowOf(cursor) < kRowsIn[0]);
  SoundConfig config;
  menu.Fill(config);
  FUZZ_CHECK(config.card <= static_cast<std::uint8_t>(CardType::kSbAwe32));
  FUZZ_CHECK(config.dmaChannel <= 9 && config.irqLine <= 15);
  FUZZ_CHECK(config.basePort >= 0x200 && config.basePort <= 0x290 && config.basePort % 16 == 0);
}

bool SameMenu(const setup::SetupMenu& a, const setup::SetupMenu& b) {
  for (int c = 0; c < setup::kColumns; ++c) {
    if (a.SelectedRow(c) != b.SelectedRow(c)) return false;
  }
  return a.cursor() == b.cursor();
}

}  // namespace
}  // namespace tidemark::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tidemark;
  using platform::Dos;
  const std::vector<std::string> environment = fuzz::SplitLines(data, size);

  // A tight limit as well as DOS's own, so leaving strings out is exercised too.
  const auto tight = static_cast<std::uint32_t>(size / 2);
  for (const std::uint32_t limit : {Dos::kEnvironmentLimit, tight}) {
    fuzz::CheckBlock(platform::BuildEnvironmentBlock(environment, Dos::kProgramPath, limit),
                     environment, Dos::kProgramPath, limit);
  }

  // As the program meets it: a fresh PC whose DOS placed the block for the program.
  testing::FakeHost host;
  const auto machine = std::make_unique<platform::Machine>(host, platform::CpuModel::k386, 0);
  platform::DosConfig config;
  config.environment = environment;
  Dos dos(*machine, config);
  const std::vector<std::uint8_t> built =
      platform::BuildEnvironmentBlock(environment, Dos::kProgramPath, Dos::kEnvironmentLimit);
  const auto placed = machine->memory().Bytes(std::uint32_t{dos.environment_segment()} << 4,
                                              static_cast<std::uint32_t>(built.size()));
  FUZZ_CHECK(std::equal(built.begin(), built.end(), placed.begin()));

  const setup::EnvironmentBlock read = setup::EnvironmentBlock::Read(*machine);
  setup::SetupMenu from_memory;
  from_memory.ApplyPresets(read);
  fuzz::CheckMenu(from_memory);
  // The reading stops inside the block, so what lies behind it in memory never matters.
  setup::SetupMenu from_block;
  from_block.ApplyPresets(setup::EnvironmentBlock(built));
  FUZZ_CHECK(fuzz::SameMenu(from_memory, from_block));
  for (const std::string_view name : {"ULTRASND=", "BLASTER="}) {
    const auto at = read.Find(name);
    FUZZ_CHECK(!at || (*at >= name.size() && *at <= built.size()));
  }
  return 0;
}
