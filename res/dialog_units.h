#pragma once
// Dialog units to pixels as the Windows dialog manager converts them, so that a window layer
// built on another toolkit lays the templates out the same way. The base units come from the
// dialog's font: the horizontal one is the average width of a letter, the vertical one the
// height of a line; a dialog unit is a quarter of the first and an eighth of the second.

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
