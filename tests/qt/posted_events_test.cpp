// What workers post to the desktop window: messages, texts and progress arrive on the window
// thread in posting order, every one of them, also within a modal loop, and nothing reaches a
// dialog that has ended.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "res/resource_ids.h"
#include "tests/qt/window_driver.h"

namespace {

constexpr uint32_t kFirst = kMessageUser + 1;
constexpr uint32_t kLast = kMessageUser + 999;

// What the procedure saw when a message came: the message, the percentage text and bar value.
struct Seen {
  uint32_t message;
  std::string percent;
  int barValue;
  bool onWindowThread;
  bool underMessageBox;  // a message box ran its modal loop meanwhile
};

// A dialog procedure for the main window's template that notes what it is sent and lets each
// test act at its creation and at each message.
struct Noting {
  static inline std::vector<Seen> seen;
  static inline std::function<void(WindowHandle)> atInit;
  static inline std::function<void(WindowHandle, uint32_t)> atMessage;
  static inline std::thread::id windowThread;

  static intptr_t Procedure(WindowHandle dialog, uint32_t message, uintptr_t, intptr_t) {
    if (message == kMessageInitDialog && atInit) atInit(dialog);
    if (message < kMessageUser) return 0;
    QDialog* window = ShownDialog("Trimmox");
    seen.push_back({message, TextOf(Control(window, IDC_PERCENT)),
                    ControlAs<QProgressBar>(window, IDC_PROGRESS)->value(),
                    std::this_thread::get_id() == windowThread,
                    qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr});
    if (atMessage) atMessage(dialog, message);
    return 0;
  }
};

class PostedEventsTest : public testing::Test {
 public:
  static void SetUpTestSuite() { StartQtForTests(); }
  void SetUp() override {
    Noting::seen.clear();
    Noting::atInit = nullptr;
    Noting::atMessage = nullptr;
    Noting::windowThread = std::this_thread::get_id();
  }
  intptr_t Run() { return RunDialog(IDD_MAIN, nullptr, Noting::Procedure); }
};

TEST_F(PostedEventsTest, AWorkersTextsProgressAndMessagesComeInPostingOrder) {
  constexpr int kSteps = 200;
  std::thread worker;
  Noting::atInit = [&](WindowHandle dialog) {
    WindowHandle bar = GetDialogItem(dialog, IDC_PROGRESS);
    WindowHandle percent = GetDialogItem(dialog, IDC_PERCENT);
    worker = std::thread([=] {
      PostProgressRange(bar, 0, kSteps);
      for (int step = 1; step <= kSteps; ++step) {
        PostProgressPosition(bar, step);
        SetControlText(percent, std::to_string(step).c_str());
        PostWindowMessage(dialog, kFirst + static_cast<uint32_t>(step) - 1);
      }
      PostWindowMessage(dialog, kLast);
    });
  };
  Noting::atMessage = [](WindowHandle dialog, uint32_t message) {
    if (message == kLast) EndDialogWindow(dialog, 7);
  };
  EXPECT_EQ(Run(), 7);
  worker.join();
  ASSERT_EQ(Noting::seen.size(), kSteps + 1u);
  for (int step = 1; step <= kSteps; ++step) {
    const Seen& seen = Noting::seen[static_cast<size_t>(step) - 1];
    EXPECT_EQ(seen.message, kFirst + static_cast<uint32_t>(step) - 1);
    // The text and the position posted just before.
    EXPECT_EQ(seen.percent, std::to_string(step));
    EXPECT_EQ(seen.barValue, step);
    EXPECT_TRUE(seen.onWindowThread);
  }
  EXPECT_EQ(Noting::seen.back().barValue, kSteps);
}

TEST_F(PostedEventsTest, EveryPositionPostedMeanwhileIsShownInTurn) {
  const std::vector<int> posted = {10, 20, 5, 60, 100};  // back as well as forward
  std::vector<int> shown;
  Noting::atInit = [&](WindowHandle dialog) {
    QProgressBar* bar = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->windowTitle() == "Trimmox") bar = ControlAs<QProgressBar>(widget, IDC_PROGRESS);
    }
    ASSERT_NE(bar, nullptr);
    QObject::connect(bar, &QProgressBar::valueChanged,
                     [&shown](int value) { shown.push_back(value); });
    WindowHandle barHandle = GetDialogItem(dialog, IDC_PROGRESS);
    // The window thread is busy here until the worker has posted everything.
    std::thread worker([&, barHandle] {
      PostProgressRange(barHandle, 0, 100);
      for (const int position : posted) PostProgressPosition(barHandle, position);
      PostWindowMessage(dialog, kLast);
    });
    worker.join();
  };
  Noting::atMessage = [](WindowHandle dialog, uint32_t) { EndDialogWindow(dialog, 1); };
  Run();
  EXPECT_EQ(shown, posted);
}

