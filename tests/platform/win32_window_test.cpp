// The window layer on the real dialog manager: the program's templates as resources, the keys and
// the close box as the procedure's messages, files dropped on a dialog, what a worker posts while
// the window thread waits, the boxes over the About box, and the awareness of the screen's DPI.
// (The system's file choosers: win32_chooser_test.)

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "res/dialog_templates.h"
#include "res/resource_ids.h"
#include "tests/platform/win32_wait_for_window.h"

namespace {

using namespace std::chrono_literals;

HWND Window(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }
WindowHandle Handle(HWND window) { return reinterpret_cast<WindowHandle>(window); }

std::string TextOf(HWND window) {
  char text[512];
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// What the test's procedure does with each message; every message is also recorded.
struct Script {
  std::function<void(WindowHandle dialog)> onInit;
  std::function<void(WindowHandle dialog, uint32_t message, uintptr_t wParam)> onMessage;
  std::vector<std::pair<uint32_t, uintptr_t>> seen;  // the messages of window.h, in order
};
Script* nextScript = nullptr;  // the script of the dialog that RunDialog makes next
std::map<WindowHandle, Script*> scripts;

bool IsOfTheSeam(uint32_t message) {
  return message == kMessageInitDialog || message == kMessageCommand || message == kMessageClose ||
         (message >= kMessageUser && message < WM_APP);
}

intptr_t TestProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == kMessageInitDialog) scripts[dialog] = nextScript;
  Script* script = scripts[dialog];
  if (IsOfTheSeam(message)) script->seen.emplace_back(message, wParam);
  if (message == kMessageInitDialog && script->onInit) script->onInit(dialog);
  if (message != kMessageInitDialog && script->onMessage) script->onMessage(dialog, message, wParam);
  return 0;
}

intptr_t RunScript(Script& run, int templateId = IDD_MAIN, WindowHandle owner = nullptr) {
  nextScript = &run;
  return RunDialog(templateId, owner, TestProc);
}

