/*
 * Turns a card list into CardSpecs and puts those cards into the emulated PC. ParseHardware splits
 * the text at blanks and takes each entry through ParseCard for its syntax, SettingProblem for its
 * port and lines, and a check that its kind has not come before. DefaultHardware builds the same
 * kind of list from the setup screen's configuration, and InstallCards hands a list to the PC. The
 * model is held apart from the settings, so it is copied into them just before a check or an
 * installation.
 */
#include "runner/hardware_list.h"

#include <sstream>

#include "host/number_text.h"

namespace tidemark::runner {
namespace {

bool ParseNumber(std::string_view text, int base, int low, int high, int& out) {
  std::int64_t v = 0;
  if (!platform::host::ParseWhole(text, base, low, high, v)) return false;
  // The bounds passed to ParseWhole are ints, so the narrowing loses nothing.
  out = static_cast<int>(v);
  return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const std::size_t next = text.find(separator, at);
    // For the last field next is npos, and npos - at is more than what is left, so substr takes
    // the rest. Empty fields are kept: "220,,1" gives three parts.
    parts.push_back(text.substr(at, next - at));
    if (next == std::string_view::npos) return parts;
    at = next + 1;
  }
}

// What the real cards' jumpers offer: the settings a refusal suggests.
std::string RealSettings(const CardSpec& card) {
  if (!card.sb) return "a gus can be set to port 210, 220, 230, 240, 250 or 260";
  const std::string_view name = card.sb->name;
  const std::string article = "an " + std::string(name);
  if (name == "sb") return article + " can be set to port 220 or 240 and IRQ 2, 3, 5 or 7";
  if (name == "sbpro") return article + " can be set to port 220 or 240 and IRQ 2, 5, 7 or 10";
  return article + " can be set to port 220, 240, 260 or 280 and IRQ 2, 5, 7 or 10";
}

// An empty text means the settings are accepted.
std::string SettingProblem(const CardSpec& card) {
  if (!card.sb) return platform::GusSettingProblem(card.settings.port);
  platform::SbSettings settings = card.settings;
  settings.model = *card.sb;
  return platform::SbSettingProblem(settings);
}

std::optional<CardSpec> ParseCard(std::string_view entry) {
  const std::size_t colon = entry.find(':');
  const std::string_view name = entry.substr(0, colon);
  CardSpec card;
  card.sb = platform::SbModelNamed(name);
  if (!card.sb && name != "gus") return std::nullopt;
  // A bare name keeps the default settings.
  if (colon == std::string_view::npos) return card;
  const std::vector<std::string_view> fields = Split(entry.substr(colon + 1), ',');
  // An SB card takes up to port, IRQ and DMA, a gus its port alone, so "gus:240,5" is refused.
  if (fields.size() > (card.sb ? 3u : 1u)) return std::nullopt;
  int port = 0;
  // The port is read as hexadecimal: "220" becomes 0x220, 544 in decimal.
  if (!ParseNumber(fields[0], 16, 0, 0xFFF0, port)) return std::nullopt;
  card.settings.port = static_cast<std::uint16_t>(port);
  if (fields.size() > 1 && !ParseNumber(fields[1], 10, 0, 15, card.settings.irq)) return std::nullopt;
  if (fields.size() > 2 && !ParseNumber(fields[2], 10, 0, 3, card.settings.dma)) return std::nullopt;
  return card;
}

}  // namespace

std::optional<std::vector<CardSpec>> ParseHardware(std::string_view list, std::string& error) {
  std::vector<CardSpec> cards;
  if (list == "none") return cards;
  bool sb = false;
  bool gus = false;
  std::istringstream in{std::string(list)};
  for (std::string entry; in >> entry;) {
    const std::optional<CardSpec> card = ParseCard(entry);
    if (!card) {
      error = "'" + entry + "' is no card (sb|sbpro|sb16|awe32[:PORT[,IRQ[,DMA]]], gus[:PORT], or none)";
      return std::nullopt;
    }
    if (const std::string problem = SettingProblem(*card); !problem.empty()) {
      error = "'" + entry + "': " + problem + "; " + RealSettings(*card);
      return std::nullopt;
    }
    // All SB models share one flag, so "sb16 awe32" is refused while "sb16 gus" passes.
    bool& seen = card->sb ? sb : gus;
    if (seen) {
      error = "more than one card of the kind of '" + entry + "'";
      return std::nullopt;
    }
    seen = true;
    cards.push_back(*card);
  }
  if (cards.empty()) {
    error = "no card given (use none for a PC without sound cards)";
    return std::nullopt;
  }
  return cards;
}

std::vector<CardSpec> DefaultHardware(const SoundConfig& config) {
  CardSpec card;
  card.settings.port = config.basePort;
  // The mask keeps the line within 0 to 15.
  card.settings.irq = config.irqLine & 0x0F;
  // Channels 4 to 7 belong to the second DMA controller, which the cards do not use.
  card.settings.dma = config.dmaChannel & 3;
  switch (static_cast<CardType>(config.card)) {
    case CardType::kSbStereo:
      card.sb = platform::SbModelNamed("sbpro");
      break;
    case CardType::kSbMono:
      card.sb = platform::SbModelNamed("sb");
      break;
    case CardType::kSbAwe32:
      card.sb = platform::SbModelNamed("awe32");
      break;
    case CardType::kGravis:
      // An empty sb already stands for the GUS.
      break;
    default:
      return {};
  }
  return {card};
}

std::string InstallCards(platform::Pc& pc, const std::vector<CardSpec>& cards) {
  for (const CardSpec& card : cards) {
    std::string problem;
    if (!card.sb) {
      problem = pc.InstallGus(card.settings.port);
    } else {
      platform::SbSettings settings = card.settings;
      settings.model = *card.sb;
      problem = pc.InstallSb(settings);
    }
    // The first refusal ends the loop, so the cards after it are not tried.
    if (!problem.empty()) return problem;
  }
  return {};
}

}  // namespace tidemark::runner
