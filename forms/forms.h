// How a hot loop chooses between its forms: the plain loop, which every build has, and
// vector forms of it that give the same bytes. The processor is asked once, here; the
// forms are written for two levels of x86-64 instructions, each with one target
// attribute; the TIDEMARK_FORMS switch lowers the level for the whole program.
//
// A hot loop lists its forms in an enum, plain loop first, and describes them in a Loop
// (its name, and each form's name and level, in the enum's order); Chosen() picks the
// fastest the program's level runs, Runnable() lists every one the processor runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Vector forms exist where the processor family has them: x86-64 today. Any other build
// (another architecture, the browser) compiles the plain loops only.
#if defined(__x86_64__)
#define TIDEMARK_FORMS_X86 1
#else
#define TIDEMARK_FORMS_X86 0
#endif

#if TIDEMARK_FORMS_X86
// The target attributes of the two vector levels. Each function of a vector form carries
// one of them; the processor test (forms.cpp) asks for exactly these instructions.
#define TIDEMARK_AVX2 __attribute__((target("avx2,bmi2")))
#define TIDEMARK_AVX512 \
  __attribute__((target("avx2,bmi2,avx512f,avx512bw,avx512cd,avx512dq,avx512vl,avx512vbmi")))
#endif

namespace tidemark::forms {

// The instruction levels, lowest first: the plain loops; AVX2 with BMI2; AVX-512 with the
// byte and word lanes, conflict detection, doublewords and quadwords, 128- and 256-bit
// lanes and byte permutes (F, BW, CD, DQ, VL, VBMI), on top of the AVX2 level.
enum class Level : std::uint8_t { kPortable, kAvx2, kAvx512 };
inline constexpr std::array<Level, 3> kLevels = {Level::kPortable, Level::kAvx2, Level::kAvx512};

// "portable", "avx2", "avx512": the switch's words.
std::string_view NameOf(Level level);

// The highest level this processor and this build run, asked once.
Level ProcessorLevel();
// The level the program runs: ProcessorLevel() unless SetLevel lowered it.
Level ChosenLevel();
// Sets the program's level (at most ProcessorLevel(); a higher one is clamped). Called
// once at start, before any hot loop runs.
void SetLevel(Level level);
// Whether SetLevel was called; ClearLevel forgets it (tests).
bool LevelSet();
void ClearLevel();

// One form of a hot loop: its name in the log and the level its instructions need.
struct Form {
  std::string_view name;
  Level level;
};
// A hot loop's forms, in its enum's order; the first is the plain loop, at kPortable.
struct Loop {
  std::string_view name;
  std::span<const Form> forms;
};

// Index of the fastest form of `loop` that `level` runs: the last one at or below it.
std::size_t FastestAt(const Loop& loop, Level level);

// The form the program runs.
template <typename E>
E Chosen(const Loop& loop) {
  return static_cast<E>(FastestAt(loop, ChosenLevel()));
}
// Every form the processor runs, the plain loop first: what tests compare.
template <typename E>
std::vector<E> Runnable(const Loop& loop) {
  std::vector<E> runnable;
  for (std::size_t i = 0; i < loop.forms.size(); ++i) {
    if (loop.forms[i].level <= ProcessorLevel()) runnable.push_back(static_cast<E>(i));
  }
  return runnable;
}
template <typename E>
std::string_view NameOf(const Loop& loop, E form) {
  return loop.forms[static_cast<std::size_t>(form)].name;
}

// The switch: the environment variable, and what a value of it makes of a processor at
// `processor`.
inline constexpr const char* kSwitch = "TIDEMARK_FORMS";
struct Setting {
  Level level = Level::kPortable;  // the level to run
  bool forced = false;             // the switch named a level
  std::string error;  // the value names no level: a usage error; `level` is `processor`
  std::string note;   // the processor lacks the level named; `level` is `processor`
};
// `value` null or empty: not set.
Setting ReadSwitch(const char* value, Level processor);
// ReadSwitch of the environment on this processor, and SetLevel of its level when the
// switch names one.
Setting ApplySwitch();

// One line naming the program's level and each loop's chosen form, for the log:
// "forms avx512 (the processor's): transform=avx512 depth=avx512 ...", or with
// "(forced; the processor's avx512)" when SetLevel chose the level.
std::string Describe(std::initializer_list<const Loop*> loops);

}  // namespace tidemark::forms
