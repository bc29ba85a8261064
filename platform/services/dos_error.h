// DOS error codes as INT 21h returns them in AX with the carry flag set.
#pragma once

#include <cstdint>

namespace tidemark::platform {

enum class DosError : std::uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyHandles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kChainDestroyed = 7,
  kInsufficientMemory = 8,
  kInvalidBlock = 9,
  kInvalidAccess = 12,
  kSeekError = 25,
};

// What a DOS service gives back: an error, or a value (a segment, a count, a position).
struct DosResult {
  DosError error = DosError::kNone;
  std::uint32_t value = 0;

  bool ok() const { return error == DosError::kNone; }
  static DosResult Fail(DosError e, std::uint32_t v = 0) { return {e, v}; }
  static DosResult Ok(std::uint32_t v = 0) { return {DosError::kNone, v}; }
};

}  // namespace tidemark::platform
