// The desktop program's main window on the real widgets, driven as a user drives it: the
// template as the window shows it, Tab, Enter, Esc and the close box, loads and cuts through the
// real choosers, stopping either job, and the About box.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>
#include <QStyleOption>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "res/dialog_templates.h"
#include "res/dialog_units.h"
#include "res/resource_ids.h"
#include "tests/qt/window_driver.h"
#include "tests/support/frame_writer.h"
#include "tests/support/held_job.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"
#include "ui/app_record.h"
#include "ui/job_starts.h"

namespace {

using fixture::Bytes;
using fixture::operator+;
using fixture::kCbr128;

// Frames whose bodies differ, so that a cut of the wrong frames shows.
Bytes NumberedFrames(uint32_t first, uint32_t end) {
  Bytes bytes;
  for (uint32_t i = first; i < end; ++i) {
    const Bytes frame = fixture::Frame(kCbr128, static_cast<uint8_t>(i * 7 + 1));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return bytes;
}

std::string Sample(const char* name) { return std::string(TRIMMOX_SAMPLES_DIR) + "/" + name; }

std::string Shown(const QDialog* window, int controlId) { return TextOf(Control(window, controlId)); }

// "Input File" with path chosen in the open chooser; returns once the load has ended.
void Load(QDialog* window, const std::string& path) {
  ChooseWhenAsked("Load MP3 File", path);
  Click(window, IDC_INPUT_FILE);
  EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_INPUT_FILE) == "Input File"; }));
}

// The range typed and the output chosen in the save chooser, in the mode the window is in; the
// "Infos" box that the cut will end with is answered, its text in *result.
void PrepareCut(QDialog* window, const std::string& output, const std::string& begin,
                const std::string& end, std::string* result) {
  Type(window, IDC_BEGIN, begin);
  Type(window, IDC_END, end);
  ChooseWhenAsked("Output File", output);
  Click(window, IDC_OUTPUT_FILE);
  PressOkWhenShown("Infos", result);
}

// The range typed, the mode clicked, the output chosen and "Go !" pressed; returns the text of
// the "Infos" box that the cut ends with.
std::string Cut(QDialog* window, const std::string& output, const std::string& begin,
                const std::string& end, int mode = IDC_BY_FRAME) {
  std::string result;
  PrepareCut(window, output, begin, end, &result);
  Click(window, mode);
  Click(window, IDC_GO);
  EXPECT_TRUE(WaitUntil([&] { return !result.empty() && Shown(window, IDC_GO) == "Go !"; }));
  return result;
}

// Whether the control's whole text can be seen: its text within the part of the widget that
// the style leaves for it.
::testing::AssertionResult TextFits(QWidget* widget) {
  const QFontMetrics metrics(widget->font());
  QSize needed, room = widget->size();
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    needed = label->sizeHint();
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).size();
    needed = metrics.size(Qt::TextShowMnemonic, button->text());
  } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    room = radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).size();
    needed = metrics.size(Qt::TextShowMnemonic, radio->text());
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    needed = QSize(box->minimumSizeHint().width(), metrics.height());
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).size();
    needed = QSize(0, metrics.height());  // a long text scrolls; its line fits
  } else {
    return ::testing::AssertionSuccess();
  }
  if (needed.width() <= room.width() && needed.height() <= room.height()) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << '"' << TextOf(widget) << "\" needs " << needed.width() << "x" << needed.height()
         << " and has " << room.width() << "x" << room.height();
}

class MainWindowTest : public testing::Test {
 public:
  static void SetUpTestSuite() { StartQtForTests(); }

  TempDir dir;
  std::string song = dir.File("song.mp3");  // 100 frames, 2 seconds

  void SetUp() override { fixture::WriteBytes(song, NumberedFrames(0, 100)); }

  // "Input File" on held.mp3, for a load that a HeldJob keeps running until the test stops it.
  void StartHeldLoad(QDialog* window) {
    const std::string path = dir.File("held.mp3");
    fixture::WriteBytes(path, NumberedFrames(0, 100));
    ChooseWhenAsked("Load MP3 File", path);
    Click(window, IDC_INPUT_FILE);
  }
};

