/*
 * Recognises raw shot names and builds their contents from the emulated machine. RawShot picks the
 * memory region by video mode, copies it, then appends the colour table, giving 64,768 bytes for
 * graphics or 4,768 for text.
 */
#include "runner/shot_file.h"

namespace tidemark::runner {
namespace {

constexpr std::uint8_t kTextMode = 0x03;  // any other mode shows the graphics frame
constexpr std::uint32_t kTextScreenBytes = platform::Vga::kColumns * platform::Vga::kRows * 2;
constexpr std::uint32_t kGraphicsFrameBytes = 320 * 200;  // mode 13h

}  // namespace

bool IsRawShotName(std::string_view file) {
  constexpr std::string_view kSuffix = ".raw";
  // Without this check the subtraction below would wrap for short names; a bare ".raw" passes.
  if (file.size() < kSuffix.size()) return false;
  const std::string_view end = file.substr(file.size() - kSuffix.size());
  for (std::size_t i = 0; i < kSuffix.size(); ++i) {
    const char c = end[i];
    // Folds ASCII capitals only, independent of locale: 'R' (82) becomes 'r' (114), so X.RAW
    // matches.
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != kSuffix[i]) return false;
  }
  return true;
}

std::vector<std::uint8_t> RawShot(const platform::Vga& vga, platform::PhysicalMemory& memory) {
  const bool text = vga.mode() == kTextMode;
  const auto screen = text ? memory.Bytes(platform::Vga::kTextBase, kTextScreenBytes)
                           : memory.Bytes(platform::Vga::kGraphicsBase, kGraphicsFrameBytes);
  std::vector<std::uint8_t> bytes(screen.begin(), screen.end());
  for (int i = 0; i < 256; ++i) {
    const auto entry = vga.DacEntry(static_cast<std::uint8_t>(i));
    bytes.insert(bytes.end(), entry.begin(), entry.end());
  }
  return bytes;
}

}  // namespace tidemark::runner
