// The system's file choosers as the window layer runs them, built twice: with the programs'
// manifest, whose UTF-8 code page the system honours, and without it, as on a system that does not
// (before Windows 10 1903), where the code page is the legacy one (1252 under the tests' locale).
// TRIMMOX_CODE_PAGE is the one each build runs in.

#include <windows.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "tests/platform/win32_wait_for_window.h"
#include "tests/support/temp_dir.h"
#include "ui/file_choosers.h"

namespace {

constexpr FileFilter kFilters[] = {{"Mp3 File", "*.mp3"}, {"All Files", "*.*"}};
constexpr FileChooser kOpen = {"Test open", kFilters, 2, "mp3", true, false};
constexpr FileChooser kSave = {"Test save", kFilters, 1, "mp3", false, true};

// The user of a chooser: once it shows, `act` runs on a thread of its own with its window. A chooser
// that never shows is a failure; one that shows late is not: the first in a fresh Wine prefix,
// beside many other tests, can take many seconds, and a user who gave up waiting would leave it
// open and the test with it.
struct ChooserUser {
  std::thread thread;
  ChooserUser(const char* caption, std::function<void(HWND chooser)> act)
      : thread([caption, act] {
          HWND chooser = WaitForWindow(caption, std::chrono::seconds(120));
          EXPECT_NE(chooser, nullptr) << caption << " never showed";
          if (chooser != nullptr) act(chooser);
        }) {}
  ~ChooserUser() { thread.join(); }
};

// A file of the folder, named in full as a user types it. The temporary folder's paths join their
// names with '/', which a file name may not hold.
std::wstring WindowsPath(const std::filesystem::path& path) {
  std::wstring windows = path.wstring();
  for (wchar_t& c : windows) c = c == L'/' ? L'\\' : c;
  return windows;
}

// A file of the folder by its wide name, which the test's own 8-bit calls may not be able to name.
std::filesystem::path WideFile(const TempDir& dir, const wchar_t* name) {
  return std::filesystem::path(dir.path()) / name;
}

// Types a name into the chooser's name box and confirms it, as Enter would.
void Confirm(HWND chooser, const std::filesystem::path& name) {
  SetDlgItemTextW(chooser, cmb13, WindowsPath(name).c_str());
  PostMessageA(chooser, WM_COMMAND, IDOK, 0);
}

std::vector<std::string> FilterDescriptions(HWND chooser) {
  HWND types = GetDlgItem(chooser, cmb1);
  std::vector<std::string> descriptions;
  const LRESULT count = SendMessageA(types, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[64] = "";
    SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    descriptions.push_back(text);
  }
  return descriptions;
}

TEST(Win32Choosers, RunInTheCodePageOfTheirBuild) { EXPECT_EQ(GetACP(), TRIMMOX_CODE_PAGE); }

TEST(Win32Choosers, TheOpenChooserGivesTheFileChosen) {
  TempDir dir;
  const std::string song = dir.File("song.mp3");
  std::ofstream(song) << "x";
  std::vector<std::string> filters;
  char buffer[256] = "left over";
  {
    ChooserUser user("Test open", [&](HWND chooser) {
      filters = FilterDescriptions(chooser);
      Confirm(chooser, song);
    });
    EXPECT_EQ(RunOpenChooser(nullptr, kOpen, buffer, sizeof buffer), ChooserResult::Chosen);
  }
  EXPECT_EQ(WindowsPath(buffer), WindowsPath(song));
  EXPECT_EQ(filters, (std::vector<std::string>{"Mp3 File", "All Files"}));
}

TEST(Win32Choosers, CancelledOrTooLongLeavesTheBufferEmpty) {
  TempDir dir;
  const std::string song = dir.File("a-name-longer-than-the-buffer.mp3");
  std::ofstream(song) << "x";
  char buffer[256] = "left over";
  {
    ChooserUser user("Test open", [](HWND chooser) { PostMessageA(chooser, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(RunOpenChooser(nullptr, kOpen, buffer, sizeof buffer), ChooserResult::Cancelled);
  }
  EXPECT_STREQ(buffer, "");
  std::strcpy(buffer, "left over");
  {
    ChooserUser user("Test open", [&](HWND chooser) { Confirm(chooser, song); });
    EXPECT_EQ(RunOpenChooser(nullptr, kOpen, buffer, 16), ChooserResult::TooLong);
  }
  EXPECT_STREQ(buffer, "");
}

TEST(Win32Choosers, TheSaveChooserAddsTheDefaultExtension) {
  TempDir dir;
  char buffer[512];
  {
    ChooserUser user("Test save", [&](HWND chooser) { Confirm(chooser, dir.File("cut")); });
    EXPECT_EQ(RunSaveChooser(nullptr, kSave, buffer, sizeof buffer), ChooserResult::Chosen);
  }
  EXPECT_EQ(WindowsPath(buffer), WindowsPath(dir.File("cut.mp3")));
}

// A name chosen reaches the program's 8-bit calls as it is, or not at all: never as a look-alike,
// the name of another file ("Łódź.mp3" as "Lódz.mp3" in code page 1252).
struct NameRow {
  const wchar_t* name;
  const char* utf8;    // as the program receives it in UTF-8
  const char* cp1252;  // in code page 1252; null where it has no exact form there
};

constexpr NameRow kNames[] = {
    {L"song.mp3", "song.mp3", "song.mp3"},
    {L"Café.mp3", "Café.mp3", "Caf\xE9.mp3"},
    {L"Łódź.mp3", "Łódź.mp3", nullptr},
    {L"тест.mp3", "тест.mp3", nullptr},
};

const char* Expected(const NameRow& row) { return TRIMMOX_CODE_PAGE == CP_UTF8 ? row.utf8 : row.cp1252; }

TEST(Win32Choosers, ANameIsGivenExactlyOrRefused) {
  TempDir dir;
  for (const NameRow& row : kNames) {
    SCOPED_TRACE(row.utf8);
    const std::filesystem::path file = WideFile(dir, row.name);
    std::ofstream(file) << "x";
    char buffer[512] = "left over";
    ChooserResult result;
    {
      ChooserUser user("Test open", [&](HWND chooser) { Confirm(chooser, file); });
      result = RunOpenChooser(nullptr, kOpen, buffer, sizeof buffer);
    }
    if (Expected(row) == nullptr) {
      EXPECT_EQ(result, ChooserResult::OutsideCodePage);
      EXPECT_STREQ(buffer, "");
    } else {
      EXPECT_EQ(result, ChooserResult::Chosen);
      EXPECT_EQ(std::string(buffer), dir.path() + "\\" + Expected(row));
    }
  }
}

// A name is measured in the bytes that the program receives, not in the units the chooser
// counts: "тест" is 4 of these and 8 bytes of UTF-8.
TEST(Win32Choosers, ANameThatOutgrowsTheBufferInTheCodePageIsNotCut) {
  TempDir dir;
  const std::filesystem::path file = WideFile(dir, L"тест.mp3");
  std::ofstream(file) << "x";
  const uint32_t units = static_cast<uint32_t>(WindowsPath(file).size());
  char buffer[512] = "left over";
  ChooserResult result;
  {
    ChooserUser user("Test open", [&](HWND chooser) { Confirm(chooser, file); });
    result = RunOpenChooser(nullptr, kOpen, buffer, units + 1);
  }
  EXPECT_EQ(result, TRIMMOX_CODE_PAGE == CP_UTF8 ? ChooserResult::TooLong
                                                 : ChooserResult::OutsideCodePage);
  EXPECT_STREQ(buffer, "");
}

// The window's save chooser beside the look-alike: the name chosen, where the code page holds it,
// is the file that the 8-bit calls make; where it does not, an "Infos" box says why and nothing
// is chosen.
TEST(Win32Choosers, TheWindowsChooserNeverChoosesTheLookAlike) {
  TempDir dir;
  const std::filesystem::path lookAlike = WideFile(dir, L"Lódz.mp3");
  const std::filesystem::path wanted = WideFile(dir, L"Łódź.mp3");
  std::ofstream(lookAlike) << "another file";
  std::string box;
  char buffer[512] = "left over";
  {
    ChooserUser user("Output File", [&](HWND chooser) {
      Confirm(chooser, wanted);
      if (TRIMMOX_CODE_PAGE == CP_UTF8) return;
      HWND infos = WaitForWindow(kInfosCaption);
      ASSERT_NE(infos, nullptr);
      char text[256] = "";
      GetDlgItemTextA(infos, 0xFFFF, text, sizeof text);  // a message box's text is its static
      box = text;
      PostMessageA(infos, WM_COMMAND, IDOK, 0);
    });
    ChooseSaveFile(nullptr, kOutputChooser, buffer, sizeof buffer, nullptr);
  }
  if (TRIMMOX_CODE_PAGE == CP_UTF8) {
    const HANDLE made = CreateFileA(buffer, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE) << buffer;
    CloseHandle(made);
    EXPECT_TRUE(std::filesystem::exists(wanted));
  } else {
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(box, kNameOutsideCodePage);
    EXPECT_FALSE(std::filesystem::exists(wanted));
  }
  std::ifstream kept(lookAlike);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another file");
}

}  // namespace
