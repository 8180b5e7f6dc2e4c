#include "res/dialog_units.h"

#include <gtest/gtest.h>

namespace {

// The horizontal base unit is the average letter width rounded to the nearest pixel, half up.
TEST(DialogUnits, BaseUnitsRoundTheAverageLetterWidth) {
  struct Row {
    int lettersWidth, expected;
  };
  constexpr Row kRows[] = {
      {286, 6},  // 5.5 letters wide: up
      {285, 5},  // just below 5.5
      {312, 6},  // 6.0
      {337, 6},  // 6.48
      {338, 7},  // 6.5
  };
  for (const Row& row : kRows) {
    const DialogBaseUnits units = BaseUnitsOfFont(row.lettersWidth, 13);
    EXPECT_EQ(units.x, row.expected) << row.lettersWidth;
    EXPECT_EQ(units.y, 13);
  }
  EXPECT_EQ(kBaseUnitLetters.size(), 52u);
}

// Four dialog units make one horizontal base unit, eight one vertical; each number is rounded
// to the nearest pixel on its own, halves up.
TEST(DialogUnits, EachNumberIsScaledAndRoundedOnItsOwn) {
  constexpr DialogBaseUnits kUnits{6, 13};
  const PixelRect window = DialogUnitsToPixels(0, 0, 230, 197, kUnits);
  EXPECT_EQ(window.width, 345);   // 230 * 6 / 4
  EXPECT_EQ(window.height, 320);  // 320.1
  const PixelRect small = DialogUnitsToPixels(1, 3, 3, 4, kUnits);
  EXPECT_EQ(small.x, 2);       // 1.5 up
  EXPECT_EQ(small.y, 5);       // 4.875
  EXPECT_EQ(small.width, 5);   // 4.5 up
  EXPECT_EQ(small.height, 7);  // 6.5 up
}

}  // namespace
