// The desktop window's Play button and the strip's Space keys on the real widgets, with a sound
// server of the test's own (a null sink, its monitor recorded): the user's sequence plays the
// range's own decode, the caption says what a press does, and the strip's cursor follows.

#include <gtest/gtest.h>

#include <QDialog>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cutting/cut_range.h"
#include "cutting/play_job.h"
#include "res/resource_ids.h"
#include "tests/qt/window_driver.h"
#include "tests/support/played_file.h"
#include "tests/support/shell_tools.h"
#include "tests/support/sound_server.h"
#include "tests/support/temp_dir.h"
#include "ui/app_record.h"
#include "ui/play_control.h"

namespace {

using fixture::RecordedSamples;

constexpr uint32_t kSeconds = 20;

// Twenty seconds of stereo sound that never repeats: a sweep on the left, a slower one on the
// right, so that any slip of the recording against the decode shows.
std::vector<int16_t> Sweep() {
  std::vector<int16_t> samples(2 * kSeconds * fixture::kRate);
  double left = 0, right = 0;
  for (size_t i = 0; i < samples.size() / 2; ++i) {
    const double t = static_cast<double>(i) / fixture::kRate;
    left += 2 * M_PI * (200 + 90 * t) / fixture::kRate;
    right += 2 * M_PI * (300 + 40 * t) / fixture::kRate;
    samples[2 * i] = static_cast<int16_t>(9000 * std::sin(left));
    samples[2 * i + 1] = static_cast<int16_t>(7000 * std::sin(right));
  }
  return samples;
}

// The sweep encoded by lame at 128 kbit/s, joint stereo; false when lame fails.
bool MakeSong(const TempDir& dir, const std::string& song) {
  const std::string raw = dir.File("sweep.raw");
  const std::vector<int16_t> samples = Sweep();
  FILE* file = std::fopen(raw.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(samples.data(), sizeof(int16_t), samples.size(), file);
  std::fclose(file);
  return Shell("lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m j -b 128 " +
               Quoted(raw) + " " + Quoted(song))
             .status == 0;
}

const char* MissingTool() {
  if (const char* tool = fixture::MissingSoundTool()) return tool;
  return Installed("lame") ? nullptr : "lame";
}

class PlayWindowTest : public testing::Test {
 public:
  // One server for the whole process: Qt Multimedia keeps its connection to the first it finds.
  static void SetUpTestSuite() {
    if (MissingTool() == nullptr) server = new fixture::SoundServer;
    StartQtForTests();
    playRoutine = PlayJob;  // as the program sets it
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  static fixture::SoundServer* server;

  TempDir dir;
  std::string song = dir.File("sweep.mp3");

  void SetUp() override {
    if (const char* tool = MissingTool()) GTEST_SKIP() << tool << " is not installed";
    ASSERT_TRUE(server->up) << "the sound server did not start";
    ASSERT_TRUE(MakeSong(dir, song));
  }

  void Load(QDialog* window) {
    ChooseWhenAsked("Load MP3 File", song);
    Click(window, IDC_INPUT_FILE);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(Control(window, IDC_INPUT_FILE)) == "Input File"; }));
  }
};

fixture::SoundServer* PlayWindowTest::server = nullptr;

std::string Caption(QDialog* window) { return TextOf(Control(window, IDC_PLAY)); }