TEST_F(MainWindowTest, TheTemplateControlByControl) {
  RunMainWindow([](QDialog* window) {
    EXPECT_EQ(window->windowTitle(), "Trimmox");
    const std::vector<QWidget*> controls = Controls(window);
    ASSERT_EQ(controls.size(), kMainDialogWithStrip.controls.size());
    // A vertical unit is an eighth of the font's height; a horizontal one at least a quarter of
    // its average letter.
    const QFontMetrics metrics(window->font());
    const DialogBaseUnits fontUnits = BaseUnitsOfFont(
        metrics.horizontalAdvance(QString::fromLatin1(kBaseUnitLetters.data())), metrics.height());
    const PixelRect least = DialogUnitsToPixels(0, 0, kMainDialogWithStrip.width,
                                                kMainDialogWithStrip.height, fontUnits);
    EXPECT_EQ(window->height(), least.height);
    EXPECT_GE(window->width(), least.width);
    const double xScale = window->width() / double(kMainDialogWithStrip.width);
    const double yScale = window->height() / double(kMainDialogWithStrip.height);

    for (size_t i = 0; i < controls.size(); ++i) {
      const ControlTemplate& control = kMainDialogWithStrip.controls[i];
      QWidget* widget = controls[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + " \"" + control.text + "\"");
      EXPECT_EQ(widget->property("controlId").toInt(), control.id);
      switch (control.controlClass) {
        case ControlClass::Static:
          ASSERT_TRUE(qobject_cast<QLabel*>(widget));
          EXPECT_EQ(TextOf(widget), control.text);
          EXPECT_EQ(static_cast<QLabel*>(widget)->alignment() & Qt::AlignHorizontal_Mask,
                    style::StaticType(control.style) == style::kStaticCenter ? Qt::AlignHCenter
                                                                              : Qt::AlignLeft);
          break;
        case ControlClass::Button: {
          const uint32_t type = style::ButtonType(control.style);
          if (type == style::kGroupBox) {
            ASSERT_TRUE(qobject_cast<QGroupBox*>(widget));
          } else if (type == style::kAutoRadioButton) {
            ASSERT_TRUE(qobject_cast<QRadioButton*>(widget));
          } else {
            ASSERT_TRUE(qobject_cast<QPushButton*>(widget));
          }
          EXPECT_EQ(TextOf(widget), control.text);
          break;
        }
        case ControlClass::Edit:
          ASSERT_TRUE(qobject_cast<QLineEdit*>(widget));
          EXPECT_EQ(TextOf(widget), "");
          EXPECT_EQ(static_cast<QLineEdit*>(widget)->isReadOnly(),
                    style::HasStyle(control.style, style::kEditReadOnly));
          break;
        case ControlClass::Picture:
          EXPECT_EQ(widget->focusPolicy(), Qt::StrongFocus);  // a tab stop
          break;
        case ControlClass::Progress: {
          auto* bar = qobject_cast<QProgressBar*>(widget);
          ASSERT_TRUE(bar);
          EXPECT_FALSE(bar->isTextVisible());
          EXPECT_EQ(bar->value(), bar->minimum());  // at its start
          break;
        }
      }
      EXPECT_NEAR(widget->x(), control.x * xScale, 1.0);
      EXPECT_NEAR(widget->y(), control.y * yScale, 1.0);
      EXPECT_NEAR(widget->height(), control.height * yScale, 1.0);
      // A static may be wider than its template says when its text needs it; none is narrower.
      EXPECT_GE(widget->width(), std::lround(control.width * xScale) - 1);
      if (!qobject_cast<QLabel*>(widget)) {
        EXPECT_NEAR(widget->width(), control.width * xScale, 1.0);
      }
      EXPECT_TRUE(widget->isVisible());
      // "Split..." waits for a file to split.
      EXPECT_EQ(widget->isEnabled(), control.id != IDC_SPLIT);
    }

    // One exclusive group, whose checked button alone Tab stops at; Frame is checked.
    auto* byFrame = ControlAs<QRadioButton>(window, IDC_BY_FRAME);
    auto* byTime = ControlAs<QRadioButton>(window, IDC_BY_TIME);
    ASSERT_NE(byFrame->group(), nullptr);
    EXPECT_EQ(byFrame->group(), byTime->group());
    EXPECT_TRUE(byFrame->group()->exclusive());
    EXPECT_TRUE(byFrame->isChecked());
    EXPECT_TRUE(byFrame->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(byTime->focusPolicy() & Qt::TabFocus);
    Click(window, IDC_BY_TIME);
    EXPECT_TRUE(byTime->isChecked());
    EXPECT_FALSE(byFrame->isChecked());
    EXPECT_TRUE(byTime->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(byFrame->focusPolicy() & Qt::TabFocus);

    // No default button while no button has the focus.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      EXPECT_FALSE(button->isDefault() || button->autoDefault()) << TextOf(button);
    }
    Click(window, IDC_EXIT);
  });
}

// Also run with QT_SCALE_FACTOR=2.
TEST_F(MainWindowTest, EveryTextFitsItsControl) {
  RunMainWindow([&](QDialog* window) {
    Load(window, Sample("vbr_v4_44k.mp3"));  // "57 (VBR)", "44100 - \tJoint Stereo"
    // What the window shows of a file of 100 hours and of the most frames a count holds.
    SetControlText(GetDialogItem(appRecord.dialogWindow, IDC_DURATION_HMS), "100:00:00");
    SetControlText(GetDialogItem(appRecord.dialogWindow, IDC_FRAMES), "4294967295");
    for (QWidget* control : Controls(window)) {
      if (control->isVisible()) {
        EXPECT_TRUE(TextFits(control));
      }
    }
    WhenShown("About", [](QDialog* about) {
      for (QWidget* control : Controls(about)) EXPECT_TRUE(TextFits(control));
      Click(about, IDC_OK);
    });
    Click(window, IDC_ABOUT);
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, TabWalksTheTabStopsFromTheFirst) {
  RunMainWindow([](QDialog* window) {
    const int order[] = {IDC_INPUT_PATH, IDC_INPUT_FILE, IDC_OUTPUT_PATH, IDC_OUTPUT_FILE,
                         IDC_BY_FRAME,   IDC_BEGIN,      IDC_END,         IDC_GO,
                         IDC_EXIT,       IDC_ABOUT,      IDC_STRIP,       IDC_PLAY,
                         IDC_INPUT_PATH};
    for (int controlId : order) {
      EXPECT_EQ(window->focusWidget(), Control(window, controlId)) << controlId;
      PressKey(window, Qt::Key_Tab);
    }
    Click(window, IDC_EXIT);
  });
}

// As in the Windows program: Tab comes to the checked button of Frame and Time, and an arrow key
// moves to the other and checks it, so that a cut by time needs no mouse.
TEST_F(MainWindowTest, TabReachesTheModeAndTheArrowsChooseIt) {
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    Focus(window, IDC_OUTPUT_FILE);
    PressKey(window, Qt::Key_Tab);
    ASSERT_EQ(window->focusWidget(), Control(window, IDC_BY_FRAME));
    const std::pair<Qt::Key, int> moves[] = {
        {Qt::Key_Down, IDC_BY_TIME}, {Qt::Key_Up, IDC_BY_FRAME},
        {Qt::Key_Right, IDC_BY_TIME}, {Qt::Key_Left, IDC_BY_FRAME}, {Qt::Key_Down, IDC_BY_TIME}};
    for (const auto& [key, chosen] : moves) {
      PressKey(window, key);
      EXPECT_EQ(window->focusWidget(), Control(window, chosen)) << key;
      EXPECT_TRUE(ControlAs<QRadioButton>(window, chosen)->isChecked()) << key;
    }
    // Time is checked now: Tab goes on to Begin, and back to Time.
    PressKey(window, Qt::Key_Tab);
    EXPECT_EQ(window->focusWidget(), Control(window, IDC_BEGIN));
    PressKey(window, Qt::Key_Backtab);
    EXPECT_EQ(window->focusWidget(), Control(window, IDC_BY_TIME));

    // 0 to 1 second of frames of 26.12 ms: the cut reads the range as times, 1 s being the start
    // of frame 38 (38.28 frames), not the half of a file that the whole seconds call "2 sec".
    std::string result;
    PrepareCut(window, dir.File("second.mp3"), "0", "1", &result);
    Click(window, IDC_GO);
    EXPECT_TRUE(WaitUntil([&] { return result == "Done"; }));
    EXPECT_EQ(fixture::ReadBytes(dir.File("second.mp3")), NumberedFrames(0, 38));
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, OpensCentredOnTheScreen) {
  RunMainWindow([](QDialog* window) {
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Up to the frame, which the platform may add only once the window is placed.
    const QMargins margins = window->windowHandle()->frameMargins();
    const int slack = std::max(margins.left() + margins.right(), margins.top() + margins.bottom()) / 2 + 1;
    EXPECT_NEAR(frame.center().x(), area.center().x(), slack);
    EXPECT_NEAR(frame.center().y(), area.center().y(), slack);
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, EveryCloseEndsWithOne) {
  const std::pair<const char*, std::function<void(QDialog*)>> closes[] = {
      {"Exit", [](QDialog* window) { Click(window, IDC_EXIT); }},
      {"Esc", [](QDialog* window) { PressKey(window, Qt::Key_Escape); }},
      {"close box", [](QDialog* window) { CloseBox(window); }},
  };
  for (const auto& [name, close] : closes) {
    EXPECT_EQ(RunMainWindow(close), 1) << name;
    EXPECT_EQ(ShownDialog("Trimmox"), nullptr) << name;
  }
}

// As the dialog manager gives it: the push button that has the focus is the default button, and
// Enter presses it; with the focus anywhere else Enter does nothing, whichever button had it last.
TEST_F(MainWindowTest, EnterPressesTheButtonThatHasTheFocusAndNothingElse) {
  RunMainWindow([&](QDialog* window) {
    const size_t boxes = MessageBoxesShown().size();
    for (Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
      SCOPED_TRACE(enter);
      Focus(window, IDC_ABOUT);
      EXPECT_TRUE(ControlAs<QPushButton>(window, IDC_ABOUT)->isDefault());
      bool about = false;
      WhenShown("About", [&](QDialog* box) {
        about = true;
        Click(box, IDC_OK);
      });
      PressKey(window, enter);
      EXPECT_TRUE(about);

      bool chooser = false;
      WhenChooserShown("Load MP3 File", [&](QFileDialog* open) {
        chooser = true;
        open->reject();
      });
      Focus(window, IDC_INPUT_FILE);
      PressKey(window, enter);
      EXPECT_TRUE(chooser);

      for (int focus : {IDC_INPUT_PATH, IDC_BEGIN, IDC_END, IDC_BY_FRAME}) {
        Focus(window, focus);
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
          EXPECT_FALSE(button->isDefault()) << TextOf(button) << " with the focus on " << focus;
        }
        PressKey(window, enter);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), window) << focus;
      }
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(MessageBoxesShown().size(), boxes);
    EXPECT_EQ(Shown(window, IDC_GO), "Go !");
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, LoadsShowTheStreamAsTheWindowShowsIt) {
  const std::string minute = dir.File("minute.mp3");
  fixture::WriteBytes(minute, fixture::Frames(kCbr128, 2260));  // 59.03 seconds
  const std::string vbri = dir.File("vbri.mp3");
  fixture::WriteBytes(vbri, fixture::VbriFrame(kCbr128, 10, 4170) + fixture::Frames(kCbr128, 10));
  struct Row {
    std::string path;
    std::vector<std::pair<int, const char*>> shown;
  };
  const Row rows[] = {
      {Sample("cbr128_44k_js.mp3"),
       {{IDC_MPEG_VERSION, "1.0"}, {IDC_LAYER, "3"}, {IDC_DURATION_HMS, "00:00:06"},
        {IDC_DURATION_SEC, "6 sec"}, {IDC_FRAMES, "232"}, {IDC_BAD_FRAMES, "0"},
        {IDC_BITRATE, "128"}, {IDC_SAMPLERATE, "44100 - \tJoint Stereo"}, {IDC_ID3V1, "No"},
        {IDC_ID3V2, "No"}, {IDC_WAVE, "No"}, {IDC_VBR_TAG, "Info"}}},
      {Sample("vbr_v4_44k.mp3"), {{IDC_BITRATE, "57 (VBR)"}, {IDC_VBR_TAG, "Xing"}}},
      {vbri, {{IDC_FRAMES, "11"}, {IDC_VBR_TAG, "VBRI"}}},
      {Sample("layer2_48k_192k.mp2"), {{IDC_LAYER, "2"}, {IDC_VBR_TAG, "No"}}},
      {Sample("mpeg25_8k_24k.mp3"),
       {{IDC_MPEG_VERSION, "2.5"}, {IDC_FRAMES, "87"}, {IDC_SAMPLERATE, "8000 - \tJoint Stereo"}}},
      {Sample("mpeg2_22k_32k_mono.mp3"), {{IDC_MPEG_VERSION, "2.0"}, {IDC_SAMPLERATE, "22050 - Mono"}}},
      {Sample("tagged_v2_v1.mp3"), {{IDC_ID3V1, "Yes"}, {IDC_ID3V2, "Yes"}, {IDC_WAVE, "No"}}},
      {Sample("wave_wrapped.wav"), {{IDC_WAVE, "Yes"}, {IDC_FRAMES, "231"}}},
      {minute,
       {{IDC_DURATION_HMS, "00:00:59"}, {IDC_DURATION_SEC, "59 sec"}, {IDC_FRAMES, "2260"},
        {IDC_VBR_TAG, "No"}}},
  };
  RunMainWindow([&](QDialog* window) {
    const size_t boxes = MessageBoxesShown().size();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.path);
      Load(window, row.path);
      EXPECT_EQ(Shown(window, IDC_INPUT_PATH), row.path);
      for (const auto& [controlId, text] : row.shown) EXPECT_EQ(Shown(window, controlId), text);
      EXPECT_EQ(Shown(window, IDC_PERCENT), "");
      EXPECT_EQ(ControlAs<QProgressBar>(window, IDC_PROGRESS)->value(), 0);
    }
    EXPECT_EQ(MessageBoxesShown().size(), boxes);  // a successful load shows no box
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, CancellingTheOpenChooserEmptiesThePathAndKeepsTheStatics) {
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    CancelWhenAsked("Load MP3 File");
    Click(window, IDC_INPUT_FILE);
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), "");
    EXPECT_EQ(Shown(window, IDC_FRAMES), "100");
    EXPECT_EQ(Shown(window, IDC_INPUT_FILE), "Input File");
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, PathsBeyondAsciiAndBeyondTheBuffer) {
  const std::string named = dir.File("Lied für Åsa.mp3");
  fixture::WriteBytes(named, NumberedFrames(0, 10));
  // A path of more than 255 bytes: the chooser hands it back as too long, and nothing is cut.
  std::string deep = dir.path();
  while (deep.size() < 300) {
    deep += "/" + std::string(40, 'd');
    mkdir(deep.c_str(), 0700);
  }
  const std::string tooLong = deep + "/song.mp3";
  fixture::WriteBytes(tooLong, NumberedFrames(0, 10));
  RunMainWindow([&](QDialog* window) {
    Load(window, named);
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), named);
    EXPECT_EQ(Shown(window, IDC_FRAMES), "10");

    std::string box;
    PressOkWhenShown("Infos", &box);
    ChooseWhenAsked("Load MP3 File", tooLong);
    Click(window, IDC_INPUT_FILE);
    EXPECT_EQ(box, "The path is too long: a path may have at most 255 bytes.");
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), "");
    EXPECT_EQ(Shown(window, IDC_INPUT_FILE), "Input File");  // no load started
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, ACutByFramesAndByTimes) {
  const std::string minute = dir.File("minute.mp3");
  fixture::WriteBytes(minute, NumberedFrames(0, 2260));
  RunMainWindow([&](QDialog* window) {
    Load(window, minute);
    const std::string byFrames = dir.File("frames.mp3");
    EXPECT_EQ(Cut(window, byFrames, "100", "250"), "Done");
    EXPECT_EQ(Shown(window, IDC_OUTPUT_PATH), byFrames);
    EXPECT_EQ(fixture::ReadBytes(byFrames), NumberedFrames(100, 250));

    // 10 to 20 seconds of 2260 frames in 59 seconds: frames 383 to 766.
    const std::string byTimes = dir.File("times.mp3");
    EXPECT_EQ(Cut(window, byTimes, "0:10", "20", IDC_BY_TIME), "Done");
    EXPECT_EQ(fixture::ReadBytes(byTimes), NumberedFrames(2260 * 10 / 59, 2260 * 20 / 59));

    // After each job the percentage is empty and the bar at its start.
    EXPECT_EQ(Shown(window, IDC_PERCENT), "");
    EXPECT_EQ(ControlAs<QProgressBar>(window, IDC_PROGRESS)->value(), 0);
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, TheSaveChooserAsksBeforeReplacingAFile) {
  const std::string existing = dir.File("existing.mp3");
  fixture::WriteBytes(existing, {1, 2, 3});
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    std::string declined, confirmed;
    WhenChooserShown("Output File", [&](QFileDialog* chooser) {
      AnswerWhenShown("Output File", QMessageBox::No, &declined);
      AcceptChooser(chooser, existing);
      EXPECT_TRUE(chooser->isVisible());  // "No": the chooser stays open
      AnswerWhenShown("Output File", QMessageBox::Yes, &confirmed);
      AcceptChooser(chooser, existing);
    });
    Click(window, IDC_OUTPUT_FILE);
    EXPECT_NE(declined.find("already exists"), std::string::npos) << declined;
    EXPECT_EQ(confirmed, declined);
    EXPECT_EQ(Shown(window, IDC_OUTPUT_PATH), existing);

    std::string result;
    PressOkWhenShown("Infos", &result);
    Type(window, IDC_BEGIN, "0");
    Type(window, IDC_END, "10");
    Click(window, IDC_GO);
    EXPECT_TRUE(WaitUntil([&] { return result == "Done"; }));
    EXPECT_EQ(fixture::ReadBytes(existing), NumberedFrames(0, 10));
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, ANameWithoutExtensionGetsMp3) {
  RunMainWindow([&](QDialog* window) {
    ChooseWhenAsked("Output File", dir.File("part"));
    Click(window, IDC_OUTPUT_FILE);
    EXPECT_EQ(Shown(window, IDC_OUTPUT_PATH), dir.File("part.mp3"));
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, StopEndsEitherJob) {
  RunMainWindow([&](QDialog* window) {
    std::string loadResult;
    {
      HeldJob held(loadControl);
      PressOkWhenShown("Infos", &loadResult);
      StartHeldLoad(window);
      EXPECT_EQ(Shown(window, IDC_INPUT_FILE), "Stop");
      EXPECT_FALSE(Control(window, IDC_GO)->isEnabled());
      EXPECT_TRUE(WaitUntil([&] { return held.Reached(); }));
      Click(window, IDC_INPUT_FILE);  // "Stop"
      EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_INPUT_FILE) == "Input File"; }));
    }
    EXPECT_EQ(loadResult, "Canceled");
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), "");

    Load(window, song);
    std::string cutResult;
    PrepareCut(window, dir.File("out.mp3"), "0", "100", &cutResult);
    HeldJob held(cutControl);
    Click(window, IDC_GO);
    EXPECT_EQ(Shown(window, IDC_GO), "Stop");
    EXPECT_FALSE(Control(window, IDC_INPUT_FILE)->isEnabled());
    EXPECT_TRUE(WaitUntil([&] { return held.Reached(); }));
    Click(window, IDC_GO);  // "Stop"
    EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_GO) == "Go !"; }));
    EXPECT_EQ(cutResult, "Canceled");
    EXPECT_TRUE(Control(window, IDC_INPUT_FILE)->isEnabled());
    Click(window, IDC_EXIT);
  });
}

