/*
 * Turns pixel columns into frames and back, and works out the next view or cursor from the last.
 * Nothing is kept here: the caller passes in the view, width and count and stores the result.
 * ColumnStart rounds down and FrameEdge, its inverse, rounds up, so that marks and pointer agree
 * on a column. Zooming and scrolling end in HeldView, which keeps the view inside the file.
 */
#include "ui/strip_view.h"

#include <algorithm>

#include "analysis/playing_time.h"

namespace {

// The least span: a pixel a frame, or the whole of a shorter file.
uint32_t LeastSpan(uint32_t frameCount, int32_t width) {
  return std::min(frameCount, static_cast<uint32_t>(std::max(width, 1)));
}

// A view with this span whose first frame is as near to first as the file allows.
StripView HeldView(int64_t first, uint64_t span, uint32_t frameCount) {
  // The span is cut first, so that last cannot be negative and the clamp's bounds stay in order.
  // Of 1000 frames, a span of 300 wanted from 900 starts at 700.
  const auto held = static_cast<uint32_t>(std::min<uint64_t>(span, frameCount));
  const int64_t last = static_cast<int64_t>(frameCount) - held;
  return {static_cast<uint32_t>(std::clamp<int64_t>(first, 0, last)), held};
}

int32_t Held(int32_t x, int32_t width) { return std::clamp(x, 0, std::max(width - 1, 0)); }

}  // namespace

uint32_t ColumnStart(StripView view, int32_t width, int32_t x) {
  if (width <= 0) return view.first;
  return view.first + static_cast<uint32_t>(static_cast<uint64_t>(x) * view.span / static_cast<uint32_t>(width));
}

uint32_t FrameAtPixel(StripView view, int32_t width, int32_t x) {
  return ColumnStart(view, width, Held(x, width));
}

int32_t FrameEdge(StripView view, int32_t width, uint32_t frame) {
  if (view.span == 0) return 0;
  // The least x with x * span / width >= frame - first: a product of 32-bit counts, in 64 bits.
  const int64_t frames = static_cast<int64_t>(frame) - view.first;
  const int64_t scaled = frames * width;
  // Rounded up: with 10 frames over 4 columns, frames = 3 gives (12 + 9) / 10 = 2. Below zero, the
  // division already rounds up.
  const int64_t edge = scaled >= 0 ? (scaled + view.span - 1) / view.span : scaled / view.span;
  return static_cast<int32_t>(std::clamp<int64_t>(edge, -1, static_cast<int64_t>(width) + 1));
}

int32_t FrameColumn(StripView view, int32_t width, uint32_t frame) {
  // Where several columns show the frame, the first of them; else the one whose frames hold it.
  return std::min(FrameEdge(view, width, frame), FrameEdge(view, width, frame + 1) - 1);
}

StripView ZoomedView(StripView view, uint32_t frameCount, int32_t width, int32_t x, int32_t steps) {
  if (view.span == 0 || width <= 0) return view;
  const uint32_t anchor = FrameAtPixel(view, width, x);
  uint64_t span = view.span;
  for (int32_t i = 0; i < steps && span > 1; ++i) span = span * 4 / 5;
  // Without the 1 added, a span under 4 would never grow.
  for (int32_t i = 0; i > steps && span < frameCount; --i) span = span * 5 / 4 + 1;
  span = std::clamp<uint64_t>(span, LeastSpan(frameCount, width), frameCount);
  // Rounded as ColumnStart rounds, so the anchor stays under x unless the file's ends hold the
  // view: first 0, span 1000, width 100 and x 50 give, one step in, 500 - 400 = 100.
  const int64_t before = static_cast<int64_t>(Held(x, width)) * static_cast<int64_t>(span) / width;
  return HeldView(static_cast<int64_t>(anchor) - before, span, frameCount);
}

StripView ScrolledView(StripView view, uint32_t frameCount, int32_t width, int32_t pixels) {
  if (width <= 0) return view;
  const int64_t frames = static_cast<int64_t>(pixels) * view.span / width;
  return HeldView(static_cast<int64_t>(view.first) + frames, view.span, frameCount);
}

StripView ViewShowing(StripView view, uint32_t frame) {
  if (view.span == 0) return view;
  if (frame < view.first) return {frame, view.span};
  if (frame - view.first >= view.span) return {frame - view.span + 1, view.span};
  return view;
}

uint32_t MovedCursor(const FrameEntry* table, uint32_t frameCount, uint32_t cursor, CursorMove move) {
  if (frameCount == 0) return 0;
  cursor = std::min(cursor, frameCount - 1);
  uint32_t step = 1;
  if (move == CursorMove::SecondBack || move == CursorMove::SecondOn) {
    EntryDecoder decoded;
    const uint64_t ticks = std::max<uint64_t>(1, FrameTicks(decoded(table[cursor])));
    // To the nearest whole frame: where 38.28 frames play in a second, the step is 38.
    step = static_cast<uint32_t>(std::max<uint64_t>(1, (kTicksPerSecond + ticks / 2) / ticks));
  }
  switch (move) {
    case CursorMove::FrameBack:
    case CursorMove::SecondBack:
      return cursor - std::min(cursor, step);
    case CursorMove::FrameOn:
    case CursorMove::SecondOn:
      return cursor + std::min(frameCount - 1 - cursor, step);
    case CursorMove::Start:
      return 0;
    case CursorMove::Finish:
      return frameCount - 1;
  }
  return cursor;
}
