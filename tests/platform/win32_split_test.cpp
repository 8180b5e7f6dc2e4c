// The program's Split dialog on the real dialog manager: opened by "Split..." from its template
// once the file the window was started with is loaded, its Enter splits the album at its pauses,
// and the box says so.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "res/resource_ids.h"
#include "tests/platform/win32_wait_for_window.h"
#include "tests/support/frame_writer.h"
#include "tests/support/pause_album.h"
#include "tests/support/temp_dir.h"
#include "ui/app_record.h"
#include "ui/main_dialog.h"

namespace {

using namespace std::chrono_literals;

std::string TextOf(HWND window) {
  char text[4096] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Until done() holds, for at most the timeout.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds timeout = 30s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

void PressKey(HWND control, WPARAM key) {
  PostMessageA(control, WM_KEYDOWN, key, 1);
  PostMessageA(control, WM_KEYUP, key, 0xC0000001);
}

TEST(Win32Split, TheDialogOpensFromItsTemplateAndEnterSplitsAtThePauses) {
  TempDir dir;
  const std::string album = dir.File("album.mp3");
  fixture::WriteBytes(album, fixture::PauseAlbum());
  appRecord.levelsWanted = true;
  OpenWhenShown(appRecord, ChooserResult::Chosen, album.c_str());
  std::string list, box;
  bool defaultButton = false;
  // The user's part, on a thread of its own while the window's runs the dialogs.
  std::thread user([&] {
    HWND main = WaitForWindow("Trimmox");
    if (main == nullptr) return;  // the test fails below, by what was not seen
    HWND button = GetDlgItem(main, IDC_SPLIT);
    const bool loaded = WaitFor([&] { return IsWindowEnabled(button) != FALSE; });
    if (loaded) {
      PostMessageA(button, BM_CLICK, 0, 0);
      if (HWND split = WaitForWindow("Split")) {
        HWND pieces = GetDlgItem(split, IDC_SPLIT_PIECES);
        WaitFor([&] { return !TextOf(pieces).empty(); });
        list = TextOf(pieces);
        defaultButton = LOWORD(SendMessageA(split, DM_GETDEFID, 0, 0)) == IDOK;
        PressKey(GetDlgItem(split, IDC_SPLIT_FOLDER), VK_RETURN);
        if (HWND infos = WaitForWindow("Infos")) {
          char text[1024] = "";
          GetDlgItemTextA(infos, 0xFFFF, text, sizeof text);  // a message box's text is its static
          box = text;
          PostMessageA(infos, WM_COMMAND, IDOK, 0);
        }
      }
    }
    WaitFor([&] { return FindOwnWindow("Infos") == nullptr && FindOwnWindow("Split") == nullptr; });
    PostMessageA(main, WM_CLOSE, 0, 0);
  });
  RunDialog(IDD_MAIN, nullptr, MainDialogProc);
  user.join();
  EXPECT_TRUE(defaultButton);
  // Three lines, one a piece: "1  0:00.000  0:03.918  album-01.mp3".
  EXPECT_EQ(list.find("1  0:00.000  "), 0u) << list;
  EXPECT_NE(list.find("\r\n3  "), std::string::npos) << list;
  EXPECT_NE(list.find("album-03.mp3"), std::string::npos) << list;
  EXPECT_EQ(box, "Done\n3 pieces written into " + dir.path());
  for (const char* name : {"album-01.mp3", "album-02.mp3", "album-03.mp3"}) {
    EXPECT_FALSE(fixture::ReadBytes(dir.File(name)).empty()) << name;
  }
}

}  // namespace