// Stop during a cut into a file that exists leaves that file as it was: the same file, with its
// bytes, its mode and its time, and nothing beside it.
TEST_F(MainWindowTest, StopNeverCostsAnExistingOutput) {
  const std::string existing = dir.File("existing.mp3");
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    std::string result;
    PrepareCut(window, existing, "0", "100", &result);
    fixture::WriteBytes(existing, {1, 2, 3});  // there once the cut starts
    ASSERT_EQ(chmod(existing.c_str(), 0640), 0);
    struct stat before {};
    ASSERT_EQ(stat(existing.c_str(), &before), 0);
    HeldJob held(cutControl);
    Click(window, IDC_GO);
    EXPECT_TRUE(WaitUntil([&] { return held.Reached(); }));
    Click(window, IDC_GO);  // "Stop"
    EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_GO) == "Go !"; }));
    EXPECT_EQ(result, "Canceled");
    EXPECT_EQ(fixture::ReadBytes(existing), (Bytes{1, 2, 3}));
    struct stat after {};
    ASSERT_EQ(stat(existing.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);  // the song and the output
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, EscDuringAJobEndsTheWindowOnceTheJobStopped) {
  const size_t boxes = MessageBoxesShown().size();
  HeldJob held(loadControl);
  const intptr_t result = RunMainWindow([&](QDialog* window) {
    StartHeldLoad(window);
    ASSERT_EQ(Shown(window, IDC_INPUT_FILE), "Stop");
    EXPECT_TRUE(WaitUntil([&] { return held.Reached(); }));
    PressKey(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
  });
  EXPECT_EQ(result, 1);
  QApplication::processEvents();
  EXPECT_EQ(MessageBoxesShown().size(), boxes);  // the job's "Canceled" is never shown
}

// The dialog units that the dialog of this template is laid out in, read from its size.
DialogBaseUnits UnitsOf(const QDialog* dialog, const DialogTemplate& layout) {
  for (int x = 1; x < 64; ++x) {
    for (int y = 1; y < 128; ++y) {
      const PixelRect size = DialogUnitsToPixels(0, 0, layout.width, layout.height, {x, y});
      if (size.width == dialog->width() && size.height == dialog->height()) return {x, y};
    }
  }
  return {0, 0};
}

TEST_F(MainWindowTest, TheAboutBox) {
  RunMainWindow([&](QDialog* window) {
    WhenShown("About", [window](QDialog* about) {
      // In the main window's dialog units, which its labels may have widened.
      const DialogBaseUnits units = UnitsOf(window, kMainDialogWithStrip);
      const DialogBaseUnits aboutUnits = UnitsOf(about, kAboutDialog);
      EXPECT_EQ(aboutUnits.x, units.x);
      EXPECT_EQ(aboutUnits.y, units.y);
      const std::vector<QWidget*> controls = Controls(about);
      ASSERT_EQ(controls.size(), kAboutDialog.controls.size());
      auto* ok = qobject_cast<QPushButton*>(controls[0]);
      ASSERT_NE(ok, nullptr);
      EXPECT_EQ(TextOf(ok), "OK");
      EXPECT_TRUE(ok->isDefault());
      EXPECT_EQ(about->focusWidget(), ok);
      EXPECT_EQ(TextOf(controls[1]), "Trimmox Version 0.12");
      EXPECT_FALSE(TextOf(controls[2]).empty());  // the credits
      auto* icon = qobject_cast<QLabel*>(Control(about, IDC_ABOUT_ICON));
      ASSERT_NE(icon, nullptr);
      EXPECT_FALSE(icon->pixmap().isNull());
      EXPECT_EQ(icon->size(), QSize(32, 32));
      PressKey(about, Qt::Key_Escape);  // does nothing
      EXPECT_TRUE(about->isVisible());
      Click(about, IDC_OK);
    });
    Click(window, IDC_ABOUT);
    EXPECT_EQ(ShownDialog("About"), nullptr);

    WhenShown("About", [](QDialog* about) { PressKey(about, Qt::Key_Return); });
    Click(window, IDC_ABOUT);
    EXPECT_EQ(ShownDialog("About"), nullptr);
    EXPECT_TRUE(window->isVisible());
    Click(window, IDC_EXIT);
  });
}

// A click on the window's About button as the window system delivers it, which a window that a
// modal dialog blocks never receives. A second About box that it opens is closed again.
bool ASecondAboutBoxOpens(QDialog* window) {
  QWidget* first = QApplication::activeModalWidget();
  bool opened = false;
  QTimer closer;
  closer.setSingleShot(true);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* top = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (top == nullptr || top == first || top->windowTitle() != QLatin1String("About")) return;
    opened = true;
    Click(top, IDC_OK);
  });
  closer.start(200);
  QWidget* button = Control(window, IDC_ABOUT);
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    button->mapTo(window, button->rect().center()));
  return opened;
}

