// The Split dialog of the desktop window on the real widgets: a made album with two pauses split
// at them on one Enter, the list of pieces following the options, and a failure naming its piece.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <sstream>
#include <string>
#include <vector>

#include "res/resource_ids.h"
#include "tests/qt/window_driver.h"
#include "tests/support/frame_writer.h"
#include "tests/support/pause_album.h"
#include "tests/support/temp_dir.h"
#include "ui/app_record.h"

namespace {

using fixture::Bytes;
using fixture::PauseAlbum;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Listed(QDialog* split) { return Lines(TextOf(Control(split, IDC_SPLIT_PIECES))); }

class SplitWindowTest : public testing::Test {
 public:
  static void SetUpTestSuite() { StartQtForTests(); }

  TempDir dir;
  std::string album = dir.File("album.mp3");

  void SetUp() override { fixture::WriteBytes(album, PauseAlbum()); }

  static bool Idle(QDialog* window) { return TextOf(Control(window, IDC_SPLIT)) == "Split..."; }

  void Load(QDialog* window) {
    ChooseWhenAsked("Load MP3 File", album);
    Click(window, IDC_INPUT_FILE);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(Control(window, IDC_INPUT_FILE)) == "Input File"; }));
  }

  // Opens the Split dialog and hands it to act, which must end it.
  void OnSplit(QDialog* window, std::function<void(QDialog*)> act) {
    WhenShown("Split", std::move(act));
    Click(window, IDC_SPLIT);
  }
};

// The defaults split at the two pauses: three pieces listed, the pauses marked on the strip, and
// Enter writes them beside the album, as gapless pieces, with the main window's bar over them.
TEST_F(SplitWindowTest, EnterSplitsTheAlbumAtItsPausesBesideIt) {
  std::string box;
  RunMainWindow([&](QDialog* window) {
    EXPECT_FALSE(Control(window, IDC_SPLIT)->isEnabled());  // nothing to split yet
    Load(window);
    ASSERT_TRUE(Control(window, IDC_SPLIT)->isEnabled());
    OnSplit(window, [&](QDialog* split) {
      // Each button's text has room: a click beside it would be taken for none.
      for (QWidget* control : Controls(split)) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
          EXPECT_LE(button->sizeHint().width(), button->width()) << TextOf(button);
        }
      }
      EXPECT_EQ(TextOf(Control(split, IDC_SPLIT_FOLDER)), dir.path());
      EXPECT_EQ(TextOf(Control(split, IDC_SPLIT_NAME)), "{stem}-{n:02}.mp3");
      const std::vector<std::string> pieces = Listed(split);
      ASSERT_EQ(pieces.size(), 3u) << TextOf(Control(split, IDC_SPLIT_PIECES));
      EXPECT_EQ(pieces[0].rfind("1  0:00.000  ", 0), 0u) << pieces[0];
      EXPECT_NE(pieces[2].find("album-03.mp3"), std::string::npos) << pieces[2];
      EXPECT_EQ(appRecord.strip.pauses.size(), 2u);
      PressOkWhenShown("Infos", &box);
      PressKey(split, Qt::Key_Return);
    });
    ASSERT_TRUE(WaitUntil([&] { return !box.empty() && Idle(window); }));
    EXPECT_EQ(appRecord.strip.pauses.size(), 2u);  // still marked where the album was split
    Click(window, IDC_EXIT);
  });
  EXPECT_EQ(box, "Done\n3 pieces written into " + dir.path());
  uint64_t bytes = 0;
  for (const char* name : {"album-01.mp3", "album-02.mp3", "album-03.mp3"}) {
    const Bytes piece = fixture::ReadBytes(dir.File(name));
    EXPECT_GT(piece.size(), 100 * 417u) << name;  // each holds at least a run of frames
    bytes += piece.size();
  }
  // Every frame of the album went into one piece, with a header frame and priming in front.
  EXPECT_GE(bytes, PauseAlbum().size());
}

// The list follows each change of the options: another way, another count, a name template,
// and a choice that makes no plan says why instead.
TEST_F(SplitWindowTest, TheListFollowsTheOptions) {
  RunMainWindow([&](QDialog* window) {
    Load(window);
    OnSplit(window, [&](QDialog* split) {
      ASSERT_EQ(Listed(split).size(), 3u);
      const struct {
        int box;          // 0: a click on `choice` alone
        int choice;
        const char* text;
        size_t pieces;    // 0: the list gives a reason
        const char* seen; // in the list
      } steps[] = {
          {IDC_SPLIT_SECONDS, 0, "3", 1, "album-01.mp3"},  // no pause lasts 3 s
          {IDC_SPLIT_SECONDS, 0, "2", 3, "album-03.mp3"},
          {0, IDC_SPLIT_PARTS, "", 2, "album-02.mp3"},
          {IDC_SPLIT_PART_COUNT, 0, "4", 4, "album-04.mp3"},
          {IDC_SPLIT_PART_COUNT, 0, "x", 0, "The number of parts"},
          {0, IDC_SPLIT_EVERY, "", 1, "0:13.061"},  // every 5:00 by default: the whole album
          {IDC_SPLIT_LENGTH, 0, "5", 3, "0:05.000"},
          {IDC_SPLIT_NAME, 0, "part {n}.mp3", 3, "part 3.mp3"},
          {IDC_SPLIT_NAME, 0, "{nope}", 0, "nope"},
          {0, IDC_SPLIT_CUE, "", 0, "No CUE sheet is chosen"},
      };
      for (const auto& step : steps) {
        if (step.box != 0) Type(split, step.box, step.text);
        if (step.choice != 0) Click(split, step.choice);
        const std::string list = TextOf(Control(split, IDC_SPLIT_PIECES));
        SCOPED_TRACE(list);
        EXPECT_EQ(Lines(list).size(), step.pieces == 0 ? 1u : step.pieces);
        EXPECT_NE(list.find(step.seen), std::string::npos) << step.seen;
      }
      // Enter without a plan says why and leaves the dialog open.
      PressOkWhenShown("Infos");
      PressKey(split, Qt::Key_Return);
      EXPECT_TRUE(split->isVisible());
      Click(split, IDC_CANCEL);
    });
    Click(window, IDC_EXIT);
  });
}

// A piece whose name a file took after the plan was made ends the split there: the box names the
// piece and why, the pieces before it are written, and the file is left as it was.
TEST_F(SplitWindowTest, AFailureNamesThePiece) {
  std::string box;
  const std::string taken = dir.File("album-02.mp3");
  RunMainWindow([&](QDialog* window) {
    Load(window);
    OnSplit(window, [&](QDialog* split) {
      ASSERT_EQ(Listed(split).size(), 3u);
      fixture::WriteBytes(taken, Bytes{'k', 'e', 'e', 'p'});
      PressOkWhenShown("Infos", &box);
      PressKey(split, Qt::Key_Return);
    });
    ASSERT_TRUE(WaitUntil([&] { return !box.empty() && Idle(window); }));
    Click(window, IDC_EXIT);
  });
  const std::vector<std::string> lines = Lines(box);
  ASSERT_EQ(lines.size(), 3u) << box;
  EXPECT_EQ(lines[1].rfind("Piece 2 of 3 (album-02.mp3): ", 0), 0u) << box;
  EXPECT_EQ(lines[2], "1 piece written into " + dir.path());
  EXPECT_EQ(fixture::ReadBytes(taken), (Bytes{'k', 'e', 'e', 'p'}));
  EXPECT_FALSE(fixture::ReadBytes(dir.File("album-01.mp3")).empty());
}

}  // namespace
