// The Split dialog's procedure and the main window's "Split..." driven on the recording window:
// the plan as the boxes change, Enter and Cancel, and the split job it starts with the main
// window's bar, Stop and box.

#include "ui/split_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/pause_album.h"
#include "tests/support/temp_dir.h"
#include "ui/main_dialog.h"

namespace {

size_t LineCount(const std::string& text) {
  std::istringstream in(text);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

// The results the Split dialog ended with, in order.
std::vector<int32_t> SplitEnds() {
  std::vector<int32_t> ends;
  for (const WindowCall& call : recording::Calls()) {
    if (call.kind == WindowCall::End && call.controlId == IDD_SPLIT) ends.push_back(call.low);
  }
  return ends;
}

class SplitDialogTest : public testing::Test {
 public:
  TempDir dir;
  JobHarness jobs;
  AppRecord& app = jobs.app;
  std::string album = dir.File("album.mp3");
  // The recording window addresses controls by id alone: the dialog is a handle of its own.
  WindowHandle split = GetDialogItem(recording::Dialog(), IDD_SPLIT);

  void SetUp() override {
    fixture::WriteBytes(album, fixture::PauseAlbum());
    app.levelsWanted = true;
    ASSERT_EQ(jobs.Load(album), "Done");
  }

  void Send(uint32_t message, uintptr_t wParam = 0) { SplitDialogProc(split, message, wParam, 0); }
  void Click(int id) { Send(kMessageCommand, static_cast<uintptr_t>(id)); }
  // What the user types: the box's text, and its change told.
  void Type(int id, const std::string& text) {
    recording::SetEditText(id, text);
    Send(kMessageCommand, static_cast<uintptr_t>(id) | (uintptr_t{kEditChanged} << 16));
  }
  // A radio button clicked: it is checked and the others of its group are not, as the window
  // system's auto radio buttons leave them.
  void Choose(std::initializer_list<int> group, int id) {
    for (int each : group) recording::SetCheckState(each, each == id ? kChecked : kUnchecked);
    Click(id);
  }
  size_t Listed() { return LineCount(recording::ControlText(IDC_SPLIT_PIECES)); }

  // "Split..." opens the dialog, in which act plays the user's part.
  void OnSplit(std::function<void()> act) {
    recording::OnDialog([act](DialogProc) { act(); });
    recording::Command(IDC_SPLIT);
  }
};

constexpr std::initializer_list<int> kWays = {IDC_SPLIT_PAUSES, IDC_SPLIT_PARTS, IDC_SPLIT_EVERY,
                                              IDC_SPLIT_CUE};
constexpr std::initializer_list<int> kTags = {IDC_SPLIT_TAGS_NONE, IDC_SPLIT_TAGS_COPY,
                                              IDC_SPLIT_TAGS_CUE};

// What the dialog shows first: the split at pauses of -50 dB for 2 s into the input's folder,
// gapless, without tags, and its plan listed with the pauses on the strip.
TEST_F(SplitDialogTest, OpensOnTheSplitAtPausesIntoTheInputsFolder) {
  Send(kMessageInitDialog);
  const struct {
    int id;
    const char* text;
  } boxes[] = {{IDC_SPLIT_DECIBELS, "-50"}, {IDC_SPLIT_SECONDS, "2"}, {IDC_SPLIT_NAME, "{stem}-{n:02}.mp3"}};
  for (const auto& box : boxes) EXPECT_EQ(recording::ControlText(box.id), box.text) << box.id;
  EXPECT_EQ(recording::ControlText(IDC_SPLIT_FOLDER), dir.path());
  for (int id : {IDC_SPLIT_PAUSES, IDC_SPLIT_GAPLESS, IDC_SPLIT_TAGS_NONE}) {
    EXPECT_EQ(recording::CheckState(id), kChecked) << id;
  }
  for (int id : {IDC_SPLIT_PARTS, IDC_SPLIT_EVERY, IDC_SPLIT_CUE, IDC_SPLIT_TAGS_COPY}) {
    EXPECT_EQ(recording::CheckState(id), kUnchecked) << id;
  }
  EXPECT_EQ(Listed(), 3u);
  EXPECT_TRUE(app.splitDialog.planned);
  EXPECT_EQ(app.splitDialog.request.form, PieceForm::Gapless);
  EXPECT_EQ(app.splitDialog.request.tags, PieceTags::None);
  ASSERT_EQ(app.strip.pauses.size(), 2u);
  // The marks are the pauses of silence: frames 100-199 and 300-399.
  EXPECT_EQ(app.strip.pauses[0].begin, fixture::kPauseAlbumRun);
  EXPECT_EQ(app.strip.pauses[1].end, 4 * fixture::kPauseAlbumRun);
}

// A change of way swaps the names' default for the CUE sheet's, and back; a template the user
// typed stays. The pieces' form and tags follow their buttons; a way without pauses marks none.
TEST_F(SplitDialogTest, TheWayTheFormAndTheTagsFollowTheirButtons) {
  Send(kMessageInitDialog);
  Choose(kWays, IDC_SPLIT_CUE);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT_NAME), "{n:02} {performer} - {title}.mp3");
  EXPECT_FALSE(app.splitDialog.planned);  // no sheet chosen
  EXPECT_TRUE(app.strip.pauses.empty());
  Choose(kWays, IDC_SPLIT_PARTS);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT_NAME), "{stem}-{n:02}.mp3");
  EXPECT_EQ(Listed(), 2u);
  Type(IDC_SPLIT_NAME, "{n}.mp3");
  Choose(kWays, IDC_SPLIT_CUE);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT_NAME), "{n}.mp3");
  Choose(kWays, IDC_SPLIT_PARTS);
  recording::SetCheckState(IDC_SPLIT_GAPLESS, kUnchecked);
  Click(IDC_SPLIT_GAPLESS);
  EXPECT_EQ(app.splitDialog.request.form, PieceForm::Fresh);
  Choose(kTags, IDC_SPLIT_TAGS_COPY);
  EXPECT_EQ(app.splitDialog.request.tags, PieceTags::Copy);
  EXPECT_EQ(app.splitDialog.pieces.back().name, "2.mp3");
  // The sheet's tags come only with the sheet's tracks.
  Choose(kTags, IDC_SPLIT_TAGS_CUE);
  EXPECT_FALSE(app.splitDialog.planned);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT_PIECES), "Tags from the CUE sheet need a split at a CUE sheet");
}

