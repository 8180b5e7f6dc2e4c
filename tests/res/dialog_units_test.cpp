#include "res/dialog_units.h"

#include <gtest/gtest.h>

#include <vector>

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

// The horizontal unit grows, a pixel at a time, only while a label's text is wider than its
// static; a font whose texts fit keeps the unit it has.
TEST(DialogUnits, TheHorizontalUnitGrowsUntilEveryLabelFits) {
  struct Row {
    const char* what;
    std::vector<LabelWidth> labels;
    int unitX, fitted;
  };
  const Row rows[] = {
      {"no label", {}, 6, 6},
      {"texts that fit", {{36, 54}, {28, 40}}, 6, 6},             // 54 and 42 pixels wide
      {"one pixel too wide", {{36, 55}}, 6, 7},                    // 63 pixels at 7
      {"the widest decides", {{36, 55}, {28, 60}, {20, 10}}, 6, 9},  // 28 units: 63 at 9
      {"a text that fits exactly", {{28, 49}}, 7, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(FittedUnitX(row.unitX, row.labels), row.fitted);
  }
}

}  // namespace
