// The tracker module format both players read: 31 sample headers, song length, restart
// byte, 128 order entries and a channel tag, then 64-row patterns and signed 8-bit samples.
// Header fields are big-endian. Everything here works on a byte image given by the caller,
// checks every range against that image and never reads past it, since a module handed to
// the module player is outside input.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tidemark::music {

// Which player a rule is for: the Gravis UltraSound player or the Sound Blaster player.
enum class PlayerPath : std::uint8_t { kGus, kSb };

inline constexpr int kSampleCount = 31;
inline constexpr int kOrderCount = 128;
inline constexpr int kRowsPerPattern = 64;
inline constexpr int kMaxChannels = 8;
inline constexpr std::uint32_t kColumnBytes = 256;  // 64 cells of 4 bytes
inline constexpr std::uint32_t kColumnStoreBytes = 65'536;
inline constexpr int kMaxColumns = 256;

inline constexpr std::uint32_t kSampleHeadersAt = 20;
inline constexpr std::uint32_t kSampleHeaderBytes = 30;
inline constexpr std::uint32_t kSongLengthAt = 950;
inline constexpr std::uint32_t kRestartAt = 951;
inline constexpr std::uint32_t kOrdersAt = 952;
inline constexpr std::uint32_t kTagAt = 1080;
inline constexpr std::uint32_t kPatternsAt = 1084;

// One pattern cell as the file holds it.
struct NoteCell {
  std::uint8_t sample = 0;   // 0 = none
  std::uint16_t period = 0;  // 0 = no note
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;

  static NoteCell Decode(const std::uint8_t* b) {
    return {static_cast<std::uint8_t>((b[0] & 0xF0) | (b[2] >> 4)),
            static_cast<std::uint16_t>(((b[0] & 0x0F) << 8) | b[1]),
            static_cast<std::uint8_t>(b[2] & 0x0F), b[3]};
  }
};

struct SampleInfo {
  std::uint16_t length = 0;  // bytes
  std::uint8_t finetune = 0;
  std::uint8_t volume = 0;
  std::uint16_t loopStart = 0;   // bytes
  std::uint16_t loopLength = 0;  // bytes
  // Where the loop ends within the sample: loop start + loop length, limited to the length.
  std::uint16_t loopEnd = 0;
  std::uint32_t cardAddress = 0;  // GUS path: first byte in card memory
  std::uint32_t data = 0;         // SB path: linear address of its paragraph-aligned area
};

enum class LoadError : std::uint8_t {
  kNone,
  kShortHeader,
  kUnknownTag,
  kTagNotServed,  // a tag the SB path does not play
  kBadSongLength,
  kShortPatterns,
  kShortSamples,
  kSampleTooLong,
  kTooManyColumns,
  kCardMemoryFull,
  kOutOfMemory,
};

// A one-line description of a failure, for the module player's message.
std::string Describe(LoadError error);

// What the header says, checked against the image.
struct ModuleHeader {
  std::array<SampleInfo, kSampleCount + 1> samples{};  // index 1..31
  std::uint8_t songLength = 0;
  std::uint8_t restartPosition = 0;
  std::array<std::uint8_t, kOrderCount> orders{};
  int channels = 0;
  int patterns = 0;
  std::uint32_t sampleDataAt = 0;     // first byte after the patterns
  std::uint32_t sampleDataBytes = 0;  // sum of the sample lengths
  LoadError error = LoadError::kNone;
  // Which sample the error is about, when it is about one.
  int errorSample = 0;
};

// Channel count for a tag on a path, or nullopt (with the reason) when the path refuses it.
std::optional<int> ChannelsForTag(std::span<const std::uint8_t, 4> tag, PlayerPath path,
                                  LoadError& why);

// Reads and checks the header, the pattern count and the extent of the pattern and sample
// data. The image may be any length; on failure `error` says why.
ModuleHeader ParseModuleHeader(std::span<const std::uint8_t> image, PlayerPath path);

}  // namespace tidemark::music