TEST_F(PostedEventsTest, MessagesAreHandledWhileAMessageBoxRunsItsLoop) {
  // The second message comes while the box that the first opens runs, or it was already waiting
  // behind the first.
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "waiting behind the first" : "posted while the box runs");
    Noting::seen.clear();
    std::thread worker;
    Noting::atInit = [&](WindowHandle dialog) {
      PostWindowMessage(dialog, kFirst);
      if (waiting) PostWindowMessage(dialog, kFirst + 1);
    };
    Noting::atMessage = [&](WindowHandle dialog, uint32_t message) {
      if (message == kFirst) {
        if (!waiting) worker = std::thread([=] { PostWindowMessage(dialog, kFirst + 1); });
        ShowMessageBox(dialog, "Waiting", "Infos");  // until the next message closes it
        EndDialogWindow(dialog, 1);
        return;
      }
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), "Waiting");
      box->button(QMessageBox::Ok)->click();
    };
    Run();
    if (worker.joinable()) worker.join();
    ASSERT_EQ(Noting::seen.size(), 2u);
    EXPECT_EQ(Noting::seen[1].message, kFirst + 1);
    EXPECT_TRUE(Noting::seen[1].underMessageBox);
  }
}

TEST_F(PostedEventsTest, WhatIsQueuedForAnEndedDialogIsNeverHandled) {
  Noting::atInit = [](WindowHandle dialog) {
    PostWindowMessage(dialog, kFirst);
    WindowHandle percent = GetDialogItem(dialog, IDC_PERCENT);
    std::thread([=] { SetControlText(percent, "late"); }).join();
    PostWindowMessage(dialog, kFirst + 1);
  };
  Noting::atMessage = [](WindowHandle dialog, uint32_t) {
    EndDialogWindow(dialog, 1);
    // Posted while the window thread delivers, so still queued when the dialog is destroyed.
    WindowHandle bar = GetDialogItem(dialog, IDC_PROGRESS);
    std::thread([=] {
      PostProgressPosition(bar, 50);
      PostWindowMessage(dialog, kFirst + 2);
    }).join();
  };
  Run();
  QApplication::processEvents();
  ASSERT_EQ(Noting::seen.size(), 1u);
  EXPECT_EQ(Noting::seen[0].message, kFirst);
  EXPECT_EQ(Noting::seen[0].percent, "");  // the worker's text came after

  // Nor by the next dialog.
  Noting::seen.clear();
  Noting::atInit = [](WindowHandle dialog) { PostWindowMessage(dialog, kLast); };
  Run();
  ASSERT_EQ(Noting::seen.size(), 1u);
  EXPECT_EQ(Noting::seen[0].message, kLast);
}

TEST_F(PostedEventsTest, ADialogEndedAtItsCreationIsNeverShown) {
  Noting::atInit = [](WindowHandle dialog) { EndDialogWindow(dialog, 3); };
  EXPECT_EQ(Run(), 3);
  EXPECT_EQ(ShownDialog("Trimmox"), nullptr);
}

}  // namespace
