// The overview strip of the desktop window on the real widgets: painted after a load, and the
// mouse and the keys on it writing Begin and End.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <string>

#include "res/resource_ids.h"
#include "tests/qt/window_driver.h"
#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;
using fixture::kCbr128;

constexpr uint32_t kFrames = 200;

// Music well below full scale (a bar at full height would paint the top, where the test looks for
// the background), a pause of digital silence from frame 80 to 119, music again.
Bytes Album() {
  const fixture::GranuleFields music{500, 50, 200, 1};  // about -12 dB
  const Bytes loud = fixture::SideInfoFrame(kCbr128, {music, music, music, music});
  const Bytes silent = fixture::Frame(kCbr128);
  Bytes album;
  for (uint32_t i = 0; i < kFrames; ++i) album = album + (i >= 80 && i < 120 ? silent : loud);
  return album;
}

QWidget* Strip(QDialog* window) { return Control(window, IDC_STRIP); }

// Whether the strip's column x is painted in the lower part of its graph, where a bar of the
// music stands and nothing of silence does.
bool BarAt(QWidget* strip, int x) {
  const QImage image = strip->grab().toImage();
  const int graph = strip->height() - strip->fontMetrics().height() - 6;
  const int y = graph * 3 / 4;
  // The background is at the graph's top, above every bar.
  return image.pixelColor(x, y) != image.pixelColor(x, 2);
}

int At(QWidget* strip, double share) { return static_cast<int>(std::lround(strip->width() * share)); }

// The left button pressed at x, the pointer moved to to with it held, and released there.
void Drag(QWidget* strip, int x, int to) {
  const int y = strip->height() / 2;
  QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(x, y));
  // QTest's own moves carry no button.
  QMouseEvent move(QEvent::MouseMove, QPointF(to, y), strip->mapToGlobal(QPointF(to, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(strip, &move);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(to, y));
}

uint32_t FrameText(QDialog* window, int controlId) {
  return static_cast<uint32_t>(std::stoul(TextOf(Control(window, controlId))));
}

class StripWindowTest : public testing::Test {
 public:
  static void SetUpTestSuite() { StartQtForTests(); }

  TempDir dir;
  std::string album = dir.File("album.mp3");

  void SetUp() override { fixture::WriteBytes(album, Album()); }

  void Load(QDialog* window) {
    ChooseWhenAsked("Load MP3 File", album);
    Click(window, IDC_INPUT_FILE);
    ASSERT_TRUE(WaitUntil([&] { return TextOf(Control(window, IDC_INPUT_FILE)) == "Input File"; }));
  }
};

TEST_F(StripWindowTest, ALoadDrawsTheMusicAndLeavesThePauseEmpty) {
  RunMainWindow([&](QDialog* window) {
    QWidget* strip = Strip(window);
    ASSERT_NE(strip, nullptr);
    // Under the controls, across the window.
    EXPECT_GT(strip->y(), Control(window, IDC_PROGRESS)->geometry().bottom());
    EXPECT_GT(strip->width(), window->width() * 9 / 10);
    EXPECT_FALSE(BarAt(strip, At(strip, 0.2)));  // empty before a load
    Load(window);
    EXPECT_TRUE(BarAt(strip, At(strip, 0.2)));
    EXPECT_FALSE(BarAt(strip, At(strip, 0.5)));  // frames 80 to 119
    EXPECT_TRUE(BarAt(strip, At(strip, 0.8)));

    Click(window, IDC_EXIT);
  });
}

// A left click at 30 % and a right click at 60 % write Begin and End within a frame of the
// places clicked; a left drag writes both, the earlier as Begin.
TEST_F(StripWindowTest, TheMouseWritesBeginAndEnd) {
  RunMainWindow([&](QDialog* window) {
    Load(window);
    QWidget* strip = Strip(window);
    const int y = strip->height() / 2;
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(At(strip, 0.3), y));
    QTest::mouseClick(strip, Qt::RightButton, {}, QPoint(At(strip, 0.6), y));
    EXPECT_NEAR(FrameText(window, IDC_BEGIN), 0.3 * kFrames, 1.0);
    EXPECT_NEAR(FrameText(window, IDC_END), 0.6 * kFrames, 1.0);
    EXPECT_EQ(window->focusWidget(), strip);

    // A click that the hand moves by a pixel is no drag: End stays.
    Drag(strip, At(strip, 0.2), At(strip, 0.2) + 1);
    EXPECT_NEAR(FrameText(window, IDC_BEGIN), 0.2 * kFrames, 1.0);
    EXPECT_NEAR(FrameText(window, IDC_END), 0.6 * kFrames, 1.0);

    Drag(strip, At(strip, 0.9), At(strip, 0.1));
    EXPECT_NEAR(FrameText(window, IDC_BEGIN), 0.1 * kFrames, 1.0);
    EXPECT_NEAR(FrameText(window, IDC_END), 0.9 * kFrames, 1.0);
    Click(window, IDC_EXIT);
  });
}

// The arrows move the cursor by a frame, with Shift by a second (38 frames), Home and End to
// the file's ends; B and N set Begin and End there. Tab leaves the strip for "Split...", and
// that for the first control.
TEST_F(StripWindowTest, TheKeysMoveTheCursorAndSetTheRange) {
  RunMainWindow([&](QDialog* window) {
    Load(window);
    Focus(window, IDC_ABOUT);
    PressKey(window, Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), Strip(window));
    const struct {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_End, {}}, {Qt::Key_N, {}}, {Qt::Key_Home, {}}, {Qt::Key_Right, {}},
                {Qt::Key_Right, Qt::ShiftModifier}, {Qt::Key_Left, {}}, {Qt::Key_B, {}}};
    for (const auto& press : keys) QTest::keyClick(Strip(window), press.key, press.modifiers);
    EXPECT_EQ(TextOf(Control(window, IDC_BEGIN)), "38");
    EXPECT_EQ(TextOf(Control(window, IDC_END)), std::to_string(kFrames - 1));
    PressKey(window, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), Control(window, IDC_PLAY));
    PressKey(window, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), Control(window, IDC_SPLIT));
    Click(window, IDC_EXIT);
  });
}

}  // namespace
