#pragma once
// Dialog units to pixels as the Windows dialog manager converts them, so that a window layer
// built on another toolkit lays the templates out the same way. The base units come from the
// dialog's font: the horizontal one is the average width of a letter, the vertical one the
// height of a line; a dialog unit is a quarter of the first and an eighth of the second.

#include <span>
#include <string_view>

struct PixelRect {
  int x, y, width, height;
};

struct DialogBaseUnits {
  int x, y;
};

// The letters whose width, measured in the dialog's font, gives the horizontal base unit.
constexpr std::string_view kBaseUnitLetters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The average width of one letter of kBaseUnitLetters, rounded to the nearest pixel as the
// dialog manager rounds it, from the width of all 52 and the font's line height.
constexpr DialogBaseUnits BaseUnitsOfFont(int lettersWidth, int lineHeight) {
  return {(lettersWidth / 26 + 1) / 2, lineHeight};
}

// Each of the four numbers is converted on its own, rounded to the nearest pixel.
constexpr PixelRect DialogUnitsToPixels(int x, int y, int width, int height,
                                        DialogBaseUnits units) {
  auto scale = [](int value, int base, int per) { return (value * base + per / 2) / per; };
  return {scale(x, units.x, 4), scale(y, units.y, 8), scale(width, units.x, 4),
          scale(height, units.y, 8)};
}

// A static of a template with a text: its width in dialog units, and the width in pixels that its
// text takes in the dialog's font.
struct LabelWidth {
  int units;
  int textPixels;
};

// The horizontal base unit, grown until every label's text fits the width of its static. A font
// whose letters are wider than their average where the labels need them ("Bad frames"), as a
// substitute for the template's font can be, would cut the labels that the template sizes to
// their text; the whole dialog grows with the unit. A font that fits keeps its unit.
constexpr int FittedUnitX(int unitX, std::span<const LabelWidth> labels) {
  auto clipped = [&] {
    for (const LabelWidth& label : labels) {
      if (DialogUnitsToPixels(0, 0, label.units, 0, {unitX, 0}).width < label.textPixels) return true;
    }
    return false;
  };
  while (clipped()) ++unitX;
  return unitX;
}