TEST_F(MainWindowTest, AJobEndsAndShowsItsBoxWhileTheAboutBoxIsOpen) {
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    Type(window, IDC_BEGIN, "0");
    Type(window, IDC_END, "100");
    ChooseWhenAsked("Output File", dir.File("out.mp3"));
    Click(window, IDC_OUTPUT_FILE);
    std::string result;
    bool overTheAboutBox = false;
    WhenMessageBoxShown("Infos", [&](QMessageBox* box) {
      result = box->text().toStdString();
      overTheAboutBox = ShownDialog("About") != nullptr;
      box->button(QMessageBox::Ok)->click();
      // Once the box has closed, the About box still holds the main window.
      WhenShown("About", [window](QDialog* about) {
        EXPECT_FALSE(ASecondAboutBoxOpens(window));
        Click(about, IDC_OK);
      });
    });
    Click(window, IDC_GO);
    // The window handles the cut's end only in a loop, the first of which is the About box's.
    Click(window, IDC_ABOUT);
    EXPECT_EQ(result, "Done");
    EXPECT_TRUE(overTheAboutBox);
    EXPECT_EQ(Shown(window, IDC_GO), "Go !");
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, TheAboutBoxsCloseBoxLeavesTheMainWindowAsItWas) {
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    WhenShown("About", [](QDialog* about) { CloseBox(about); });
    Click(window, IDC_ABOUT);
    EXPECT_EQ(ShownDialog("About"), nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), song);
    EXPECT_EQ(Shown(window, IDC_FRAMES), "100");
    // Both jobs still start.
    EXPECT_EQ(Cut(window, dir.File("out.mp3"), "10", "20"), "Done");
    EXPECT_EQ(fixture::ReadBytes(dir.File("out.mp3")), NumberedFrames(10, 20));
    Load(window, Sample("cbr128_44k_js.mp3"));
    EXPECT_EQ(Shown(window, IDC_FRAMES), "232");
    Click(window, IDC_EXIT);
  });
}

