// The DOS file functions the program uses (INT 21h), with names and buffers in emulated
// conventional memory. Failures come back as empty results; nothing here reports them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/machine/machine_interface.h"

namespace tidemark::dosapi {

// The DOS error codes (LastError) the program tells apart.
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;

class Files {
 public:
  explicit Files(platform::MachineInterface& m) : m_(m) {}

  // 3Dh, access mode in AL.
  std::optional<std::uint16_t> Open(platform::FarPtr name, std::uint8_t mode);
  // 3Ch with normal attributes; an existing file is truncated.
  std::optional<std::uint16_t> Create(platform::FarPtr name);
  // 3Eh.
  void Close(std::uint16_t handle);
  // 3Fh and 40h: the byte count moved.
  std::optional<std::uint16_t> Read(std::uint16_t handle, platform::FarPtr buffer,
                                    std::uint16_t count);
  std::optional<std::uint16_t> Write(std::uint16_t handle, platform::FarPtr buffer,
                                     std::uint16_t count);
  // 42h: origin 0 start, 1 current, 2 end; the new position.
  std::optional<std::uint32_t> Seek(std::uint16_t handle, std::uint8_t origin,
                                    std::uint32_t offset);
  // 41h and 56h.
  bool Delete(platform::FarPtr name);
  bool Rename(platform::FarPtr from, platform::FarPtr to);
  // The DOS error code of the latest call that failed (AX with carry set).
  std::uint16_t LastError() const { return lastError_; }

 private:
  platform::Regs Call(std::uint8_t function, platform::Regs regs);

  platform::MachineInterface& m_;
  std::uint16_t lastError_ = 0;
};

}  // namespace tidemark::dosapi
