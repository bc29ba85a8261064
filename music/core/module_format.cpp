/*
 * Reads a module's fixed header into a ModuleHeader and checks that the image holds what the
 * header promises. Checks run from the outside in: size, tag, sample fields, song length, pattern
 * data, sample data. The first failure ends the parse and stays in `error`, with the fields read
 * so far kept, and Describe turns that code into text for the user.
 */
#include "music/core/module_format.h"

#include <algorithm>
#include <cstring>

namespace tidemark::music {
namespace {

// The file counts in 16-bit words, high byte first: 01 F4 is 500 words, so 1,000 bytes. The result
// can reach 131,070, which is why it is 32 bits wide.
std::uint32_t BigEndianWordBytes(const std::uint8_t* p) {
  return 2u * ((std::uint32_t{p[0]} << 8) | p[1]);
}

// The fifth byte holds the literal's terminator; comparisons use the first four.
struct TagEntry {
  char tag[5];
  int channels;
  bool sbServes;
};

constexpr TagEntry kTags[] = {
    {"M.K.", 4, true}, {"FLT4", 4, true}, {"6CHN", 6, false},
    {"8CHN", 8, true}, {"FLT8", 8, true}, {"OCTA", 8, false},
};

}  // namespace

std::string Describe(LoadError error) {
  switch (error) {
    case LoadError::kNone:
      return "no error";
    case LoadError::kShortHeader:
      return "shorter than a module header (1,084 bytes)";
    case LoadError::kUnknownTag:
      return "not a module of a known kind (the tag at offset 1080 is not one of M.K., FLT4, "
             "6CHN, 8CHN, FLT8, OCTA)";
    case LoadError::kTagNotServed:
      return "this player does not play 6CHN or OCTA modules";
    case LoadError::kBadSongLength:
      return "the song length is not within 1..128";
    case LoadError::kShortPatterns:
      return "the image ends inside the pattern data";
    case LoadError::kShortSamples:
      return "the image ends inside the sample data";
    case LoadError::kSampleTooLong:
      return "a sample of 65,536 bytes or more";
    case LoadError::kTooManyColumns:
      return "more than 256 distinct pattern columns";
    case LoadError::kCardMemoryFull:
      return "the samples do not fit the card's 1 MiB of memory";
    case LoadError::kOutOfMemory:
      return "not enough conventional memory";
  }
  return "unknown error";
}

// `why` is written only when nullopt is returned, so the parser can pass its own error field and
// keep kNone on success.
std::optional<int> ChannelsForTag(std::span<const std::uint8_t, 4> tag, PlayerPath path,
                                  LoadError& why) {
  for (const TagEntry& e : kTags) {
    if (std::memcmp(e.tag, tag.data(), 4) != 0) continue;
    if (path == PlayerPath::kSb && !e.sbServes) {
      why = LoadError::kTagNotServed;
      return std::nullopt;
    }
    return e.channels;
  }
  why = LoadError::kUnknownTag;
  return std::nullopt;
}

ModuleHeader ParseModuleHeader(std::span<const std::uint8_t> image, PlayerPath path) {
  ModuleHeader h;
  // This comes before the reads below, as the tag, sample headers and order table all lie under
  // kPatternsAt.
  if (image.size() < kPatternsAt) {
    h.error = LoadError::kShortHeader;
    return h;
  }
  const std::uint8_t* p = image.data();
  // The tag first: random bytes and packed files are not modules at all, whatever their
  // sample fields hold.
  const auto channels =
      ChannelsForTag(std::span<const std::uint8_t, 4>(p + kTagAt, 4), path, h.error);
  if (!channels) return h;
  h.channels = *channels;
  for (int s = 1; s <= kSampleCount; ++s) {
    const std::uint8_t* sh = p + kSampleHeadersAt + (s - 1) * kSampleHeaderBytes;
    SampleInfo& info = h.samples[s];
    const std::uint32_t length = BigEndianWordBytes(sh + 22);
    // 32,768 words or more are refused so that the length fits the 16-bit field; the longest
    // accepted sample has 65,534 bytes.
    if (length >= 65'536) {
      h.error = LoadError::kSampleTooLong;
      h.errorSample = s;
      return h;
    }
    // One word is the customary "empty" marker: no data follows for it.
    info.length = length < 4 ? 0 : static_cast<std::uint16_t>(length);
    info.finetune = sh[24] & 0x0F;
    info.volume = std::min<std::uint8_t>(sh[25], 64);
    // Byte counts are 16 bits wide; a loop field past that wraps as the format holds it.
    info.loopStart = static_cast<std::uint16_t>(BigEndianWordBytes(sh + 26));
    info.loopLength = static_cast<std::uint16_t>(BigEndianWordBytes(sh + 28));
    // The sum is taken in 32 bits so it cannot wrap before it is cut to the sample's length. Start
    // 1,000 and length 600 in a 1,200-byte sample give an end of 1,200.
    info.loopEnd = static_cast<std::uint16_t>(
        std::min<std::uint32_t>(std::uint32_t{info.loopStart} + info.loopLength, info.length));
    h.sampleDataBytes += info.length;
  }
  h.songLength = p[kSongLengthAt];
  h.restartPosition = p[kRestartAt];
  std::copy_n(p + kOrdersAt, kOrderCount, h.orders.begin());
  // All 128 entries count, including those past the song length, because the highest pattern
  // number fixes where the sample data starts. A highest entry of 9 means 10 patterns.
  h.patterns = *std::max_element(h.orders.begin(), h.orders.end()) + 1;
  if (h.songLength == 0 || h.songLength > kOrderCount) {
    h.error = LoadError::kBadSongLength;
    return h;
  }
  // Ten patterns of 4 channels take 10,240 bytes, which puts the samples at 11,324.
  h.sampleDataAt = kPatternsAt + static_cast<std::uint32_t>(h.patterns) * kRowsPerPattern *
                                     static_cast<std::uint32_t>(h.channels) * 4;
  if (image.size() < h.sampleDataAt) {
    h.error = LoadError::kShortPatterns;
    return h;
  }
  // Adds the lengths one by one to find the first sample that runs past the end, which the error
  // then names. An image that ends exactly with its last sample passes, and so does one with extra
  // bytes behind it.
  std::uint32_t at = h.sampleDataAt;
  for (int s = 1; s <= kSampleCount; ++s) {
    at += h.samples[s].length;
    if (at > image.size()) {
      h.error = LoadError::kShortSamples;
      h.errorSample = s;
      return h;
    }
  }
  return h;
}

}  // namespace tidemark::music
