#pragma once
// A picture as plain rectangles and texts in a control's pixels, which the dialog logic describes
// and each window layer paints as it is, in order: the rectangles first, then the texts. What a
// rectangle or a text stands for is its ink, which the layer turns into its own colours.

#include <cstdint>
#include <string>
#include <vector>

enum class Ink : uint8_t {
  Background,  // the whole control, under everything
  Level,       // a column's loudest level
  Unknown,     // a column whose frames have no level that could be read
  Pause,       // a pause found in the file
  Range,       // the frames between Begin and End
  Cursor,      // the keyboard's place
  Scale,       // the time scale's line, ticks and labels
};

struct PictureRect {
  int32_t x, y, width, height;
  Ink ink;
};

// A text whose top left corner is at x, y.
struct PictureText {
  int32_t x, y;
  Ink ink;
  std::string text;
};

struct Picture {
  std::vector<PictureRect> rects;
  std::vector<PictureText> texts;
};

// A control's room for a picture, in pixels, with the size of the letters it paints texts in.
struct PictureArea {
  int32_t width;
  int32_t height;
  int32_t letterWidth;  // the widest digit
  int32_t lineHeight;
};
