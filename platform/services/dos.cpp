/*
 * Lays out a program's starting memory and then answers its INT 21h calls. The constructor
 * allocates the environment block and the program block, fills in the environment and the PSP, and
 * installs Service on vector 21h. Service clears carry and dispatches on AH; the helpers take
 * their arguments from the registers, leave file and block work to files_ and blocks_, and put the
 * outcome back through SetResult. Between calls, pending_scan_code_ holds the second half of an
 * extended key.
 */
#include "platform/services/dos.h"

#include <algorithm>
#include <utility>

namespace tidemark::platform {
namespace {

constexpr std::uint32_t kPspSize = 256;
// Longest ASCIIZ name DOS accepts, terminator included.
constexpr std::size_t kNameLimit = 128;

// A segment counts in units of 16 bytes: 1234h:0010h is 12340h + 10h = 12350h.
constexpr std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return (std::uint32_t{segment} << 4) + offset;
}

// Rounds up to whole 16-byte paragraphs: 16 bytes take 1, 17 take 2.
std::uint16_t Paragraphs(std::size_t bytes) {
  return static_cast<std::uint16_t>((bytes + 15) / 16);
}

// AX is written only on an error, so a caller with a value to return sets AX after this call.
void SetResult(Regs& regs, DosError error) {
  regs.carry = error != DosError::kNone;
  if (regs.carry) regs.set_ax(static_cast<std::uint16_t>(error));
}

}  // namespace

std::vector<std::uint8_t> BuildEnvironmentBlock(const std::vector<std::string>& environment,
                                                std::string_view program_path,
                                                std::uint32_t limit) {
  // Final 0 byte, the word 1, the path and its terminator; the path is always kept.
  const std::size_t trailer = 1 + 2 + program_path.size() + 1;
  std::vector<std::uint8_t> block;
  for (const std::string& entry : environment) {
    // With no 0 byte in the entry, find gives npos and the minimum is the whole length.
    const std::string_view text(entry.data(), std::min(entry.size(), entry.find('\0')));
    if (text.empty()) continue;
    // The trailer is counted for every entry, so the path still fits after the last one kept. An
    // entry that is too long is passed over without ending the loop, since a shorter one later may
    // fit.
    if (block.size() + text.size() + 1 + trailer > limit) continue;
    block.insert(block.end(), text.begin(), text.end());
    block.push_back(0);
  }
  block.push_back(0);
  // The word 1 is stored low byte first.
  block.push_back(1);
  block.push_back(0);
  block.insert(block.end(), program_path.begin(), program_path.end());
  block.push_back(0);
  return block;
}

Dos::Dos(Machine& machine, DosConfig config)
    : machine_(machine),
      config_(std::move(config)),
      blocks_(machine.memory(), kFirstMcbSegment),
      files_(config_.directory) {
  const std::vector<std::uint8_t> environment =
      BuildEnvironmentBlock(config_.environment, kProgramPath, kEnvironmentLimit);
  const std::uint16_t environment_paragraphs = Paragraphs(environment.size());
  // As DOS loads a program: the environment block first, then the program's block with
  // all the memory that is left, both owned by the new PSP that starts the second block.
  psp_segment_ = static_cast<std::uint16_t>(kFirstMcbSegment + 1 + environment_paragraphs + 1);
  environment_segment_ =
      static_cast<std::uint16_t>(blocks_.Allocate(psp_segment_, environment_paragraphs).value);
  // A request for FFFFh paragraphs is meant to fail and report the largest free size, which the
  // next call then takes whole.
  const DosResult rest = blocks_.Allocate(psp_segment_, 0xFFFF);
  blocks_.Allocate(psp_segment_, static_cast<std::uint16_t>(rest.value));

  auto bytes = machine_.memory().Bytes(Linear(environment_segment_, 0),
                                       std::uint32_t{environment_paragraphs} * 16);
  // Clears the unused end of the last paragraph too, as the block is rarely a multiple of 16
  // bytes.
  std::fill(bytes.begin(), bytes.end(), 0);
  std::copy(environment.begin(), environment.end(), bytes.begin());
  WritePsp(config_.command_tail);

  machine_.SetVector(0x21, machine_.routines().Add("dos", [this](Regs& r) { Service(r); }));
}

