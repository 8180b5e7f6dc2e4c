/*
 * Keeps the strip's state in app.strip and draws the strip from it. Pointer, key, load and
 * playback events each change that state first and then call Redraw, which makes the whole picture
 * anew; the input handlers draw nothing themselves. HasFrames guards the uses of the frame table,
 * and MaySetRange guards Begin and End, which are held both in the state and as text in the
 * dialog's boxes.
 */
#include "ui/strip_control.h"

#include <algorithm>
#include <string>
#include <utility>

#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/strip_drawing.h"

namespace {

WindowHandle Strip(const AppRecord& app) { return GetDialogItem(app.dialogWindow, IDC_STRIP); }

// While a load runs its job owns the table and the stream's figures: not even read then.
bool HasFrames(const AppRecord& app) {
  return !app.loadRunning && app.frameTable != nullptr && app.streamInfo.frameCount > 0;
}

// Without frames the description stays at its defaults and is still drawn, so the picture of an
// earlier file doesn't remain.
void Redraw(AppRecord& app) {
  WindowHandle strip = Strip(app);
  const PictureArea area = PictureAreaOf(strip);
  StripDescription description;
  if (HasFrames(app)) {
    const uint32_t count = app.streamInfo.frameCount;
    // The levels are behind the table only where the load read them.
    const uint8_t* levels = app.streamInfo.hasLevels ? FrameLevels(app.frameTable, count) : nullptr;
    const StripFile file{app.frameTable, levels, count, FirstAudioFrame(app.vbrHeader)};
    const StripState& s = app.strip;
    StripMarks marks{};
    // The range shows only once both ends are set. They may be set in either order: Begin at 500
    // and End at 200 mark 200 to 500, while the state keeps them as they were given.
    if (s.hasBegin && s.hasEnd) {
      marks.range = FrameRange{std::min(s.begin, s.end), std::max(s.begin, s.end)};
    }
    marks.cursor = s.cursor;
    marks.pauses = s.pauses;
    description = DescribeStrip(file, marks, s.view, area.width, area.letterWidth);
  }
  ShowPicture(strip, DrawStrip(description, area));
}

// A frame as the Begin and End boxes take it in the current mode: its number, or in the Time
// mode the time of its start in whole seconds, the nearest that the stream still holds.
std::string FrameText(const AppRecord& app, uint32_t frame) {
  if (ReadCheckState(GetDialogItem(app.dialogWindow, IDC_BY_TIME)) != kChecked) {
    return std::to_string(frame);
  }
  const uint32_t first = FirstAudioFrame(app.vbrHeader);
  // Frames up to the first audio frame count as time 0, so the table isn't asked for a span that
  // runs backwards.
  const uint64_t ticks = frame > first ? PlayingTicks(app.frameTable, first, frame) : 0;
  const uint64_t total = PlayingTicks(app.frameTable, first, app.streamInfo.frameCount);
  // Adding half a second rounds to the nearest: 61.6 s gives 62. If the stream lasts only 61.8 s,
  // 62 lies beyond its end and the next line falls back to 61.
  uint64_t seconds = (ticks + kTicksPerSecond / 2) / kTicksPerSecond;
  if (seconds * kTicksPerSecond > total) seconds = total / kTicksPerSecond;
  return ClockText(seconds * kTicksPerSecond, ClockForm::WholeSeconds);
}

void SetBegin(AppRecord& app, uint32_t frame) {
  app.strip.begin = frame;
  app.strip.hasBegin = true;
  SetControlText(GetDialogItem(app.dialogWindow, IDC_BEGIN), FrameText(app, frame).c_str());
}

void SetEnd(AppRecord& app, uint32_t frame) {
  app.strip.end = frame;
  app.strip.hasEnd = true;
  SetControlText(GetDialogItem(app.dialogWindow, IDC_END), FrameText(app, frame).c_str());
}

// Begin and End change only while no job runs: a running cut has read them already, and its
// boxes are disabled.
bool MaySetRange(const AppRecord& app) { return !app.cutRunning && !app.splitRunning; }

// The width must be the strip's current one, as it turns the pointer's place into a frame of the
// view.
void PointerInput(AppRecord& app, const PictureInput& input, int32_t width) {
  StripState& s = app.strip;
  const uint32_t count = app.streamInfo.frameCount;
  const uint32_t frame = FrameAtPixel(s.view, width, input.x);
  switch (input.kind) {
    case PictureInputKind::LeftPress:
      // The cursor moves even while a cut or split runs; only the range is held back.
      s.cursor = frame;
      s.pressed = frame;
      if (MaySetRange(app)) SetBegin(app, frame);
      break;
    case PictureInputKind::LeftDrag:
      // A drag sets both, the earlier frame as Begin, wherever it started.
      s.cursor = frame;
      if (!MaySetRange(app)) break;
      // The pressed frame stays fixed during the drag: pressed at 300 and dragged to 120, it gives
      // 120 to 300, and dragged on to 350, it gives 300 to 350.
      SetBegin(app, std::min(s.pressed, frame));
      SetEnd(app, std::max(s.pressed, frame));
      break;
    case PictureInputKind::RightPress:
      s.cursor = frame;
      if (MaySetRange(app)) SetEnd(app, frame);
      break;
    case PictureInputKind::Wheel:
      s.view = ZoomedView(s.view, count, width, input.x, input.steps);
      break;
    case PictureInputKind::Scroll:
      // Each step moves a tenth of the width, 80 for a strip of 800. The lower limit of 1 keeps a
      // strip narrower than 10 scrolling, where the division gives 0.
      s.view = ScrolledView(s.view, count, width, input.steps * std::max(width / 10, 1));
      break;
    case PictureInputKind::Key:
      break;
  }
}

void KeyInput(AppRecord& app, const PictureInput& input) {
  StripState& s = app.strip;
  const uint32_t count = app.streamInfo.frameCount;
  switch (input.key) {
    case PictureKey::Left:
    case PictureKey::Right: {
      const bool back = input.key == PictureKey::Left;
      const CursorMove move = input.shift ? (back ? CursorMove::SecondBack : CursorMove::SecondOn)
                                          : (back ? CursorMove::FrameBack : CursorMove::FrameOn);
      s.cursor = MovedCursor(app.frameTable, count, s.cursor, move);
      break;
    }
    case PictureKey::Home:
      s.cursor = MovedCursor(app.frameTable, count, s.cursor, CursorMove::Start);
      break;
    case PictureKey::End:
      s.cursor = MovedCursor(app.frameTable, count, s.cursor, CursorMove::Finish);
      break;
    case PictureKey::B:
      if (MaySetRange(app)) SetBegin(app, s.cursor);
      break;
    case PictureKey::N:
      if (MaySetRange(app)) SetEnd(app, s.cursor);
      break;
    case PictureKey::Space:  // the dialog's to play (ui/play_control.h)
      break;
  }
  // Runs after every key, so one that sets Begin or End also brings a cursor that was scrolled out
  // of sight back into view.
  s.view = ViewShowing(s.view, s.cursor);
}

}  // namespace

