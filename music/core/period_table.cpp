#include "music/core/period_table.h"

#include <algorithm>
#include <cstdlib>

namespace tidemark::music {
namespace {

constexpr std::uint16_t kLowNotes[kFinetunes][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

// The top octave is the octave below it halved, rounded down.
std::array<PeriodRow, kFinetunes> BuildPeriodTable() {
  std::array<PeriodRow, kFinetunes> t{};
  for (int f = 0; f < kFinetunes; ++f) {
    for (int n = 0; n < 36; ++n) t[f][n] = kLowNotes[f][n];
    for (int n = 36; n < kNotes; ++n)
      t[f][n] = static_cast<std::uint16_t>(kLowNotes[f][n - 12] / 2);
  }
  return t;
}

}  // namespace

const std::array<PeriodRow, kFinetunes> PeriodTable = BuildPeriodTable();

int NearestNote(int period) {
  const PeriodRow& row = PeriodTable[0];
  if (period > row[0]) return 0;
  // Kept: the original gives 59 to the last note (56), not to its nearer neighbour 60; a
  // module written for this player sounds that way.
  if (period < 60) return kNotes - 1;
  int best = 0;
  for (int n = 1; n < kNotes; ++n) {
    if (std::abs(row[n] - period) <= std::abs(row[best] - period)) best = n;
  }
  return best;
}

int FirstNoteNotAbove(const PeriodRow& row, int period) {
  for (int n = 0; n < kNotes; ++n) {
    if (row[n] <= period) return n;
  }
  return kNotes;
}

// Kept: the values are pitch / 24 rounded, which the card plays exactly only at 24,576 Hz;
// at its real 24,696 Hz for 25 voices the GUS path sounds 0.49 % (8 cents) sharp, as on the
// card the program was written for.
FrequencyTable::FrequencyTable() {
  for (int p = kFirst; p <= kLast; ++p) {
    values_[p - kFirst] = static_cast<std::uint16_t>((3'579'364 / p + 12) / 24);
  }
}

std::uint32_t StepNumeratorFor(std::uint16_t rate) {
  return rate == 0 ? 0 : 916'362'240u / rate;
}

std::uint16_t MixStep(std::uint32_t step_numerator, int period) {
  const auto p = static_cast<std::uint16_t>(period);
  if (p == 0) return 0;
  // A quotient past 16 bits would be a divide fault on the original; only periods far
  // below the table reach it (a vibrato around period 0). Saturate instead.
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(step_numerator / p, 0xFFFF));
}

}  // namespace tidemark::music
