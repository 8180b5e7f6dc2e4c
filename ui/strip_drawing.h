#pragma once
// What the overview strip draws, from the loaded file's frames and levels, the pauses, Begin-End
// and the cursor in a view (ui/strip_view.h): a bar for each pixel column, the marks, and a time
// scale with m:ss ticks, first as a description, then as the picture every window layer paints.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "platform/picture.h"
#include "ui/strip_view.h"

struct StripFile {
  const FrameEntry* table;  // null for none
  const uint8_t* levels;    // a byte a frame (analysis/frame_level.h); null: none read
  uint32_t frameCount;
  uint32_t firstAudio;      // the times count from its start: the header frame before it plays nothing
};

struct FrameRange {
  uint32_t begin;  // the first frame
  uint32_t end;    // one past the last
};

struct StripMarks {
  std::span<const FrameRange> pauses;
  std::optional<FrameRange> range;  // Begin-End
  std::optional<uint32_t> cursor;
};

// Columns x to x + width - 1.
struct PixelSpan {
  int32_t x;
  int32_t width;
};

struct StripTick {
  int32_t x;
  std::string label;  // m:ss, or h:mm:ss from an hour on
};

struct StripDescription {
  // The loudest level of the frames under each column: kLevelUnknown where none could be read.
  std::vector<uint8_t> columns;
  std::vector<PixelSpan> pauses;  // those in view, each a column at least
  std::optional<PixelSpan> range;
  std::optional<int32_t> cursor;  // where the view shows it
  std::vector<StripTick> ticks;
};

// Empty for no file or no width. letterWidth is the pixels of a label's letter: the ticks stand
// far enough apart for their labels not to touch.
StripDescription DescribeStrip(const StripFile& file, const StripMarks& marks, StripView view,
                               int32_t width, int32_t letterWidth);

// The picture of a description in an area of its width: the graph over the scale's band.
Picture DrawStrip(const StripDescription& description, PictureArea area);

// The height of a bar for a level of 2 or more in a graph of that height: 1 pixel at -72 dBFS
// and below, the whole height at 0 dBFS.
int32_t BarHeight(uint8_t level, int32_t graphHeight);
