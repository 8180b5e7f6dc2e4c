#pragma once
// Which frames the overview strip shows, and where: a view from a first frame over a span of
// frames across the strip's width, a pixel column for width / span of them, the whole file at
// most and down to one pixel a frame (or the whole file where it has fewer frames than pixels).
// Pure routines over counts, for the mouse, the wheel, the scroll and the keys.

#include <cstdint>

#include "analysis/stream_info.h"

struct StripView {
  uint32_t first;  // the frame at the left edge
  uint32_t span;   // frames across the width; first + span never passes the file's count
};

// The whole file.
inline StripView WholeFileView(uint32_t frameCount) { return {0, frameCount}; }

// The first frame that pixel column x (0 to width) shows: width gives the end of the view.
uint32_t ColumnStart(StripView view, int32_t width, int32_t x);
// The frame under pointer x, held to the strip: the first frame of its column.
uint32_t FrameAtPixel(StripView view, int32_t width, int32_t x);
// The first column at or right of the start of frame (width for the view's end; negative before
// its start): the edges of the marks.
int32_t FrameEdge(StripView view, int32_t width, uint32_t frame);
// The first column that shows frame (outside 0 to width - 1 when the view does not).
int32_t FrameColumn(StripView view, int32_t width, uint32_t frame);

// Zoomed by steps of the wheel (> 0 in, a fifth of the span a step) around pointer x: the frame
// under it stays under it.
StripView ZoomedView(StripView view, uint32_t frameCount, int32_t width, int32_t x, int32_t steps);
// Moved by pixels (> 0 to the file's end).
StripView ScrolledView(StripView view, uint32_t frameCount, int32_t width, int32_t pixels);
// Moved as little as shows frame.
StripView ViewShowing(StripView view, uint32_t frame);

enum class CursorMove : uint8_t { FrameBack, FrameOn, SecondBack, SecondOn, Start, Finish };
// The keyboard's cursor after a move over the frames of the table: a second is the frames that
// play for a second at the cursor's own rate.
uint32_t MovedCursor(const FrameEntry* table, uint32_t frameCount, uint32_t cursor, CursorMove move);
