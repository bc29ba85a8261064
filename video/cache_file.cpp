/*
 * Moves whole tables between conventional memory and DOS files. Load and Save first write the file
 * name as a zero-terminated string into the shared name area, then pass its far pointer to DOS.
 */
#include "video/cache_file.h"

#include <string_view>

namespace tidemark::video {
namespace {

constexpr std::uint8_t kReadOnly = 0;
constexpr std::uint8_t kFromStart = 0;
constexpr std::uint8_t kFromEnd = 2;
constexpr std::string_view kTemporarySuffix = ".TMP";

}  // namespace

platform::FarPtr CacheFiles::FinalName(char name) {
  auto bytes = m_.memory().Bytes(names_.Linear(), 2);
  bytes[0] = static_cast<std::uint8_t>(name);
  bytes[1] = 0;
  return names_;
}

platform::FarPtr CacheFiles::TemporaryName(char name) {
  // "C.TMP" and its zero take 6 bytes after the 2 of the final name, filling kNameAreaBytes
  // exactly. The two names must not overlap, because Rename needs both at once.
  const platform::FarPtr at{static_cast<std::uint16_t>(names_.offset + 2), names_.segment};
  auto bytes = m_.memory().Bytes(at.Linear(), 1 + kTemporarySuffix.size() + 1);
  bytes[0] = static_cast<std::uint8_t>(name);
  for (std::size_t i = 0; i < kTemporarySuffix.size(); ++i) {
    bytes[1 + i] = static_cast<std::uint8_t>(kTemporarySuffix[i]);
  }
  bytes[1 + kTemporarySuffix.size()] = 0;
  return at;
}

bool CacheFiles::Load(const CacheFile& file) {
  const auto handle = dos_.Open(FinalName(file.name), kReadOnly);
  if (!handle) return false;
  // Seeking to the end yields the size; the second seek returns to byte 0, where Read has to
  // start.
  const bool exactSize =
      dos_.Seek(*handle, kFromEnd, 0) == file.size && dos_.Seek(*handle, kFromStart, 0) == 0u;
  const bool whole = exactSize && dos_.Read(*handle, file.buffer, file.size) == file.size;
  dos_.Close(*handle);
  return whole;
}

void CacheFiles::Save(const CacheFile& file) {
  const platform::FarPtr temporary = TemporaryName(file.name);
  const auto handle = dos_.Create(temporary);
  if (!handle) return;
  const bool whole = dos_.Write(*handle, file.buffer, file.size) == file.size;
  dos_.Close(*handle);
  const platform::FarPtr final = FinalName(file.name);
  // DOS does not rename over an existing file, so an untrusted old one goes first.
  if (whole) dos_.Delete(final);
  // After a short write the old file is left in place and only the temporary one is removed.
  if (!whole || !dos_.Rename(temporary, final)) dos_.Delete(temporary);
}

}  // namespace tidemark::video
