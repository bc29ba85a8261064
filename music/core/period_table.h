// Note periods and what each player turns a period into: the 16 finetune rows of 48 notes,
// the note lookups of the two paths, the GUS path's frequency-control words and the SB
// path's mixer steps.
#pragma once

#include <array>
#include <cstdint>

namespace tidemark::music {

inline constexpr int kNotes = 48;
inline constexpr int kFinetunes = 16;

using PeriodRow = std::array<std::uint16_t, kNotes>;
// Row f serves finetune byte f (0..7 = 0..+7, 8..15 = -8..-1 eighths of a semitone).
extern const std::array<PeriodRow, kFinetunes> PeriodTable;

// GUS path: the note whose row-0 period is nearest, ties to the higher note; above 856
// gives 0 and below 56 gives 47.
int NearestNote(int period);
// SB path: the first note of `row` whose period is not above `period`, or kNotes when every
// entry is above it.
int FirstNoteNotAbove(const PeriodRow& row, int period);

// GUS path: the card's frequency-control word for periods 54..908, 0 elsewhere.
class FrequencyTable {
 public:
  static constexpr int kFirst = 54;
  static constexpr int kLast = 908;
  FrequencyTable();
  std::uint16_t operator[](int period) const {
    return period < kFirst || period > kLast ? 0 : values_[period - kFirst];
  }

 private:
  std::array<std::uint16_t, kLast - kFirst + 1> values_{};
};

// SB path: the 8.8 mixer step for a period.
std::uint32_t StepNumeratorFor(std::uint16_t rate);
std::uint16_t MixStep(std::uint32_t step_numerator, int period);

}  // namespace tidemark::music