// "Sheet..." chooses a CUE sheet with the open chooser: the split is then at its tracks, named by
// their titles, and may take its tags.
TEST_F(SplitDialogTest, ASheetChosenSplitsAtItsTracksByTheirTitles) {
  const std::string sheet = dir.File("album.cue");
  std::ofstream(sheet) << "TITLE \"Album\"\nFILE \"album.mp3\" MP3\n"
                          "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                          "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:04:00\n"
                          "  TRACK 03 AUDIO\n    TITLE \"Three\"\n    INDEX 01 00:09:00\n";
  Send(kMessageInitDialog);
  recording::SetChoice(sheet);
  Click(IDC_SPLIT_CUE_FILE);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT_CUE_PATH), sheet);
  EXPECT_EQ(recording::CheckState(IDC_SPLIT_CUE), kChecked);
  EXPECT_EQ(recording::CheckState(IDC_SPLIT_PAUSES), kUnchecked);
  EXPECT_TRUE(app.strip.pauses.empty());
  Choose(kTags, IDC_SPLIT_TAGS_CUE);
  ASSERT_TRUE(app.splitDialog.planned) << recording::ControlText(IDC_SPLIT_PIECES);
  EXPECT_EQ(Listed(), 3u);
  const std::vector<Piece>& pieces = app.splitDialog.pieces;
  EXPECT_EQ(pieces[1].name, "02 Two.mp3");
  EXPECT_EQ(pieces[1].path, dir.File("02 Two.mp3"));
  EXPECT_EQ(app.splitDialog.request.pieces[2].tag.title, "Three");
  EXPECT_NE(recording::ControlText(IDC_SPLIT_PIECES).find("2  0:04.000  0:05.000  02 Two.mp3"),
            std::string::npos)
      << recording::ControlText(IDC_SPLIT_PIECES);
  // A sheet that cannot be read says so, naming it.
  recording::SetChoice(dir.File("missing.cue"));
  Click(IDC_SPLIT_CUE_FILE);
  EXPECT_FALSE(app.splitDialog.planned);
}