// The user at the keyboard: a key pressed on the control that has the focus.
void PressKey(HWND control, WPARAM key) {
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

constexpr uint32_t kJobDone = kMessageUser + 2;

TEST(Win32Window, TheMainTemplateWithEveryControl) {
  Script run;
  run.onInit = [](WindowHandle dialog) {
    EXPECT_EQ(TextOf(Window(dialog)), "Trimmox");
    int children = 0;
    for (HWND c = GetWindow(Window(dialog), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++children;
    // The template's 42, the overview strip, Play and "Split...".
    EXPECT_EQ(children, static_cast<int>(kMainDialogWithStrip.controls.size()));
    for (const ControlTemplate& control : kMainDialogWithStrip.controls) {
      if (control.id == kNoControlId) continue;
      HWND item = Window(GetDialogItem(dialog, control.id));
      ASSERT_NE(item, nullptr) << control.id;
      char name[64];
      GetClassNameA(item, name, sizeof name);
      EXPECT_EQ(lstrcmpiA(name, ClassName(control.controlClass)), 0) << control.id << " " << name;
      // The bits the dialog manager acts on (an edit box trades its border for a sunken edge).
      constexpr uint32_t kManaged = WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_GROUP | WS_TABSTOP;
      EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(item, GWL_STYLE)) & kManaged,
                control.style & kManaged)
          << control.id;
    }
    EXPECT_EQ(GetDialogItem(dialog, 4242), nullptr);
    EndDialogWindow(dialog, 7);
  };
  EXPECT_EQ(RunScript(run), 7);
  ASSERT_FALSE(run.seen.empty());
  EXPECT_EQ(run.seen.front().first, kMessageInitDialog);
}

// Each label shows its whole text in the font the system gives the dialog, which may be wider
// than the template's (Wine's stand-in): the dialog is laid out wider then, as the Qt window is.
TEST(Win32Window, EveryLabelShowsItsWholeText) {
  for (const DialogTemplate* layout : {&kMainDialogWithStrip, &kAboutDialog, &kSplitDialog}) {
    SCOPED_TRACE(layout->caption);
    Script run;
    run.onInit = [&](WindowHandle dialog) {
      size_t i = 0;
      for (HWND c = GetWindow(Window(dialog), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++i) {
        ASSERT_LT(i, layout->controls.size());
        const ControlTemplate& control = layout->controls[i];
        if (control.controlClass != ControlClass::Static || control.text[0] == '\0' ||
            style::StaticType(control.style) == style::kStaticIcon) {
          continue;
        }
        HDC dc = GetDC(c);
        const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(c, WM_GETFONT, 0, 0)));
        SIZE text{};
        GetTextExtentPoint32A(dc, control.text, static_cast<int>(std::strlen(control.text)), &text);
        SelectObject(dc, old);
        ReleaseDC(c, dc);
        RECT room{};
        GetClientRect(c, &room);
        EXPECT_LE(text.cx, room.right) << control.text;
      }
      // The dialog holds its controls: the widest reaches no further than its client area.
      RECT client{};
      GetClientRect(Window(dialog), &client);
      for (HWND c = GetWindow(Window(dialog), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        RECT at{};
        GetWindowRect(c, &at);
        MapWindowPoints(nullptr, Window(dialog), reinterpret_cast<POINT*>(&at), 2);
        EXPECT_LE(at.right, client.right);
      }
      EndDialogWindow(dialog, 1);
    };
    EXPECT_EQ(RunScript(run, layout->id), 1);
  }
}

TEST(Win32Window, AnUnknownTemplateIsNoDialog) {
  Script run;
  EXPECT_EQ(RunScript(run, 4242), -1);
  EXPECT_TRUE(run.seen.empty());
}

// The dialog manager's own keys and the close box, as the procedure sees them.
struct KeyRow {
  const char* what;
  std::function<void(HWND dialog)> act;
  uint32_t message;
  int commandId;  // for kMessageCommand
};

void PressTabs(HWND dialog) {
  for (int i = 0; i < 12; ++i) PressKey(GetDlgItem(dialog, IDC_BEGIN), VK_TAB);
}

TEST(Win32Window, KeysAndTheCloseBoxReachTheProcedure) {
  const KeyRow rows[] = {
      {"Esc", [](HWND d) { PressKey(GetDlgItem(d, IDC_BEGIN), VK_ESCAPE); }, kMessageCommand,
       kCommandCancel},
      {"Enter without a default button", [](HWND d) { PressKey(GetDlgItem(d, IDC_BEGIN), VK_RETURN); },
       kMessageCommand, kCommandOk},
      {"the close box", [](HWND d) { PostMessageA(d, WM_SYSCOMMAND, SC_CLOSE, 0); }, kMessageClose, 0},
      {"Tab round the window, then Esc",
       [](HWND d) {
         PressTabs(d);
         PressKey(GetDlgItem(d, IDC_BEGIN), VK_ESCAPE);
       },
       kMessageCommand, kCommandCancel},
  };
  for (const KeyRow& row : rows) {
    SCOPED_TRACE(row.what);
    Script run;
    run.onInit = [&](WindowHandle dialog) {
      SetFocus(GetDlgItem(Window(dialog), IDC_BEGIN));
      row.act(Window(dialog));
    };
    // The controls' own notifications (an edit box's focus) are commands too, and pass.
    std::pair<uint32_t, uintptr_t> first{0, 0};  // the first close or system command
    int programMessages = 0;  // the dialog manager sends messages of WM_USER's range too
    run.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t wParam) {
      if (message == kMessageUser + 1 || message == kMessageUser + 2) ++programMessages;
      const bool systemCommand = message == kMessageCommand &&
                                 (CommandId(wParam) == kCommandOk || CommandId(wParam) == kCommandCancel);
      if (first.first != 0 || !(systemCommand || message == kMessageClose)) return;
      first = {message, wParam};
      EndDialogWindow(dialog, 1);
    };
    EXPECT_EQ(RunScript(run), 1);
    EXPECT_EQ(first.first, row.message);
    if (row.message == kMessageCommand) {
      EXPECT_EQ(CommandId(first.second), row.commandId);
    }
    // The completion messages' numbers are also DM_SETDEFID and DM_REPOSITION.
    EXPECT_EQ(programMessages, 0);
  }
}

