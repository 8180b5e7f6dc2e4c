// Drives the real Trimmox.exe as a user does: starts it, finds its window by the caption,
// presses "Input File", types the sample's path into the system's open chooser and presses Enter,
// waits until the load has shown the frame count; cuts frames 10 to 19 into OUTPUT, chosen with
// the save chooser, and closes the "Infos" box that says "Done" with Enter; then presses Esc and
// expects the program to end with exit status 1. Every wait has a time limit; on any failure the
// program is ended.
//
// Usage: drive_trimmox PROGRAM.exe SAMPLE FRAMES OUTPUT [--hold]
//   --hold: once the file is loaded, print "loaded" and wait for a line on standard input before
//           pressing Esc (a screenshot is taken meanwhile).

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "res/resource_ids.h"

namespace {

using namespace std::chrono_literals;

PROCESS_INFORMATION program{};

int Fail(const char* what) {
  std::fprintf(stderr, "drive_trimmox: %s\n", what);
  if (program.hProcess != nullptr) TerminateProcess(program.hProcess, 99);
  return 1;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(50ms);
  }
}

// The driver's texts are UTF-8, whatever its code page: the paths may hold any character (the
// output is named "Łódź.mp3" beside a "Lódz.mp3", the name a legacy code page would make of it).
std::string Utf8(const wchar_t* text) {
  char utf8[1024] = "";
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
  return utf8;
}

std::wstring Wide(const std::string& utf8) {
  wchar_t wide[512] = L"";
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 512);
  return wide;
}

// The text of a window of the program; never waits for more than a second on a busy window.
std::string TextOf(HWND window) {
  wchar_t text[512] = L"";
  DWORD_PTR length = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG,
                      1000, &length);
  return Utf8(text);
}

// A visible top-level dialog of the program with this caption, or null.
HWND ProgramDialog(const char* caption) {
  struct Search {
    const char* caption;
    HWND found;
  } search{caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(parameter);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char name[16] = "";
        GetClassNameA(window, name, sizeof name);
        if (process == program.dwProcessId && IsWindowVisible(window) &&
            std::strcmp(name, "#32770") == 0 && TextOf(window) == s.caption) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialog(const char* caption) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = ProgramDialog(caption)) != nullptr; }, 30s);
  return found;
}

// Keyboard input goes to the window that has the focus, so the window is brought to the front.
bool BringToFront(HWND window) {
  return WaitUntil(
      [&] {
        SetForegroundWindow(window);
        return GetForegroundWindow() == window;
      },
      10s);
}

void PressKey(WORD key) {
  INPUT input[2]{};
  input[0].type = input[1].type = INPUT_KEYBOARD;
  input[0].ki.wVk = input[1].ki.wVk = key;
  input[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, input, sizeof(INPUT));
}

// Each character as typed, whatever the keyboard layout.
void Type(const std::string& text) {
  for (wchar_t c : Wide(text)) {
    INPUT input[2]{};
    input[0].type = input[1].type = INPUT_KEYBOARD;
    input[0].ki.wScan = input[1].ki.wScan = static_cast<WORD>(c);
    input[0].ki.dwFlags = KEYEVENTF_UNICODE;
    input[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    SendInput(2, input, sizeof(INPUT));
  }
}

// The control of a dialog that shows this text, or null.
HWND ChildWithText(HWND dialog, const std::string& text) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (TextOf(c) == text) return c;
  }
  return nullptr;
}

// Picks a file in the chooser that `button` opens, typing its path.
bool ChooseWithKeyboard(HWND button, const char* caption, const std::string& path) {
  PostMessageA(button, BM_CLICK, 0, 0);
  HWND chooser = WaitForDialog(caption);
  if (chooser == nullptr || !BringToFront(chooser)) return false;
  Type(path);
  PressKey(VK_RETURN);
  return WaitUntil([&] { return !IsWindow(chooser); }, 20s);
}

