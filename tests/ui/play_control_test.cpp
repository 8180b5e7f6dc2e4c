// The Play button as the main dialog procedure handles it, on the recording window, with a play
// routine of the test's own in place of the sound: the range it is given from the boxes and the
// strip's cursor, the caption, the box for a play that could not be heard, and a load that stops
// a play first.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "jobs/job_control.h"
#include "jobs/result_texts.h"
#include "res/resource_ids.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/play_control.h"

namespace {

using fixture::Frames;
using fixture::kCbr128;

// What the stand-in for the play job saw and ends with.
std::string endText;
bool runUntilStopped = false;
uint32_t seenBegin = 0, seenEnd = 0;
PlayChoice seenChoice = PlayChoice::Range;
std::atomic<bool> running{false};
std::atomic<bool> stopped{false};

unsigned StandInPlay(void* parameter) {
  auto& block = *static_cast<PlayJobBlock*>(parameter);
  NamedLock lock{};
  const char* ended = BeginJob(block.job, lock);
  if (ended == nullptr) {
    seenBegin = block.begin;
    seenEnd = block.end;
    seenChoice = block.choice;
    ended = endText.c_str();
    running = true;
    if (runUntilStopped) {
      while (!PollStop(block.job, lock)) SleepMilliseconds(1);
      stopped = true;
      ended = kCanceled;
    }
  }
  EndJob(block.job, lock, ended);
  return 1;
}

class PlayControlTest : public testing::Test {
 public:
  TempDir dir;
  JobHarness jobs;
  std::string song = dir.File("song.mp3");  // 100 frames of 26.12 ms: 2.612 s

  void SetUp() override {
    playRoutine = StandInPlay;
    endText = kDone;
    runUntilStopped = false;
    running = false;
    stopped = false;
    fixture::WriteBytes(song, Frames(kCbr128, 100));
    ASSERT_EQ(jobs.Load(song), "Done");
    recording::Clear();
  }
  void TearDown() override { playRoutine = nullptr; }

  // Play pressed, and the stand-in running.
  void StartPlay() {
    running = false;
    recording::Command(IDC_PLAY);
    ASSERT_TRUE(jobs.app.playRunning);
    while (!running) SleepMilliseconds(1);
  }

  // Handles what comes until the play's end has been handled.
  void WaitForPlay() {
    while (jobs.app.playRunning) ASSERT_NE(recording::Pump(), 0u) << "the play did not end";
  }
};

// The boxes as they are read: both as the cut reads them, one of them alone to the file's end or
// from its start, neither from the strip's cursor (here 0: a load puts it at the start).
TEST_F(PlayControlTest, TheRangeComesFromTheBoxesOrTheCursor) {
  const struct {
    bool byTime;
    const char* begin;
    const char* end;
    uint32_t playsFrom, playsTo;
  } rows[] = {
      {false, "10", "20", 10, 20},
      {false, "10", "", 10, 100},
      {false, "", "20", 0, 20},
      {false, "", "", 0, 100},
      {true, "1", "2", 38, 77},
      {true, "2", "", 77, 100},  // in the file's last, short second
      {true, "0", "", 0, 100},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.begin) + " to " + row.end);
    recording::SetCheckState(IDC_BY_FRAME, row.byTime ? kUnchecked : kChecked);
    recording::SetCheckState(IDC_BY_TIME, row.byTime ? kChecked : kUnchecked);
    recording::SetEditText(IDC_BEGIN, row.begin);
    recording::SetEditText(IDC_END, row.end);
    recording::Command(IDC_PLAY);
    EXPECT_EQ(recording::ControlText(IDC_PLAY), "Stop playing");
    WaitForPlay();
    EXPECT_EQ(seenBegin, row.playsFrom);
    EXPECT_EQ(seenEnd, row.playsTo);
    EXPECT_EQ(seenChoice, PlayChoice::Range);
    EXPECT_EQ(recording::ControlText(IDC_PLAY), "Play");
  }
  EXPECT_TRUE(recording::MessageBoxes().empty());
}

// A range that cannot be read is told, and nothing plays.
TEST_F(PlayControlTest, ARangeThatCannotBeReadIsToldAndNothingPlays) {
  recording::SetEditText(IDC_BEGIN, "50");
  recording::SetEditText(IDC_END, "20");
  recording::Command(IDC_PLAY);
  EXPECT_FALSE(jobs.app.playRunning);
  ASSERT_EQ(recording::MessageBoxes().size(), 1u);
  EXPECT_EQ(recording::MessageBoxes()[0].rfind("Invalid parameter for cutting\nframes \"50\" to \"20\"", 0), 0u)
      << recording::MessageBoxes()[0];
}

// Why a play ended is told unless it played all or was stopped.
TEST_F(PlayControlTest, APlayThatCouldNotBeHeardSaysWhy) {
  const struct {
    const char* ended;
    bool told;
  } rows[] = {
      {"No audio output device: the sound server does not answer", true},
      {kDone, false},
      {kCanceled, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ended);
    recording::Clear();
    endText = row.ended;
    recording::Command(IDC_PLAY);
    WaitForPlay();
    EXPECT_EQ(recording::ControlText(IDC_PLAY), "Play");
    const std::vector<std::string> boxes = recording::MessageBoxes();
    if (row.told) {
      EXPECT_EQ(boxes, std::vector<std::string>{row.ended});
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// The button stops the play that runs; a load stops it before it lets the frames go, and what the
// stopped play posted last is not taken for the end of a play started after it.
TEST_F(PlayControlTest, TheButtonAndALoadStopAPlay) {
  runUntilStopped = true;
  StartPlay();
  EXPECT_EQ(recording::ControlText(IDC_PLAY), "Stop playing");
  recording::Command(IDC_PLAY);
  WaitForPlay();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(recording::ControlText(IDC_PLAY), "Play");

  stopped = false;
  StartPlay();
  ASSERT_EQ(jobs.Load(song), "Done");
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(jobs.app.playRunning);
  EXPECT_EQ(recording::ControlText(IDC_PLAY), "Play");

  // Stopped as the load stops it, and at once a play again: the end the first one posted comes
  // while the second runs.
  StopPlaying(jobs.app);
  StartPlay();
  recording::DeliverPosted();
  EXPECT_TRUE(jobs.app.playRunning);
  EXPECT_EQ(recording::ControlText(IDC_PLAY), "Stop playing");
  recording::Command(IDC_PLAY);
  WaitForPlay();
  EXPECT_TRUE(recording::MessageBoxes().empty());
}

}  // namespace
