// DOS services of the emulated PC, reached through INT 21h: console output, key input,
// files in the current directory, the memory control block chain, the program's prefix
// (PSP) with its command tail and environment, interrupt vectors and terminate.
//
// Terminate (4Ch) cannot return to the program, which runs as native code: it records
// the exit code and throws ProgramTerminated, so the program's stack unwinds to the
// runner that started it. ProgramTerminated deliberately does not derive from
// std::exception, so a program-side catch of std::exception cannot swallow it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/dos_files.h"
#include "platform/services/dos_memory.h"
#include "platform/machine/machine.h"

namespace tidemark::platform {

struct DosConfig {
  // What follows the program name, as typed, e.g. " myobj.3d".
  std::string command_tail;
  // "NAME=value" strings, in the host's order.
  std::vector<std::string> environment;
  // The current directory for file functions.
  std::filesystem::path directory;
};

struct ProgramTerminated {
  std::uint8_t exit_code;
};

class Dos {
 public:
  // Below the first block: DOS itself, its buffers, the vector table and BIOS data.
  static constexpr std::uint16_t kFirstMcbSegment = 0x0100;
  // The environment block never grows past this; variables that do not fit are left out.
  static constexpr std::uint32_t kEnvironmentLimit = 32 * 1024;
  // The command tail holds at most this many bytes before its closing carriage return.
  static constexpr std::size_t kTailLimit = 126;
  static constexpr const char* kProgramPath = "C:\\TIDEMARK.EXE";

  Dos(Machine& machine, DosConfig config);
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  std::uint16_t psp_segment() const { return psp_segment_; }
  std::uint16_t environment_segment() const { return environment_segment_; }
  bool terminated() const { return terminated_; }
  std::uint8_t exit_code() const { return exit_code_; }
  DosMemory& memory() { return blocks_; }

 private:
  void Service(Regs& regs);
  void PrintString(Regs& regs);
  void ReadKeyNoEcho(Regs& regs);
  void FileService(Regs& regs);
  void MemoryService(Regs& regs);
  [[noreturn]] void Terminate(std::uint8_t code);

  // The ASCIIZ name at segment:offset; false when no terminator comes within DOS's limit.
  bool ReadName(std::uint16_t segment, std::uint16_t offset, std::string& name);
  // Reads or writes `count` bytes at segment:offset, the offset wrapping inside the segment.
  void Transfer(Regs& regs, bool write);

  void WritePsp(const std::string& tail);

  Machine& machine_;
  DosConfig config_;
  DosMemory blocks_;
  DosFiles files_;
  std::uint16_t psp_segment_ = 0;
  std::uint16_t environment_segment_ = 0;
  std::optional<std::uint8_t> pending_scan_code_;
  bool terminated_ = false;
  std::uint8_t exit_code_ = 0;
};

// The environment block's bytes as DOS lays them out: "NAME=value" strings each ended by
// a 0 byte, a final 0 byte, the word 1 and the program's path. Strings are cut at an
// embedded 0 byte and empty ones are left out (either would end the list early);
// strings that would take the block past `limit` bytes are left out, the others kept in
// order.
std::vector<std::uint8_t> BuildEnvironmentBlock(const std::vector<std::string>& environment,
                                                std::string_view program_path, std::uint32_t limit);

}  // namespace tidemark::platform