// As the Qt window does it too: Tab comes to the checked radio button, which the button control
// makes a tab stop, an arrow key moves to the other and checks it, and on to the first again,
// never onto another control; Enter presses the push button that has the focus.
TEST(Win32Window, TabReachesTheCheckedModeAndEnterPressesTheFocusedButton) {
  constexpr uint32_t kLook = kMessageUser + 10;  // handled once the keys before it were
  std::vector<std::string> steps;
  Script run;
  run.onInit = [](WindowHandle dialog) {
    SetCheckState(GetDialogItem(dialog, IDC_BY_FRAME), kChecked);
    // The dialog manager shows the window once its loop is idle; the keys need it on the screen.
    HWND window = Window(dialog);
    ShowWindow(window, SW_SHOWNORMAL);
    SetTimer(window, 1, 20000, nullptr);  // a test that fails ends rather than waits
    SetFocus(GetDlgItem(window, IDC_OUTPUT_FILE));
    PressKey(GetDlgItem(window, IDC_OUTPUT_FILE), VK_TAB);
    PostMessageA(window, kLook, 1, 0);
  };
  run.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t wParam) {
    HWND window = Window(dialog);
    if (message == WM_TIMER) EndDialogWindow(dialog, 2);
    if (message == kMessageCommand && CommandId(wParam) == IDC_BY_TIME) steps.push_back("Time");
    if (message == kMessageCommand && CommandId(wParam) == IDC_BY_FRAME) steps.push_back("Frame");
    if (message == kMessageCommand && CommandId(wParam) == IDC_ABOUT) {
      steps.push_back("About");
      EndDialogWindow(dialog, 1);
    }
    if (message != kLook) return;
    // Where the focus is, and whether that radio button is checked.
    const auto at = [&](int controlId) {
      return GetFocus() == GetDlgItem(window, controlId) &&
             ReadCheckState(GetDialogItem(dialog, controlId)) == kChecked;
    };
    if (wParam == 1) {
      steps.push_back(GetFocus() == GetDlgItem(window, IDC_BY_FRAME) ? "Tab to Frame" : "Tab");
      PressKey(GetFocus(), VK_DOWN);
      PostMessageA(window, kLook, 2, 0);
    } else if (wParam == 2) {
      steps.push_back(at(IDC_BY_TIME) ? "Down to Time" : "Down");
      PressKey(GetFocus(), VK_DOWN);
      PostMessageA(window, kLook, 3, 0);
    } else {
      steps.push_back(at(IDC_BY_FRAME) ? "Down to Frame" : "Down");
      // The focus moved as the dialog manager moves it, which gives the button the default role.
      SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(window, IDC_ABOUT)),
                   TRUE);
      PressKey(GetDlgItem(window, IDC_ABOUT), VK_RETURN);
    }
  };
  EXPECT_EQ(RunScript(run), 1);
  EXPECT_EQ(steps, (std::vector<std::string>{"Tab to Frame", "Time", "Down to Time", "Frame",
                                             "Down to Frame", "About"}));
}

// What the procedure posts as the dialog opens (the main window's load of its start file, the
// box that says why it has no locks) comes once the dialog is on the screen.
TEST(Win32Window, TheDialogIsShownBeforeWhatItsOpeningPosted) {
  constexpr uint32_t kPosted = kMessageUser + 10;
  bool shown = false;
  Script run;
  run.onInit = [](WindowHandle dialog) { PostWindowMessage(dialog, kPosted); };
  run.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t) {
    if (message != kPosted) return;
    shown = IsWindowVisible(Window(dialog)) != FALSE;
    EndDialogWindow(dialog, 1);
  };
  EXPECT_EQ(RunScript(run), 1);
  EXPECT_TRUE(shown);
}

