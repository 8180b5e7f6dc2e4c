// The overview strip's input as the main dialog procedure handles it, on the recording window:
// the frame under the pointer written into Begin and End in the current mode, the wheel's zoom,
// and nothing while a load runs.

#include <gtest/gtest.h>

#include <string>

#include "res/resource_ids.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Frames;
using fixture::kCbr128;

PictureInput Pointer(PictureInputKind kind, int32_t x, int32_t steps = 0) {
  return {kind, x, steps, PictureKey::Left, false, false};
}

class StripControlTest : public testing::Test {
 public:
  TempDir dir;
  JobHarness jobs;
  std::string song = dir.File("song.mp3");  // 100 frames of 26.12 ms: 2.612 s

  void SetUp() override {
    fixture::WriteBytes(song, Frames(kCbr128, 100));
    recording::SetPictureArea({50, 40, 6, 12});  // 2 frames a pixel for the whole file
    jobs.app.levelsWanted = true;
    ASSERT_EQ(jobs.Load(song), "Done");
  }
};

TEST_F(StripControlTest, ClicksWriteTheFrameUnderThePointerInTheCurrentMode) {
  struct Row {
    const char* what;
    bool byTime;
    PictureInputKind kind;
    int32_t x;
    int controlId;
    const char* text;
  } const rows[] = {
      {"left: Begin", false, PictureInputKind::LeftPress, 15, IDC_BEGIN, "30"},
      {"right: End", false, PictureInputKind::RightPress, 30, IDC_END, "60"},
      {"past the edge: the last column", false, PictureInputKind::RightPress, 80, IDC_END, "98"},
      // Frame 60 starts at 1.567 s: the nearest whole second.
      {"a time", true, PictureInputKind::LeftPress, 30, IDC_BEGIN, "00:00:02"},
      {"the start", true, PictureInputKind::LeftPress, 0, IDC_BEGIN, "00:00:00"},
      // Frame 98 starts at 2.560 s, nearer to 3 s than the 2.612 s the file lasts: 2 s, as 3 s
      // would be refused.
      {"no time past the end", true, PictureInputKind::RightPress, 49, IDC_END, "00:00:02"},
  };
  for (const Row& row : rows) {
    recording::SetCheckState(IDC_BY_FRAME, row.byTime ? kUnchecked : kChecked);
    recording::SetCheckState(IDC_BY_TIME, row.byTime ? kChecked : kUnchecked);
    recording::PictureInputOn(IDC_STRIP, Pointer(row.kind, row.x));
    EXPECT_EQ(recording::ControlText(row.controlId), row.text) << row.what;
  }
}

TEST_F(StripControlTest, TheWheelZoomsSoThatClicksPlaceAFrame) {
  recording::SetCheckState(IDC_BY_FRAME, kChecked);
  // In as far as it goes around the middle: a pixel a frame, frame 50 still under x 25.
  recording::PictureInputOn(IDC_STRIP, Pointer(PictureInputKind::Wheel, 25, 10));
  recording::PictureInputOn(IDC_STRIP, Pointer(PictureInputKind::LeftPress, 25));
  EXPECT_EQ(recording::ControlText(IDC_BEGIN), "50");
  recording::PictureInputOn(IDC_STRIP, Pointer(PictureInputKind::LeftPress, 0));
  EXPECT_EQ(recording::ControlText(IDC_BEGIN), "25");
  // Scrolled to the file's end.
  recording::PictureInputOn(IDC_STRIP, Pointer(PictureInputKind::Scroll, 0, 100));
  recording::PictureInputOn(IDC_STRIP, Pointer(PictureInputKind::RightPress, 49));
  EXPECT_EQ(recording::ControlText(IDC_END), "99");
  // The picture shades Begin-End.
  bool shaded = false;
  for (const PictureRect& rect : recording::ShownPicture().rects) shaded |= rect.ink == Ink::Range;
  EXPECT_TRUE(shaded);
}

TEST_F(StripControlTest, ALoadEmptiesTheStripUntilItEnds) {
  jobs.HoldUntilStopped(JobKind::Load);
  recording::SetChoice(song);
  recording::Command(IDC_INPUT_FILE);
  EXPECT_EQ(recording::ShownPicture().rects.size(), 1u);  // the background alone
  recording::PictureInputOn(IDC_STRIP, Pointer(PictureInputKind::LeftPress, 10));
  EXPECT_EQ(recording::ControlText(IDC_BEGIN), "");
  recording::Command(IDC_INPUT_FILE);  // Stop
  jobs.WaitForJob();
}

}  // namespace