TEST_F(MainWindowTest, TheFileTheProgramIsStartedWithIsLoadedAsItShows) {
  RunMainWindow(
      [&](QDialog* window) {
        EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_FRAMES) == "100"; }));
        EXPECT_EQ(Shown(window, IDC_INPUT_PATH), song);
        EXPECT_EQ(Shown(window, IDC_INPUT_FILE), "Input File");
        EXPECT_EQ(Cut(window, dir.File("out.mp3"), "10", "20"), "Done");
        EXPECT_EQ(fixture::ReadBytes(dir.File("out.mp3")), NumberedFrames(10, 20));
        Click(window, IDC_EXIT);
      },
      song.c_str());
}

// A failure's box keeps the result text as its first line and says why on the second, over the
// window that is on the screen; the path box is emptied once it is closed.
TEST_F(MainWindowTest, AFailedLoadSaysWhy) {
  const std::string missing = dir.File("missing.mp3");
  std::string box;
  bool overTheWindow = false;
  WhenMessageBoxShown("Infos", [&](QMessageBox* shown) {
    box = shown->text().toStdString();
    overTheWindow = ShownDialog("Trimmox") != nullptr && shown->parentWidget() != nullptr;
    shown->button(QMessageBox::Ok)->click();
  });
  RunMainWindow(
      [&](QDialog* window) {
        EXPECT_TRUE(WaitUntil([&] { return !box.empty(); }));
        EXPECT_EQ(Shown(window, IDC_INPUT_PATH), "");
        Click(window, IDC_EXIT);
      },
      missing.c_str());
  EXPECT_EQ(box, "Can't open file\nNo such file or directory");
  EXPECT_TRUE(overTheWindow);
}