void Dos::WritePsp(const std::string& tail) {
  PhysicalMemory& m = machine_.memory();
  const std::uint32_t psp = Linear(psp_segment_, 0);
  auto bytes = m.Bytes(psp, kPspSize);
  std::fill(bytes.begin(), bytes.end(), 0);
  m.Write8(psp + 0x00, 0xCD);  // INT 20h
  m.Write8(psp + 0x01, 0x20);
  m.Write16(psp + 0x02, DosMemory::kEndSegment);
  m.Write16(psp + 0x2C, environment_segment_);
  // The length sits at 80h and the text starts at 81h, so 126 bytes end at FEh and the carriage
  // return takes FFh, the last byte of the PSP. The length does not count the carriage return.
  const std::size_t length = std::min(tail.size(), kTailLimit);
  m.Write8(psp + 0x80, static_cast<std::uint8_t>(length));
  std::copy_n(tail.begin(), length, bytes.begin() + 0x81);
  m.Write8(psp + 0x81 + static_cast<std::uint32_t>(length), 0x0D);
}

void Dos::Service(Regs& regs) {
  // Services that cannot fail rely on this to report success; the others set carry again through
  // SetResult.
  regs.carry = false;
  switch (regs.ah()) {
    case 0x07:
      ReadKeyNoEcho(regs);
      break;
    case 0x09:
      PrintString(regs);
      break;
    case 0x25:
      machine_.SetVector(regs.al(), FarPtr{regs.dx(), regs.ds});
      break;
    case 0x35: {
      const FarPtr vector = machine_.GetVector(regs.al());
      regs.es = vector.segment;
      regs.set_bx(vector.offset);
      break;
    }
    case 0x3C:
    case 0x3D:
    case 0x3E:
    case 0x3F:
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x56:
      FileService(regs);
      break;
    case 0x48:
    case 0x49:
    case 0x4A:
      MemoryService(regs);
      break;
    case 0x4C:
      // Terminate throws, so control never runs on into the next case.
      Terminate(regs.al());
    case 0x62:
      regs.set_bx(psp_segment_);
      break;
    default:
      SetResult(regs, DosError::kInvalidFunction);
      break;
  }
}

void Dos::PrintString(Regs& regs) {
  // DOS scans with a 16-bit offset, so a string never leaves its segment.
  std::vector<std::uint8_t> text;
  // Without a '$' the scan stops after 65536 bytes, when the offset has come back to where it
  // began.
  for (std::uint32_t i = 0; i < 0x10000; ++i) {
    const auto offset = static_cast<std::uint16_t>(regs.dx() + i);
    const std::uint8_t c = machine_.memory().Read8(Linear(regs.ds, offset));
    if (c == '$') break;
    text.push_back(c);
  }
  machine_.host().ConsoleWrite(text);
  regs.set_al('$');
}

void Dos::ReadKeyNoEcho(Regs& regs) {
  // An extended key arrives as 0, then its scan code on the next call.
  if (pending_scan_code_) {
    regs.set_al(*pending_scan_code_);
    pending_scan_code_.reset();
    return;
  }
  // A separate register set keeps the caller's registers intact; only AL is handed back. F1 comes
  // as 3B00h, so this call returns 0 and the next one 3Bh.
  Regs key;
  key.set_ah(0x00);
  machine_.Int(0x16, key);
  regs.set_al(key.al());
  if (key.al() == 0) pending_scan_code_ = key.ah();
}

bool Dos::ReadName(std::uint16_t segment, std::uint16_t offset, std::string& name) {
  name.clear();
  // The terminator must be among the 128 bytes read, so a name has at most 127 characters.
  for (std::size_t i = 0; i < kNameLimit; ++i) {
    const auto at = static_cast<std::uint16_t>(offset + i);
    const std::uint8_t c = machine_.memory().Read8(Linear(segment, at));
    if (c == 0) return true;
    name.push_back(static_cast<char>(c));
  }
  return false;
}