// A drop of files as Explorer hands it over: the first file's name as the 8-bit calls read it,
// whatever its characters, and a buffer too small for it refused rather than cut.
TEST(Win32Window, FilesDroppedOnTheDialogReachItsProcedure) {
  const std::wstring first = L"C:\\music\\\u0141\u00f3d\u017a.mp3", second = L"C:\\b.mp3";
  std::vector<ChooserResult> results;
  std::vector<std::string> paths;
  bool acceptsFiles = false, refusesFiles = false;
  Script run;
  run.onInit = [&](WindowHandle dialog) {
    // The mark by which the shell shows a drag over the window as refused, or as taken.
    const auto marked = [&] {
      return (GetWindowLongA(Window(dialog), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    };
    AcceptDroppedFiles(dialog, false);
    refusesFiles = !marked();
    AcceptDroppedFiles(dialog, true);
    acceptsFiles = marked();
    // DROPFILES, then the names in their wide form, each ended by a zero, and one zero more.
    const std::wstring names = first + L'\0' + second + L'\0' + L'\0';
    const size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL drop = GlobalAlloc(GHND, size);
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), names.data(),
                names.size() * sizeof(wchar_t));
    GlobalUnlock(drop);
    PostMessageA(Window(dialog), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
  };
  run.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t wParam) {
    if (message != kMessageDropFiles) return;
    char path[256];
    results.push_back(DroppedFile(wParam, path, sizeof path));
    paths.push_back(path);
    results.push_back(DroppedFile(wParam, path, 8));
    paths.push_back(path);
    EndDialogWindow(dialog, 1);
  };
  EXPECT_EQ(RunScript(run), 1);
  EXPECT_TRUE(acceptsFiles);
  EXPECT_TRUE(refusesFiles);
  EXPECT_EQ(results, (std::vector<ChooserResult>{ChooserResult::Chosen, ChooserResult::TooLong}));
  EXPECT_EQ(paths, (std::vector<std::string>{"C:\\music\\\xC5\x81\xC3\xB3" "d\xC5\xBA.mp3", ""}));
}

// The manifest makes the program aware of each monitor's DPI: the system lays the dialogs out at
// the screen's DPI instead of stretching a picture of them made at 96.
TEST(Win32Window, TheProgramIsAwareOfEachMonitorsDpi) {
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

// A worker's texts and positions never wait for the window thread, which here waits for the
// worker as the shutdown does; they and the worker's last message arrive in posting order. Each
// position is a posted message, as many as a job posts: a few hundred, far below the system's
// quota of messages posted to one thread (10000 by default).
TEST(Win32Window, AWorkerPostsWhileTheWindowThreadWaitsForIt) {
  constexpr int32_t kPositions = 400;
  std::string textAtDone;
  int32_t positionAtDone = -1;
  int32_t lowAtDone = -1, highAtDone = -1;
  bool workerEnded = false;
  double postMicroseconds = 0;
  Script run;
  run.onInit = [&](WindowHandle dialog) {
    WindowHandle bar = GetDialogItem(dialog, IDC_PROGRESS);
    WindowHandle percent = GetDialogItem(dialog, IDC_PERCENT);
    std::atomic<bool> ended{false};
    std::thread worker([&] {
      PostProgressRange(bar, 0, kPositions);
      const auto start = std::chrono::steady_clock::now();
      for (int32_t i = 1; i <= kPositions; ++i) {
        PostProgressPosition(bar, i);
        if (i % 4 == 0) SetControlText(percent, (std::to_string(i / 4) + " %").c_str());
      }
      postMicroseconds = std::chrono::duration<double, std::micro>(
                             std::chrono::steady_clock::now() - start).count() / kPositions;
      PostWindowMessage(dialog, kJobDone);
      ended = true;
    });
    // The window thread waits as the shutdown does, without handling a message.
    for (int i = 0; i < 600 && !ended; ++i) Sleep(50);
    workerEnded = ended;
    if (ended) {
      worker.join();
    } else {
      worker.detach();  // a worker that waits for the window: the test has failed
    }
  };
  run.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t) {
    if (message != kJobDone) return;
    HWND bar = Window(GetDialogItem(dialog, IDC_PROGRESS));
    textAtDone = TextOf(Window(GetDialogItem(dialog, IDC_PERCENT)));
    positionAtDone = static_cast<int32_t>(SendMessageA(bar, PBM_GETPOS, 0, 0));
    lowAtDone = static_cast<int32_t>(SendMessageA(bar, PBM_GETRANGE, TRUE, 0));
    highAtDone = static_cast<int32_t>(SendMessageA(bar, PBM_GETRANGE, FALSE, 0));
    EndDialogWindow(dialog, 1);
  };
  EXPECT_EQ(RunScript(run), 1);
  ASSERT_TRUE(workerEnded) << "the worker waited for the window thread";
  EXPECT_EQ(textAtDone, "100 %");
  EXPECT_EQ(positionAtDone, kPositions);
  EXPECT_EQ(lowAtDone, 0);
  EXPECT_EQ(highAtDone, kPositions);
  std::printf("one progress position posted in %.2f us\n", postMicroseconds);
}

