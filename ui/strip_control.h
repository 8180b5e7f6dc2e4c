#pragma once
// The main window's overview strip: what the mouse and the keys on it do to its view, its cursor
// and the Begin and End boxes, and its picture redrawn after each. The same for every window
// layer; a window without the strip (IDC_STRIP) gets nothing drawn.

#include <cstdint>
#include <vector>

#include "platform/window.h"
#include "ui/strip_drawing.h"
#include "ui/strip_view.h"

struct AppRecord;

struct StripState {
  StripView view;
  uint32_t cursor;
  uint32_t begin;     // the frames the strip set, shaded while both are set
  uint32_t end;
  bool hasBegin;
  bool hasEnd;
  uint32_t pressed;   // the frame where the left button went down: a drag runs from it
  std::vector<FrameRange> pauses;  // the pauses the Split dialog splits at, marked
};

// Empty, as before a load and while one runs.
void ClearStrip(AppRecord& app);
// After a load: the whole file in view, the cursor at its start, nothing set.
void ShowLoadedStrip(AppRecord& app);
void StripInput(AppRecord& app, const PictureInput& input);
// While a play runs: the cursor at the frame being heard, in view. The play's cursor is the
// strip's own, so that a stop leaves it where the sound was, and a play from the cursor goes on
// from there.
void ShowFrameHeard(AppRecord& app, uint32_t frame);
// The pauses marked from now on, in place of those before (none: no marks), until a load.
void MarkStripPauses(AppRecord& app, std::vector<FrameRange> pauses);
