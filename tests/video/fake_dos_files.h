// DOS file functions for tests, on INT 21h of a test machine, over files held in a map.
// Creating a listed name fails, and writes can be cut short, as on a full disk.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/machine_interface.h"

namespace tidemark::testing {

// AH selects the function, carry reports failure, and AX returns the result or the error code. An
// open handle stores only a name and a position; the contents stay in `files`, where tests can set
// and read them directly. The interrupt handler captures `this`, so the object must stay where it
// is while the machine can still call it.
class FakeDosFiles {
 public:
  explicit FakeDosFiles(platform::MachineInterface& m) : m_(m) {
    m.SetVector(0x21, m.routines().Add("test DOS files", [this](platform::Regs& r) { Call(r); }));
  }

  std::map<std::string, std::vector<std::uint8_t>> files;
  std::set<std::string> uncreatable;
  std::size_t writeLimit = SIZE_MAX;    // bytes one write call stores at most
  std::vector<std::uint8_t> functions;  // AH of every call, in order

 private:
  struct Open {
    std::string name;
    std::size_t position = 0;
  };

  void Call(platform::Regs& r) {
    functions.push_back(r.ah());
    // Success is the default; only Fail sets carry again.
    r.carry = false;
    switch (r.ah()) {
      case 0x3C:
        if (uncreatable.count(Name(r.ds, r.dx()))) return Fail(r, 5);
        // Creates the entry or empties an existing one, as DOS create does.
        files[Name(r.ds, r.dx())].clear();
        return NewHandle(r);
      case 0x3D:
        if (!files.count(Name(r.ds, r.dx()))) return Fail(r, 2);
        return NewHandle(r);
      case 0x3E:
        if (!open_.erase(r.bx())) Fail(r, 6);
        return;
      case 0x3F:
        return Transfer(r, false);
      case 0x40:
        return Transfer(r, true);
      case 0x42:
        return Seek(r);
      case 0x41:
        if (!files.erase(Name(r.ds, r.dx()))) Fail(r, 2);
        return;
      case 0x56:
        return Rename(r);
      default:
        // Marks the test as failed but returns to the caller with carry still clear.
        ADD_FAILURE() << "unexpected DOS function " << std::hex << int(r.ah());
    }
  }

  // Reads a zero-terminated name. FarPtr takes the offset first, the reverse of the parameters
  // here. The name is used as the map key unchanged, so case and any path count.
  std::string Name(std::uint16_t segment, std::uint16_t offset) {
    std::string name;
    for (std::uint32_t at = platform::FarPtr{offset, segment}.Linear(); m_.memory().Read8(at);
         ++at) {
      name.push_back(static_cast<char>(m_.memory().Read8(at)));
    }
    return name;
  }

  static void Fail(platform::Regs& r, std::uint16_t code) {
    r.carry = true;
    r.set_ax(code);
  }

  void NewHandle(platform::Regs& r) {
    // Starts at 5 because DOS keeps 0 to 4 for the standard handles.
    const std::uint16_t handle = next_handle_++;
    open_[handle] = {Name(r.ds, r.dx())};
    r.set_ax(handle);
  }

  void Transfer(platform::Regs& r, bool write) {
    const auto it = open_.find(r.bx());
    if (it == open_.end()) return Fail(r, 6);
    // Looked up by name on every transfer, so a handle should be closed before its file is renamed
    // or deleted: using it later would add the old name to the map again.
    std::vector<std::uint8_t>& data = files[it->second.name];
    std::size_t& pos = it->second.position;
    const auto memory = m_.memory().Bytes(platform::FarPtr{r.dx(), r.ds}.Linear(), r.cx());
    std::size_t n;
    if (write) {
      // With CX = 8,192 and a limit of 4,096, half is stored and AX returns 4,096 without an
      // error.
      n = std::min<std::size_t>(r.cx(), writeLimit);
      // Only ever grows the file, so overwriting its start keeps the rest.
      if (data.size() < pos + n) data.resize(pos + n);
      std::copy_n(memory.begin(), n, data.begin() + static_cast<std::ptrdiff_t>(pos));
    } else {
      // The inner min keeps the unsigned subtraction from wrapping. At the end of the file n is 0,
      // which the caller sees as AX = 0 with carry clear.
      n = std::min<std::size_t>(r.cx(), data.size() - std::min(pos, data.size()));
      std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(pos), n, memory.begin());
    }
    pos += n;
    r.set_ax(static_cast<std::uint16_t>(n));
  }

  void Seek(platform::Regs& r) {
    const auto it = open_.find(r.bx());
    if (it == open_.end() || r.al() > 2) return Fail(r, 1);
    // AL 0 counts from the start, 1 from the current position and 2 from the end.
    const std::size_t base = r.al() == 0   ? 0
                             : r.al() == 1 ? it->second.position
                                           : files[it->second.name].size();
    const std::size_t pos = base + ((std::size_t{r.cx()} << 16) | r.dx());
    it->second.position = pos;
    // The new position returns in DX:AX. Seeking to the end of a 65,536-byte file gives DX = 1, AX
    // = 0.
    r.set_ax(static_cast<std::uint16_t>(pos));
    r.set_dx(static_cast<std::uint16_t>(pos >> 16));
  }

  void Rename(platform::Regs& r) {
    const std::string from = Name(r.ds, r.dx());
    const std::string to = Name(r.es, r.di());
    if (!files.count(from)) return Fail(r, 2);
    // An existing target is refused, as in DOS, so a caller must delete the old file first.
    if (files.count(to)) return Fail(r, 5);
    files[to] = std::move(files[from]);
    // The move leaves an entry under the old name, which would still count in files.size().
    files.erase(from);
  }

  platform::MachineInterface& m_;
  std::map<std::uint16_t, Open> open_;
  std::uint16_t next_handle_ = 5;
};

}  // namespace tidemark::testing