int CountChildren(HWND dialog) {
  int count = 0;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) ++count;
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: drive_trimmox PROGRAM.exe SAMPLE FRAMES OUTPUT [--hold]\n");
    return 2;
  }
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != argc) return Fail("cannot read the command line");
  std::string sample = Utf8(arguments[2]), output = Utf8(arguments[4]);
  for (std::string* path : {&sample, &output}) {
    for (char& c : *path) c = c == '/' ? '\\' : c;
  }
  const std::string frames = argv[3];
  const bool hold = argc > 5 && std::strcmp(argv[5], "--hold") == 0;

  std::wstring command = std::wstring(L"\"") + arguments[1] + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &program)) {
    return Fail("cannot start the program");
  }

  HWND main = WaitForDialog("Trimmox");
  if (main == nullptr) return Fail("no window captioned \"Trimmox\"");
  if (CountChildren(main) != 41) return Fail("the window does not hold its 41 controls");
  if (TextOf(GetDlgItem(main, IDC_GO)) != "Go !") return Fail("IDC_GO does not read \"Go !\"");

  if (!ChooseWithKeyboard(GetDlgItem(main, IDC_INPUT_FILE), "Load MP3 File", sample)) {
    return Fail("no file chosen with the chooser \"Load MP3 File\"");
  }

  HWND frameCount = GetDlgItem(main, IDC_FRAMES);
  HWND input = GetDlgItem(main, IDC_INPUT_FILE);
  const bool loaded = WaitUntil(
      [&] { return !TextOf(frameCount).empty() && TextOf(input) == "Input File"; }, 60s);
  if (!loaded) return Fail("the load does not end");
  const std::string shown = TextOf(frameCount);
  std::printf("Frames: %s\n", shown.c_str());
  if (shown != frames) return Fail(("expected " + frames + " frames").c_str());
  if (TextOf(GetDlgItem(main, IDC_INPUT_PATH)) != sample) return Fail("the path box is wrong");

  // The cut: the range typed, the output chosen, Go !, and the box that tells the result.
  SetDlgItemTextA(main, IDC_BEGIN, "10");
  SetDlgItemTextA(main, IDC_END, "20");
  if (!ChooseWithKeyboard(GetDlgItem(main, IDC_OUTPUT_FILE), "Output File", output)) {
    return Fail("no file chosen with the chooser \"Output File\"");
  }
  if (TextOf(GetDlgItem(main, IDC_OUTPUT_PATH)) != output) return Fail("the output box is wrong");
  PostMessageA(GetDlgItem(main, IDC_GO), BM_CLICK, 0, 0);
  HWND infos = WaitForDialog("Infos");
  if (infos == nullptr) return Fail("the cut shows no \"Infos\" box");
  if (ChildWithText(infos, "Done") == nullptr) return Fail("the \"Infos\" box does not say Done");
  if (!BringToFront(infos)) return Fail("the \"Infos\" box does not come to the front");
  PressKey(VK_RETURN);
  if (!WaitUntil([&] { return !IsWindow(infos); }, 10s)) return Fail("Enter leaves the box open");
  WIN32_FILE_ATTRIBUTE_DATA written{};
  if (!GetFileAttributesExW(Wide(output).c_str(), GetFileExInfoStandard, &written)) {
    return Fail("the cut wrote no output file");
  }
  // Ten frames of 417 bytes, some padded by one.
  if (written.nFileSizeLow < 4170 || written.nFileSizeLow > 4180) return Fail("wrong output size");
  std::printf("Cut: %lu bytes\n", written.nFileSizeLow);
  if (TextOf(GetDlgItem(main, IDC_GO)) != "Go !") return Fail("IDC_GO does not read \"Go !\" again");

  if (hold) {
    std::printf("loaded\n");
    std::fflush(stdout);
    char line[8];
    std::fgets(line, sizeof line, stdin);
  }

  if (!BringToFront(main)) return Fail("the main window does not come to the front");
  PressKey(VK_ESCAPE);
  if (WaitForSingleObject(program.hProcess, 20000) != WAIT_OBJECT_0) {
    return Fail("Esc does not end the program");
  }
  DWORD status = 0;
  GetExitCodeProcess(program.hProcess, &status);
  std::printf("Exit status: %lu\n", status);
  if (status != 1) return Fail("the exit status is not 1");
  return 0;
}
