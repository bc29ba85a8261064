// A test machine for the setup screen: its own routines on INT 10h (mode, cursor shape,
// blink, write string into an 80x25 cell screen) and INT 21h (program prefix with an
// environment block, keys for function 07h, memory blocks), so the screen's logic is
// tested apart from the emulated devices.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "tests/support/fake_host.h"

namespace tidemark::testing {

// Stands in for the PC by hooking two interrupt vectors of a real Machine, so code that raises INT
// 10h or INT 21h lands in Video or Dos. A test queues input with Type and may replace the
// environment before running the code. It then reads back the cells, mode, blink setting and
// cursor shapes that the handlers recorded. A function the handlers don't know fails the test
// instead of being ignored.
class FakeTextPc {
 public:
  static constexpr std::uint16_t kPsp = 0x1000;
  // 0x10 paragraphs above the prefix, which is 256 bytes: 0x10100 against 0x10000.
  static constexpr std::uint16_t kTextSegment = 0x1010;
  static constexpr std::uint16_t kEnvironment = 0x0F00;

  struct Cell {
    char ch = ' ';
    std::uint8_t attribute = 0x07;
  };

  // Both handlers capture this, so the object must stay at one address while the machine can call
  // them.
  FakeTextPc() {
    m.SetVector(0x10, m.routines().Add("test video BIOS", [this](platform::Regs& r) { Video(r); }));
    m.SetVector(0x21, m.routines().Add("test DOS", [this](platform::Regs& r) { Dos(r); }));
    SetVariables({"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS"});
  }

  // The block as DOS builds it: the strings, an empty one, the word 1, the program name.
  void SetVariables(const std::vector<std::string>& variables) {
    std::string block;
    for (const std::string& v : variables) block += v + '\0';
    block += std::string("\0\x01\0C:\\TIDEMARK.EXE\0", 18);
    SetRawEnvironment(kEnvironment, block);
  }
  void SetRawEnvironment(std::uint16_t segment, const std::string& bytes) {
    // Offset 2Ch of the prefix is where DOS programs look up their environment segment.
    m.memory().Write16(platform::FarPtr{0x2C, kPsp}.Linear(), segment);
    // Nothing checks the size: at kEnvironment the block starts at 0xF000, so more than 4096 bytes
    // would overwrite the prefix at 0x10000.
    const std::uint32_t at = platform::FarPtr{0, segment}.Linear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      m.memory().Write8(static_cast<std::uint32_t>(at + i), static_cast<std::uint8_t>(bytes[i]));
    }
  }

  // Names as --keys takes them, or one character.
  void Type(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::pair<const char*, std::uint8_t> extended[] = {
          {"left", 0x4B}, {"right", 0x4D}, {"up", 0x48}, {"down", 0x50}};
      bool found = false;
      for (const auto& [text, scan] : extended) {
        if (name == text) {
          // Function 07h hands out an extended key over two calls, zero first and then the scan
          // code, so "left" queues 0, 0x4B.
          keys.push_back(0);
          keys.push_back(scan);
          found = true;
        }
      }
      if (found) continue;
      if (name == "space")
        keys.push_back(' ');
      else if (name == "enter")
        keys.push_back(0x0D);
      else if (name == "esc")
        keys.push_back(0x1B);
      else if (name.size() == 1)
        keys.push_back(static_cast<std::uint8_t>(name[0]));
      else
        ADD_FAILURE() << "no key " << name;
    }
  }

  std::string Text(int row, int column, int length) const {
    std::string s;
    // A span past column 79 runs on into the next row; it must end within the 2000 cells.
    for (int i = 0; i < length; ++i) s.push_back(screen[row * 80 + column + i].ch);
    return s;
  }
  std::uint8_t Attribute(int row, int column) const { return screen[row * 80 + column].attribute; }

  // Declared before m, which is constructed from it.
  FakeHost host;
  platform::Machine m{host, platform::CpuModel::k386, 0};
  std::array<Cell, 80 * 25> screen{};
  std::deque<std::uint8_t> keys;
  // Here and in blinkEnabled, -1 means the program has not set it yet.
  int mode = -1;
  int blinkEnabled = -1;
  std::vector<std::uint16_t> cursorShapes;

 private:
  void Video(platform::Regs& r) {
    switch (r.ah()) {
      case 0x00:
        mode = r.al();
        // Setting a mode blanks every cell to a space with attribute 0x07, so text written earlier
        // is gone.
        screen.fill({});
        return;
      case 0x01:
        cursorShapes.push_back(r.cx());
        return;
      case 0x10:
        if (r.al() == 0x03) blinkEnabled = r.bl();
        return;
      case 0x13:
        return WriteString(r);
      default:
        ADD_FAILURE() << "unexpected video BIOS function " << std::hex << int(r.ah());
    }
  }

  void WriteString(platform::Regs& r) {
    EXPECT_EQ(r.al(), 0);
    EXPECT_EQ(r.bh(), 0);
    const std::uint32_t text = platform::FarPtr{static_cast<std::uint16_t>(r.ebp), r.es}.Linear();
    // Row 2, column 5 gives cell 165. Long text wraps to the next row and is cut off after the
    // last cell.
    int cell = r.dh() * 80 + r.dl();
    for (std::uint16_t i = 0; i < r.cx() && cell < 80 * 25; ++i, ++cell) {
      screen[cell] = {static_cast<char>(m.memory().Read8(text + i)), r.bl()};
    }
  }

  void Dos(platform::Regs& r) {
    r.carry = false;
    switch (r.ah()) {
      case 0x62:
        r.set_bx(kPsp);
        return;
      case 0x07:
        if (keys.empty()) {
          ADD_FAILURE() << "the screen read more keys than were typed";
          // The test has already failed here; an Enter is queued because front() on an empty deque
          // is undefined.
          keys.push_back(0x0D);
        }
        r.set_al(keys.front());
        keys.pop_front();
        return;
      default:
        ADD_FAILURE() << "unexpected DOS function " << std::hex << int(r.ah());
    }
  }

};

}  // namespace tidemark::testing
