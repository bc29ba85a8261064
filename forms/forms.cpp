/*
 * Settles one instruction level for the program and, from it, a form for each hot loop. The
 * processor's level is found once and cached; an override sits beside it in one atomic, and
 * ChosenLevel prefers the override when there is one. ApplySwitch fills the override from the
 * environment through ReadSwitch, which itself changes no shared state, so it has to run before
 * the loops whose forms it should affect. FastestAt turns a level into an index, and Describe logs
 * the choice by the same route.
 */
#include "forms/forms.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace tidemark::forms {
namespace {

Level AskProcessor() {
#if TIDEMARK_FORMS_X86
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  // The AVX-512 target attribute includes avx2 and bmi2, so a processor without both gets the
  // plain loops whatever else it reports.
  if (!avx2) return Level::kPortable;
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                      __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
  return avx512 ? Level::kAvx512 : Level::kAvx2;
#else
  return Level::kPortable;
#endif
}

// What SetLevel set; kUnset until then. Atomic: audio threads may choose a form too.
constexpr int kUnset = -1;
std::atomic<int> set_level{kUnset};

// A value as the user can read it back: printable ASCII kept, other bytes as \xNN, cut
// after 64 bytes.
std::string Shown(std::string_view value) {
  // Counts bytes of the input, not of the result: 64 escaped bytes become 256 characters, plus the
  // dots.
  constexpr std::size_t kMost = 64;
  std::string shown;
  for (std::size_t i = 0; i < value.size() && i < kMost; ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    // The backslash is escaped too, as \x5c, so a literal one can't be mistaken for the start of
    // an escape.
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      shown.append("\\x").push_back(kHex[c >> 4]);
      shown.push_back(kHex[c & 15]);
    }
  }
  if (value.size() > kMost) shown.append("...");
  return shown;
}

}  // namespace

std::string_view NameOf(Level level) {
  switch (level) {
    case Level::kAvx2:
      return "avx2";
    case Level::kAvx512:
      return "avx512";
    case Level::kPortable:
      break;
  }
  return "portable";
}

Level ProcessorLevel() {
  static const Level level = AskProcessor();
  return level;
}

Level ChosenLevel() {
  const int level = set_level.load(std::memory_order_relaxed);
  return level == kUnset ? ProcessorLevel() : static_cast<Level>(level);
}

void SetLevel(Level level) {
  // The clamp relies on Level's enumerators running from lowest to highest.
  set_level.store(static_cast<int>(std::min(level, ProcessorLevel())), std::memory_order_relaxed);
}

bool LevelSet() {
  return set_level.load(std::memory_order_relaxed) != kUnset;
}

void ClearLevel() {
  set_level.store(kUnset, std::memory_order_relaxed);
}

std::size_t FastestAt(const Loop& loop, Level level) {
  // Searches from the back and takes the first fit, so forms must be listed slowest first. With
  // portable, avx2 and avx512 at kAvx2, index 2 is passed over and 1 returned. Index 0 is the
  // fallback and its level is not checked.
  for (std::size_t i = loop.forms.size(); i > 1; --i) {
    if (loop.forms[i - 1].level <= level) return i - 1;
  }
  return 0;
}

Setting ReadSwitch(const char* value, Level processor) {
  Setting s{processor, false, {}, {}};
  if (value == nullptr || *value == '\0') return s;
  const std::string_view text = value;
  for (const Level level : kLevels) {
    if (text != NameOf(level)) continue;
    s.forced = true;
    if (level <= processor) {
      s.level = level;
    } else {
      // The level stays at the processor's while `forced` stays true, so ApplySwitch still records
      // an override.
      s.note = std::string(kSwitch) + "=" + std::string(text) + ": this processor has no " +
               std::string(text) + " forms; its highest level, " + std::string(NameOf(processor)) +
               ", runs instead";
    }
    return s;
  }
  s.error =
      std::string(kSwitch) + ": unknown level '" + Shown(text) + "' (portable, avx2 or avx512)";
  return s;
}

Setting ApplySwitch() {
  Setting s = ReadSwitch(std::getenv(kSwitch), ProcessorLevel());
  // A value in error leaves the program's level untouched; the caller learns of it only from the
  // returned Setting.
  if (s.error.empty() && s.forced) SetLevel(s.level);
  return s;
}

std::string Describe(std::initializer_list<const Loop*> loops) {
  std::string line = "forms ";
  line.append(NameOf(ChosenLevel()));
  if (LevelSet()) {
    line.append(" (forced; the processor's ");
    line.append(NameOf(ProcessorLevel())).append("):");
  } else {
    line.append(" (the processor's):");
  }
  for (const Loop* loop : loops) {
    line.append(" ").append(loop->name).append("=");
    line.append(loop->forms[FastestAt(*loop, ChosenLevel())].name);
  }
  return line;
}

}  // namespace tidemark::forms