TEST_F(MainWindowTest, AFileDroppedOnTheWindowIsLoaded) {
  const std::string other = dir.File("other.mp3");
  fixture::WriteBytes(other, NumberedFrames(0, 30));
  RunMainWindow([&](QDialog* window) {
    // Dropped on the Begin box, whose text it does not become; of several files, the first.
    EXPECT_TRUE(DropOn(Control(window, IDC_BEGIN), FilesDrag({other, song})));
    EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_FRAMES) == "30"; }));
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), other);
    EXPECT_EQ(Shown(window, IDC_BEGIN), "");

    // A drag that holds no file is refused.
    auto* text = new QMimeData;
    text->setText(QString::fromStdString(song));
    EXPECT_FALSE(DropOn(Control(window, IDC_FRAMES), text));

    // While a job runs the window refuses a drag of files, as "Input File" then starts nothing.
    std::string stopped;
    {
      HeldJob held(loadControl);
      PressOkWhenShown("Infos", &stopped);
      StartHeldLoad(window);
      ASSERT_EQ(Shown(window, IDC_INPUT_FILE), "Stop");
      EXPECT_TRUE(WaitUntil([&] { return held.Reached(); }));
      EXPECT_FALSE(DropOn(Control(window, IDC_BEGIN), FilesDrag({song})));
      QApplication::processEvents();
      EXPECT_EQ(Shown(window, IDC_INPUT_PATH), dir.File("held.mp3"));
      Click(window, IDC_INPUT_FILE);  // "Stop"
      EXPECT_TRUE(WaitUntil([&] { return stopped == "Canceled"; }));
    }
    EXPECT_EQ(Shown(window, IDC_FRAMES), "30");

    EXPECT_TRUE(DropOn(Control(window, IDC_OUTPUT_PATH), FilesDrag({song})));
    EXPECT_TRUE(WaitUntil([&] { return Shown(window, IDC_FRAMES) == "100"; }));
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), song);
    Click(window, IDC_EXIT);
  });
}

