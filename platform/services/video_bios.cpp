#include "platform/services/video_bios.h"

#include "platform/machine/machine.h"
#include "platform/devices/vga.h"

namespace tidemark::platform {

VideoBios::VideoBios(Machine& machine, Vga& vga) : machine_(machine), vga_(vga) {
  machine_.SetVector(0x10, machine_.routines().Add("bios video", [this](Regs& r) { Service(r); }));
}

void VideoBios::Service(Regs& regs) {
  switch (regs.ah()) {
    case 0x00:  // set mode; AL bit 7 keeps the screen memory
      vga_.SetMode(regs.al() & 0x7F, !(regs.al() & 0x80));
      break;
    case 0x01:
      vga_.SetCursorShape(regs.ch(), regs.cl());
      break;
    case 0x02:  // page 0 only
      vga_.SetCursorPosition(regs.dh(), regs.dl());
      break;
    case 0x03:
      regs.set_dh(vga_.cursor_row());
      regs.set_dl(vga_.cursor_column());
      regs.set_ch(vga_.cursor_start());
      regs.set_cl(vga_.cursor_end());
      break;
    case 0x0F:
      regs.set_al(vga_.mode());
      regs.set_ah(vga_.mode() == 0x03 ? Vga::kColumns : 40);
      regs.set_bh(0);
      break;
    case 0x10:
      if (regs.al() == 0x03) vga_.SetBlinkEnabled(regs.bl() != 0);
      break;
    case 0x13:
      if (regs.al() == 0x00 && vga_.mode() == 0x03) WriteString(regs);
      break;
    default:
      break;
  }
}

// AL = 0: characters only, all in attribute BL, the cursor left where it is. The text
// runs on into the next row at the right edge and stops at the end of the screen.
void VideoBios::WriteString(const Regs& regs) {
  constexpr int kCells = Vga::kColumns * Vga::kRows;
  const int start = regs.dh() * Vga::kColumns + regs.dl();
  const FarPtr source{static_cast<std::uint16_t>(regs.ebp), regs.es};
  for (int i = 0; i < regs.cx() && start + i < kCells; ++i) {
    // The string's offset wraps inside its segment, as real-mode addressing does.
    const FarPtr at{static_cast<std::uint16_t>(source.offset + i), source.segment};
    const std::uint32_t cell = Vga::kTextBase + static_cast<std::uint32_t>(start + i) * 2;
    machine_.memory().Write8(cell, machine_.memory().Read8(at.Linear()));
    machine_.memory().Write8(cell + 1, regs.bl());
  }
}

}  // namespace tidemark::platform