TEST(Win32Window, ControlsAsTheProcedureReadsAndSetsThem) {
  Script run;
  run.onInit = [](WindowHandle dialog) {
    WindowHandle begin = GetDialogItem(dialog, IDC_BEGIN);
    char text[8];
    EXPECT_EQ(ReadEditLine(begin, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    SetControlText(begin, "1:02:03.5");
    EXPECT_EQ(ReadEditLine(begin, text, sizeof text), 7u);  // at most 7 and the zero
    EXPECT_STREQ(text, "1:02:03");
    EXPECT_EQ(ReadEditLine(begin, text, 2), 1u);
    EXPECT_STREQ(text, "1");

    WindowHandle byTime = GetDialogItem(dialog, IDC_BY_TIME);
    EXPECT_EQ(ReadCheckState(byTime), kUnchecked);
    SetCheckState(byTime, kChecked);
    EXPECT_EQ(ReadCheckState(byTime), kChecked);
    SetCheckState(byTime, kUnchecked);
    EXPECT_EQ(ReadCheckState(byTime), kUnchecked);

    WindowHandle bar = GetDialogItem(dialog, IDC_PROGRESS);
    SendMessageA(Window(bar), PBM_SETRANGE, 0, MAKELPARAM(10, 20));
    EXPECT_EQ(ProgressRangeLow(bar), 10);
    SetProgressPosition(bar, 15);
    EXPECT_EQ(SendMessageA(Window(bar), PBM_GETPOS, 0, 0), 15);

    WindowHandle go = GetDialogItem(dialog, IDC_GO);
    EnableControl(go, false);
    EXPECT_FALSE(IsWindowEnabled(Window(go)));
    EnableControl(go, true);
    EXPECT_TRUE(IsWindowEnabled(Window(go)));

    SetDialogIcon(dialog, IDI_APP);
    EXPECT_NE(SendMessageA(Window(dialog), WM_GETICON, ICON_BIG, 0), 0);
    EndDialogWindow(dialog, 1);
  };
  EXPECT_EQ(RunScript(run), 1);
}

// The About box is modal to the main window, whose posted messages are handled meanwhile.
TEST(Win32Window, TheMainWindowsMessagesAreHandledWhileTheAboutBoxRuns) {
  WindowHandle aboutBox = nullptr;
  bool ownerDisabled = false;
  bool doneWhileAbout = false;
  Script about;
  about.onInit = [&](WindowHandle dialog) {
    aboutBox = dialog;
    ownerDisabled = !IsWindowEnabled(GetWindow(Window(dialog), GW_OWNER));
    EXPECT_EQ(TextOf(Window(dialog)), "About");
  };
  Script main;
  main.onInit = [&](WindowHandle dialog) {
    PostWindowMessage(dialog, kJobDone);
    EXPECT_EQ(RunScript(about, IDD_ABOUT, dialog), 3);
    EndDialogWindow(dialog, 1);
  };
  main.onMessage = [&](WindowHandle, uint32_t message, uintptr_t) {
    if (message != kJobDone || aboutBox == nullptr) return;
    doneWhileAbout = true;
    EndDialogWindow(aboutBox, 3);
  };
  EXPECT_EQ(RunScript(main), 1);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(doneWhileAbout);
}

// A box that a job's end shows while the About box is open goes over the About box. One owned by
// the main window would enable that window as it closes, under the About box still open: a second
// About box could be opened, and Exit would leave the first alone on the screen.
// A box with a short text is as wide as its caption and the title bar's icon and three buttons,
// and its OK button stays in its middle.
TEST(Win32Window, ABoxHasRoomForItsCaption) {
  int width = 0, needed = 0, buttonMiddle = 0, boxMiddle = 0;
  Script main;
  main.onInit = [&](WindowHandle dialog) { PostWindowMessage(dialog, kJobDone); };
  main.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t) {
    if (message != kJobDone) return;
    std::thread user([&] {
      HWND box = WaitForWindow("A caption of some length");
      if (box == nullptr) return;
      RECT at{}, client{}, button{};
      GetWindowRect(box, &at);
      GetClientRect(box, &client);
      GetWindowRect(GetDlgItem(box, IDOK), &button);
      MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&button), 2);
      width = at.right - at.left;
      boxMiddle = client.right / 2;
      buttonMiddle = (button.left + button.right) / 2;
      NONCLIENTMETRICSA metrics{};
      metrics.cbSize = sizeof metrics;
      SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
      HFONT font = CreateFontIndirectA(&metrics.lfCaptionFont);
      HDC dc = GetDC(box);
      const HGDIOBJ old = SelectObject(dc, font);
      SIZE text{};
      GetTextExtentPoint32A(dc, "A caption of some length", 24, &text);
      SelectObject(dc, old);
      ReleaseDC(box, dc);
      DeleteObject(font);
      needed = text.cx + 4 * GetSystemMetrics(SM_CYCAPTION);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    ShowMessageBox(dialog, "Done", "A caption of some length");
    user.join();
    EndDialogWindow(dialog, 1);
  };
  EXPECT_EQ(RunScript(main), 1);
  ASSERT_GT(needed, 0);
  EXPECT_GE(width, needed);
  EXPECT_NEAR(buttonMiddle, boxMiddle, 4);  // as near as the system itself centres it
}

TEST(Win32Window, ABoxShownWhileTheAboutBoxIsOpenGoesOverIt) {
  HWND aboutBox = nullptr, boxOwner = nullptr;
  bool mainEnabledUnderTheAboutBox = true, mainEnabledAfterIt = false;
  Script about;
  about.onInit = [&](WindowHandle dialog) { aboutBox = Window(dialog); };
  Script main;
  main.onInit = [&](WindowHandle dialog) {
    PostWindowMessage(dialog, kJobDone);
    RunScript(about, IDD_ABOUT, dialog);
    mainEnabledAfterIt = IsWindowEnabled(Window(dialog));
    EndDialogWindow(dialog, 1);
  };
  main.onMessage = [&](WindowHandle dialog, uint32_t message, uintptr_t) {
    if (message != kJobDone || aboutBox == nullptr) return;
    std::thread user([&] {
      HWND box = WaitForWindow("Infos");
      if (box == nullptr) return;
      boxOwner = GetWindow(box, GW_OWNER);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    ShowMessageBox(dialog, "Done", "Infos");
    user.join();
    mainEnabledUnderTheAboutBox = IsWindowEnabled(Window(dialog));
    EndDialogWindow(Handle(aboutBox), 1);
  };
  EXPECT_EQ(RunScript(main), 1);
  EXPECT_EQ(boxOwner, aboutBox);
  EXPECT_FALSE(mainEnabledUnderTheAboutBox);
  EXPECT_TRUE(mainEnabledAfterIt);
}

}  // namespace