// Load, Time, Begin 0:10, End 0:15, Play: five seconds of the range's own decode are heard, from
// its first sample; the button says "Stop playing" meanwhile and "Play" after; the strip's cursor
// moves through the range as it plays.
TEST_F(PlayWindowTest, TheUsersSequencePlaysTheRangesDecode) {
  fixture::PlayedFile file(song);
  ASSERT_TRUE(file.scan.ready);
  uint32_t begin = 0, end = 0;
  ASSERT_TRUE(ReadTimeRange("0:10", "0:15", false, file.table(), file.source.firstAudio,
                            file.frames(), begin, end));
  uint64_t from = 0, to = 0;
  file.Span(begin, end, from, to);
  const fixture::Samples whole = file.WholeDecode();
  const RecordedSamples expected(whole.begin() + static_cast<ptrdiff_t>(2 * from),
                                 whole.begin() + static_cast<ptrdiff_t>(2 * to));
  RecordedSamples recorded;
  std::set<uint32_t> cursors;
  RunMainWindow([&](QDialog* window) {
    Load(window);
    EXPECT_EQ(Caption(window), "Play");
    Click(window, IDC_BY_TIME);
    Type(window, IDC_BEGIN, "0:10");
    Type(window, IDC_END, "0:15");
    fixture::Recording recording(*server, server->dir.File("recording.raw"));
    Click(window, IDC_PLAY);
    EXPECT_EQ(Caption(window), "Stop playing");
    EXPECT_TRUE(WaitUntil([&] {
      cursors.insert(appRecord.strip.cursor);
      return Caption(window) == "Play";
    }));
    QTest::qWait(100);  // the last samples through the monitor
    recorded = recording.Stop();
    Click(window, IDC_EXIT);
  });
  fixture::ExpectHeard(recorded, expected);
  EXPECT_TRUE(MessageBoxesShown().empty());
  // Seen at a few places between the range's ends at least, and at none outside it.
  EXPECT_GE(cursors.size(), 4u);
  for (uint32_t cursor : cursors) {
    if (cursor == 0) continue;  // before the first sample was heard
    EXPECT_GE(cursor, begin);
    EXPECT_LT(cursor, end);
  }
}

// Space on the strip plays what its modifiers choose, and Space or the button stops it; nothing
// in the boxes plays from the strip's cursor to the file's end.
TEST_F(PlayWindowTest, SpaceOnTheStripPlaysAndStops) {
  const struct {
    Qt::KeyboardModifiers modifiers;
    PlayChoice choice;
    bool stopWithSpace;
  } rows[] = {
      {Qt::NoModifier, PlayChoice::Range, true},
      {Qt::ShiftModifier, PlayChoice::AroundCut, false},
      {Qt::ControlModifier, PlayChoice::Ends, true},
  };
  RunMainWindow([&](QDialog* window) {
    Load(window);
    Focus(window, IDC_STRIP);
    QWidget* strip = Control(window, IDC_STRIP);
    QTest::keyClick(strip, Qt::Key_End);
    const uint32_t last = appRecord.strip.cursor;
    QTest::keyClick(strip, Qt::Key_Home);
    for (int i = 0; i < 5; ++i) QTest::keyClick(strip, Qt::Key_Right, Qt::ShiftModifier);
    const uint32_t cursor = appRecord.strip.cursor;
    for (const auto& row : rows) {
      SCOPED_TRACE(static_cast<int>(row.choice));
      if (row.choice != PlayChoice::Range) {
        // Around a cut and the ends need a range: the seconds 8 to 12.
        Click(window, IDC_BY_TIME);
        Type(window, IDC_BEGIN, "8");
        Type(window, IDC_END, "12");
        Focus(window, IDC_STRIP);
      }
      QTest::keyClick(strip, Qt::Key_Space, row.modifiers);
      ASSERT_EQ(Caption(window), "Stop playing");
      EXPECT_EQ(playBlock.choice, row.choice);
      if (row.choice == PlayChoice::Range) {
        EXPECT_EQ(playBlock.begin, cursor);
        EXPECT_EQ(playBlock.end, last + 1);
      }
      ASSERT_TRUE(WaitUntil([] { return playBlock.heard.load() != kNothingHeard; }));
      if (row.stopWithSpace) {
        QTest::keyClick(strip, Qt::Key_Space);
      } else {
        Click(window, IDC_PLAY);
      }
      EXPECT_TRUE(WaitUntil([&] { return Caption(window) == "Play"; }));
      EXPECT_STREQ(playBlock.job.text, "Canceled");
    }
    Click(window, IDC_EXIT);
  });
  EXPECT_TRUE(MessageBoxesShown().empty());
}

}  // namespace