// Another copy of the program holds the names of the locks: this one says so as it shows, and at
// each load it is asked for, which shows no file; it loads once that copy has ended.
TEST_F(MainWindowTest, ASecondCopySaysWhyAtEachTryAndLoadsOnceTheFirstHasEnded) {
  HelperProcess first(NAMED_LOCK_HELPER, TestLockDirectory());
  HelperProcess firstLoad(NAMED_LOCK_HELPER, TestLockDirectory());
  ASSERT_EQ(first.Ask("create TrimmoxProcess"), "ok");
  ASSERT_EQ(firstLoad.Ask("create TrimmoxLoad"), "ok");
  const size_t boxes = MessageBoxesShown().size();
  std::string box;
  PressOkWhenShown("Infos", &box);
  RunMainWindow([&](QDialog* window) {
    EXPECT_TRUE(WaitUntil([&] { return !box.empty(); }));
    EXPECT_EQ(box,
              "Another Trimmox is running: this window cannot load or cut a file until that one "
              "is closed.");
    std::string again;
    PressOkWhenShown("Infos", &again);
    ChooseWhenAsked("Load MP3 File", song);
    Click(window, IDC_INPUT_FILE);
    EXPECT_EQ(Shown(window, IDC_INPUT_FILE), "Input File");  // no load
    EXPECT_EQ(again, box);
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), "");
    again.clear();
    PressOkWhenShown("Infos", &again);
    EXPECT_TRUE(DropOn(Control(window, IDC_FRAMES), FilesDrag({song})));
    EXPECT_TRUE(WaitUntil([&] { return !again.empty(); }));
    EXPECT_EQ(again, box);
    EXPECT_EQ(Shown(window, IDC_INPUT_PATH), "");
    EXPECT_EQ(MessageBoxesShown().size(), boxes + 3);

    EXPECT_EQ(first.Ask("close"), "ok");
    EXPECT_EQ(firstLoad.Ask("close"), "ok");
    Load(window, song);
    EXPECT_EQ(Shown(window, IDC_FRAMES), "100");
    Click(window, IDC_EXIT);
  });
}