// Enter ends the dialog only with a plan that stands, else a box says why; Esc and the close
// box end it and take the pauses' marks off the strip.
TEST_F(SplitDialogTest, EnterTakesAPlanThatStandsEscAndTheCloseBoxNone) {
  Send(kMessageInitDialog);
  Type(IDC_SPLIT_DECIBELS, "loud");
  Click(kCommandOk);
  EXPECT_EQ(recording::MessageBoxes(), std::vector<std::string>{"The level of a pause: a number of dB below 0, as -50"});
  EXPECT_TRUE(SplitEnds().empty());
  Type(IDC_SPLIT_DECIBELS, "-50");
  Click(kCommandOk);
  EXPECT_EQ(SplitEnds(), std::vector<int32_t>{1});
  for (const auto& end : {std::function<void()>([&] { Click(kCommandCancel); }),
                         std::function<void()>([&] { Send(kMessageClose); })}) {
    recording::Clear();
    Send(kMessageInitDialog);
    EXPECT_FALSE(app.strip.pauses.empty());
    end();
    EXPECT_EQ(SplitEnds(), std::vector<int32_t>{0});
    EXPECT_TRUE(app.strip.pauses.empty());
  }
}

// "Split..." waits for a file; its Enter starts the split job with the main window's bar over
// all pieces, one range, and its box says how many pieces were written and where.
TEST_F(SplitDialogTest, SplitFromTheWindowWritesThePiecesOverOneBar) {
  EXPECT_TRUE(recording::IsEnabled(IDC_SPLIT));
  recording::Clear();
  OnSplit([&] {
    Send(kMessageInitDialog);
    Click(kCommandOk);
  });
  ASSERT_TRUE(app.splitRunning);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT), "Stop");
  jobs.WaitForJob();
  EXPECT_EQ(recording::MessageBoxes(), std::vector<std::string>{"Done\n3 pieces written into " + dir.path()});
  EXPECT_EQ(recording::ControlText(IDC_SPLIT), "Split...");
  for (int id : {IDC_SPLIT, IDC_GO, IDC_INPUT_FILE, IDC_EXIT}) EXPECT_TRUE(recording::IsEnabled(id)) << id;
  size_t ranges = 0;
  for (const WindowCall& call : recording::Calls()) ranges += call.kind == WindowCall::Range;
  EXPECT_EQ(ranges, 1u);
  std::vector<int32_t> positions = recording::Positions();
  ASSERT_GE(positions.size(), 2u);
  positions.pop_back();  // the bar's return to its start
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  for (const char* name : {"album-01.mp3", "album-02.mp3", "album-03.mp3"}) {
    EXPECT_FALSE(fixture::ReadBytes(dir.File(name)).empty()) << name;
  }
}

// While the split runs, the window is busy but for its Stop and About; Stop ends it with the
// pieces done so far told.
TEST_F(SplitDialogTest, StopEndsTheSplitAndTheBoxSaysWhatWasWritten) {
  jobs.HoldUntilStopped(JobKind::Split);
  OnSplit([&] {
    Send(kMessageInitDialog);
    Click(kCommandOk);
  });
  ASSERT_TRUE(app.splitRunning);
  for (int id : {IDC_INPUT_FILE, IDC_GO, IDC_OUTPUT_FILE, IDC_BEGIN, IDC_END, IDC_EXIT, IDC_BY_FRAME}) {
    EXPECT_FALSE(recording::IsEnabled(id)) << id;
  }
  EXPECT_TRUE(recording::IsEnabled(IDC_SPLIT));
  EXPECT_TRUE(recording::IsEnabled(IDC_ABOUT));
  recording::Command(IDC_SPLIT);  // "Stop"
  jobs.WaitForJob();
  ASSERT_EQ(recording::MessageBoxes().size(), 1u);
  EXPECT_EQ(recording::MessageBoxes()[0].rfind("Canceled\n", 0), 0u) << recording::MessageBoxes()[0];
  EXPECT_NE(recording::MessageBoxes()[0].find(" written into " + dir.path()), std::string::npos);
  EXPECT_EQ(recording::ControlText(IDC_SPLIT), "Split...");
}

}  // namespace