void Dos::Transfer(Regs& regs, bool write) {
  const std::uint16_t handle = regs.bx();
  const std::uint32_t count = regs.cx();
  // Splits the buffer where the offset wraps: DX = FFF0h with CX = 20h gives 10h bytes at DS:FFF0h
  // and 10h more at DS:0000h.
  const std::uint32_t first = std::min<std::uint32_t>(count, 0x10000u - regs.dx());
  const std::uint32_t chunks[2][2] = {{Linear(regs.ds, regs.dx()), first},
                                      {Linear(regs.ds, 0), count - first}};
  std::uint32_t done = 0;
  for (int i = 0; i < 2; ++i) {
    const auto [linear, size] = chunks[i];
    // The first piece always goes through: a write of no bytes sets the file's end.
    if (i == 1 && size == 0) break;
    const auto span = machine_.memory().Bytes(linear, size);
    const DosResult r = write ? files_.Write(handle, span) : files_.Read(handle, span);
    if (!r.ok()) return SetResult(regs, r.error);
    done += r.value;
    // A short piece means the end of the file or a full disk, so the second piece is not tried.
    if (r.value < size) break;
  }
  regs.set_ax(static_cast<std::uint16_t>(done));
}

void Dos::FileService(Regs& regs) {
  std::string name;
  std::string new_name;
  const bool names =
      regs.ah() == 0x3C || regs.ah() == 0x3D || regs.ah() == 0x41 || regs.ah() == 0x56;
  if (names && !ReadName(regs.ds, regs.dx(), name)) {
    return SetResult(regs, DosError::kPathNotFound);
  }
  DosResult r;
  switch (regs.ah()) {
    case 0x3C:
      r = files_.Create(name);
      break;
    case 0x3D:
      r = files_.Open(name, regs.al());
      break;
    case 0x3E:
      return SetResult(regs, files_.Close(regs.bx()));
    case 0x3F:
      return Transfer(regs, false);
    case 0x40:
      return Transfer(regs, true);
    case 0x41:
      return SetResult(regs, files_.Delete(name));
    case 0x42: {
      // CX:DX is a signed distance: FFFFh:FFFCh is -4.
      const auto offset = static_cast<std::int32_t>((std::uint32_t{regs.cx()} << 16) | regs.dx());
      r = files_.Seek(regs.bx(), regs.al(), offset);
      // The new position goes back in DX:AX, with the low half set at the end of the function:
      // 12345h gives DX = 1 and AX = 2345h.
      if (r.ok()) regs.set_dx(static_cast<std::uint16_t>(r.value >> 16));
      break;
    }
    case 0x56:
      if (!ReadName(regs.es, regs.di(), new_name)) {
        return SetResult(regs, DosError::kPathNotFound);
      }
      return SetResult(regs, files_.Rename(name, new_name));
  }
  // Reached by create, open and seek, which return a value in AX; the other functions have
  // returned above with AX untouched on success.
  SetResult(regs, r.error);
  if (r.ok()) regs.set_ax(static_cast<std::uint16_t>(r.value));
}

void Dos::MemoryService(Regs& regs) {
  const std::uint8_t function = regs.ah();
  DosResult r;
  switch (function) {
    case 0x48:
      r = blocks_.Allocate(psp_segment_, regs.bx());
      break;
    case 0x49:
      return SetResult(regs, blocks_.Free(regs.es));
    case 0x4A:
      r = blocks_.Resize(regs.es, regs.bx());
      break;
  }
  SetResult(regs, r.error);
  // A resize leaves AX alone on success, since only an allocation has a new segment to report.
  if (r.ok() && function == 0x48) regs.set_ax(static_cast<std::uint16_t>(r.value));
  // When memory runs short, the result's value is the largest size available, and the program
  // reads it from BX to ask again.
  if (r.error == DosError::kInsufficientMemory) regs.set_bx(static_cast<std::uint16_t>(r.value));
}

void Dos::Terminate(std::uint8_t code) {
  // Both fields are set before the throw, so they hold the outcome once the stack has unwound.
  terminated_ = true;
  exit_code_ = code;
  throw ProgramTerminated{code};
}

}  // namespace tidemark::platform
