/*
 * Puts the machine and its devices together and checks a sound card's settings before the card is
 * built. The checks compare the card's port ranges, and for SbSettings the interrupt line too,
 * with fixed tables of what the PC itself uses. A problem comes back as text, an empty string
 * means none was found, and the install methods build a card only in the second case.
 */
#include "platform/pc.h"

#include <cstdio>

namespace tidemark::platform {
namespace {

std::string Hex(std::uint16_t v) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

std::string Span(const SystemResource& r) {
  return r.first == r.last ? Hex(r.first) : Hex(r.first) + "-" + Hex(r.last);
}

// The first of the PC's own ports that one of `ranges` covers, described.
std::string PortProblem(const std::vector<SystemResource>& ranges) {
  for (const SystemResource& card : ranges) {
    for (const SystemResource& own : SystemPorts()) {
      // Both ends are inclusive, so a single shared port is already a collision.
      if (card.first > own.last || card.last < own.first) continue;
      return (own.first == own.last ? "port " : "ports ") + Span(own) +
             (own.first == own.last ? " is " : " are ") + std::string(own.owner) + "'s";
    }
  }
  return {};
}

}  // namespace

// The owners carry their article because the messages add only an ending, as in "ports 3C0-3DF are
// the VGA's".
const std::vector<SystemResource>& SystemPorts() {
  static const std::vector<SystemResource> kPorts = {
      {0x00, 0x0F, "the DMA controller"},
      {0x20, 0x21, "the interrupt controller"},
      {0x40, 0x43, "the interval timer"},
      {0x60, 0x64, "the keyboard controller"},
      {0x70, 0x71, "the real-time clock"},
      {0x80, 0x8F, "the DMA page register"},
      {0xA0, 0xA1, "the second interrupt controller"},
      {0x3C0, 0x3DF, "the VGA"},
  };
  return kPorts;
}

const std::vector<SystemResource>& SystemLines() {
  // Line 2 carries the second controller, but an AT wires a card's IRQ 2 to line 9, whose
  // BIOS handler passes it on to the line-2 vector: a card set to IRQ 2 works, so it is no
  // system line here.
  static const std::vector<SystemResource> kLines = {
      {0, 0, "the interval timer"},
      {1, 1, "the keyboard controller"},
      {8, 8, "the real-time clock"},
  };
  return kLines;
}

std::vector<SystemResource> SbPorts(std::uint16_t base) {
  return {{base, static_cast<std::uint16_t>(base + 0x0F), "the card"}};
}

std::vector<SystemResource> GusPorts(std::uint16_t base) {
  return {{base, static_cast<std::uint16_t>(base + 0x0F), "the card"},
          {static_cast<std::uint16_t>(base + 0x100), static_cast<std::uint16_t>(base + 0x10F),
           "the card"},
          {static_cast<std::uint16_t>(base + 0x506), static_cast<std::uint16_t>(base + 0x506),
           "the card"}};
}

std::string SbSettingProblem(const SbSettings& settings) {
  for (const SystemResource& own : SystemLines()) {
    if (settings.irq == own.first) {
      return "IRQ " + std::to_string(settings.irq) + " is " + std::string(own.owner) + "'s line";
    }
  }
  // Tested before SbPorts narrows the sum to 16 bits: port 0xFFF8 would end at 0x0007 and match no
  // system range. 0xFFF0 is the highest port that passes.
  if (settings.port > 0xFFFF - 0x0F) return "port " + Hex(settings.port) + " runs past FFFF";
  return PortProblem(SbPorts(settings.port));
}

std::string GusSettingProblem(std::uint16_t port) {
  if (port > 0xFFFF - 0x506) return "port " + Hex(port) + " runs past FFFF";
  // Every range counts: port 0x2C0 is refused because its second range, 0x3C0-0x3CF, lies in the
  // VGA's, though the first is free.
  return PortProblem(GusPorts(port));
}

// The machine gets xmsKb times 1024 and xms gets it as it stands: 1024 becomes 1,048,576 for the
// first.
Pc::Pc(Host& host, PsfFont font, PcConfig config)
    : machine(host, config.cpu, config.xmsKb * 1024u),
      pit(machine),
      biosTimer(machine),
      keyboard(machine),
      biosKeyboard(machine),
      vga(machine, std::move(font)),
      videoBios(machine, vga),
      xms(machine, config.xmsKb),
      dos(machine, std::move(config.dos)),
      rtc(machine),
      dma(machine) {}

std::string Pc::InstallGus(std::uint16_t port) {
  if (std::string problem = GusSettingProblem(port); !problem.empty()) return problem;
  // A card already present stays as it is: a second call with another valid port also returns an
  // empty string but builds nothing.
  if (!gus) gus = std::make_unique<Gf1>(machine, port);
  return {};
}

std::string Pc::InstallSb(const SbSettings& settings) {
  if (std::string problem = SbSettingProblem(settings); !problem.empty()) return problem;
  if (!sb) sb = std::make_unique<SbDsp>(machine, dma, settings);
  return {};
}

}  // namespace tidemark::platform