void ClearStrip(AppRecord& app) {
  app.strip = StripState{};
  Redraw(app);
}

// Replaces the earlier pauses and leaves cursor, range and view as they are.
void MarkStripPauses(AppRecord& app, std::vector<FrameRange> pauses) {
  app.strip.pauses = std::move(pauses);
  Redraw(app);
}

// Call it once loadRunning is off and the table is in place; before that Redraw finds no frames
// and draws an empty strip. The fresh state also drops the range and pauses of the file before.
void ShowLoadedStrip(AppRecord& app) {
  app.strip = StripState{};
  app.strip.view = WholeFileView(app.streamInfo.frameCount);
  Redraw(app);
}

// Input during a load or without a file is dropped here, so the handlers below can use the table
// and the frame count unchecked.
void StripInput(AppRecord& app, const PictureInput& input) {
  if (!HasFrames(app)) return;
  if (input.kind == PictureInputKind::Key) {
    KeyInput(app, input);
  } else {
    PointerInput(app, input, PictureAreaOf(Strip(app)).width);
  }
  Redraw(app);
}

// A frame reported again costs no redraw. Only cursor and view follow the playing; Begin and End
// stay.
void ShowFrameHeard(AppRecord& app, uint32_t frame) {
  if (!HasFrames(app) || frame == app.strip.cursor) return;
  app.strip.cursor = frame;
  app.strip.view = ViewShowing(app.strip.view, frame);
  Redraw(app);
}