// The title bar shows "Infos" whole: the box is at least as wide as the caption in the title's
// font and the title bar's buttons beside it.
TEST_F(MainWindowTest, TheInfosBoxHasRoomForItsCaption) {
  RunMainWindow([&](QDialog* window) {
    Load(window, song);
    int width = 0, needed = 0;
    WhenMessageBoxShown("Infos", [&](QMessageBox* box) {
      width = box->frameGeometry().width();
      const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
      needed = title.horizontalAdvance(box->windowTitle()) +
               4 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight);
      box->button(QMessageBox::Ok)->click();
    });
    Type(window, IDC_END, "10");
    ChooseWhenAsked("Output File", dir.File("out.mp3"));
    Click(window, IDC_OUTPUT_FILE);
    Click(window, IDC_GO);
    EXPECT_TRUE(WaitUntil([&] { return width > 0; }));
    EXPECT_GE(width, needed);
    Click(window, IDC_EXIT);
  });
}

// Also run with QT_SCALE_FACTOR=2 on a screen of 1280 x 800.
TEST_F(MainWindowTest, TheChoosersFitTheScreen) {
  RunMainWindow([&](QDialog* window) {
    for (const auto& [title, button] : {std::pair{"Load MP3 File", IDC_INPUT_FILE},
                                        std::pair{"Output File", IDC_OUTPUT_FILE}}) {
      QRect chooser, screen;
      WhenChooserShown(title, [&](QFileDialog* shown) {
        chooser = shown->frameGeometry();
        screen = shown->screen()->availableGeometry();
        shown->reject();
      });
      Click(window, button);
      EXPECT_TRUE(screen.contains(chooser)) << title << ": " << chooser.width() << "x"
                                            << chooser.height() << " on " << screen.width() << "x"
                                            << screen.height();
    }
    Click(window, IDC_EXIT);
  });
}

// The chooser's detail columns show their headers and the folder's names, sizes, kinds and dates
// whole.
TEST_F(MainWindowTest, TheChoosersColumnsShowTheirTextsWhole) {
  fixture::WriteBytes(dir.File("A recording of a concert in the hall.mp3"), NumberedFrames(0, 10));
  RunMainWindow([&](QDialog* window) {
    std::vector<std::string> clipped;
    WhenChooserShown("Load MP3 File", [&](QFileDialog* shown) {
      shown->setDirectory(QString::fromStdString(dir.path()));
      shown->setViewMode(QFileDialog::Detail);
      auto* view = shown->findChild<QTreeView*>("treeView");
      ASSERT_NE(view, nullptr);
      // The folder's entries and their details come in as the system gives them.
      const auto clippedColumns = [&] {
        clipped.clear();
        const QAbstractItemModel* model = view->model();
        const int rows = model->rowCount(view->rootIndex());
        if (rows < 2) clipped.push_back("not loaded");
        for (int column = 0; column < view->header()->count(); ++column) {
          if (view->header()->isSectionHidden(column)) continue;
          int needed = view->header()->sectionSizeHint(column);
          for (int row = 0; row < rows; ++row) {
            needed = std::max(needed,
                              view->sizeHintForIndex(model->index(row, column, view->rootIndex())).width());
          }
          if (view->columnWidth(column) >= needed) continue;
          clipped.push_back(model->headerData(column, Qt::Horizontal).toString().toStdString() + ": " +
                            std::to_string(view->columnWidth(column)) + " < " + std::to_string(needed));
        }
        return clipped.empty();
      };
      WaitUntil(clippedColumns, 5000);
      shown->reject();
    });
    Click(window, IDC_INPUT_FILE);
    EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
    Click(window, IDC_EXIT);
  });
}

}  // namespace
