// Drives the real Trimmox.exe as a user does, with every wait under a time limit; on any failure
// the programs it started are ended:
// - starts it with the sample named on its command line, as Explorer's "Open with" does, finds its
//   window by the caption and waits until the load has shown the frame count and the VBR header;
// - starts a second copy, whose "Infos" box says that another Trimmox is running, closes the box
//   with Enter and that copy with Esc;
// - in the first, presses "Input File", types the sample's path into the system's open chooser and
//   presses Enter; clicks the overview strip at 30 % with the left button and at 60 % with the
//   right one, and expects Begin and End within a frame of those places; cuts frames 10 to 19 into OUTPUT, chosen with the save chooser, and closes the
//   "Infos" box that says "Done" with Enter; presses Play and closes the box that says there is no
//   audio output device (Wine's, here) with Enter; then presses Esc and expects exit status 1;
// - starts it with a file that does not exist, whose "Infos" box says "Can't open file" and why on
//   a second line;
// - every "Infos" box comes over the main window, on the screen before the box.
//
// Usage: drive_trimmox PROGRAM.exe SAMPLE FRAMES VBRTAG OUTPUT [--hold]
//   --hold: once the file is cut, print "loaded" and wait for a line on standard input before
//           pressing Esc (a screenshot is taken meanwhile).

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "res/resource_ids.h"

namespace {

using namespace std::chrono_literals;

// The copies of the program started so far, ended when the drive fails.
std::vector<PROCESS_INFORMATION> programs;

int Fail(const std::string& what) {
  std::fprintf(stderr, "drive_trimmox: %s\n", what.c_str());
  for (const PROCESS_INFORMATION& program : programs) TerminateProcess(program.hProcess, 99);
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
HWND ProgramDialog(const PROCESS_INFORMATION& program, const char* caption) {
  struct Search {
    DWORD process;
    const char* caption;
    HWND found;
  } search{program.dwProcessId, caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(parameter);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char name[16] = "";
        GetClassNameA(window, name, sizeof name);
        if (process == s.process && IsWindowVisible(window) &&
            std::strcmp(name, "#32770") == 0 && TextOf(window) == s.caption) {
          s.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForDialog(const PROCESS_INFORMATION& program, const char* caption) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = ProgramDialog(program, caption)) != nullptr; }, 30s);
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

// Picks a file in the chooser that `button` opens, typing its path.
bool ChooseWithKeyboard(const PROCESS_INFORMATION& program, HWND button, const char* caption,
                        const std::string& path) {
  PostMessageA(button, BM_CLICK, 0, 0);
  HWND chooser = WaitForDialog(program, caption);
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

// Starts the program with its command line's arguments after its own name.
bool Start(const std::wstring& program, const std::wstring& arguments, PROCESS_INFORMATION& started) {
  std::wstring command = L"\"" + program + L"\"" + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started)) {
    return false;
  }
  programs.push_back(started);
  return true;
}

// Esc on the window, and the program's end with exit status 1.
bool EndsWithEsc(const PROCESS_INFORMATION& program, HWND window) {
  if (!BringToFront(window)) return false;
  PressKey(VK_ESCAPE);
  if (WaitForSingleObject(program.hProcess, 20000) != WAIT_OBJECT_0) return false;
  DWORD status = 0;
  GetExitCodeProcess(program.hProcess, &status);
  std::printf("Exit status: %lu\n", status);
  return status == 1;
}

// The "Infos" box of the program, once it shows a text for which `says` holds; closed with Enter.
bool InfosBoxSays(const PROCESS_INFORMATION& program, const std::function<bool(const std::string&)>& says,
                  std::string& shown) {
  HWND infos = WaitForDialog(program, "Infos");
  if (infos == nullptr) return false;
  // Every box goes over the main window, which is on the screen before it, also at the start.
  HWND owner = GetWindow(infos, GW_OWNER);
  if (owner == nullptr || !IsWindowVisible(owner) || TextOf(owner) != "Trimmox") {
    std::fprintf(stderr, "drive_trimmox: an \"Infos\" box over no window on the screen\n");
    return false;
  }
  for (HWND c = GetWindow(infos, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (says(TextOf(c))) shown = TextOf(c);
  }
  if (shown.empty() || !BringToFront(infos)) return false;
  PressKey(VK_RETURN);
  return WaitUntil([&] { return !IsWindow(infos); }, 10s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: drive_trimmox PROGRAM.exe SAMPLE FRAMES VBRTAG OUTPUT [--hold]\n");
    return 2;
  }
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count != argc) return Fail("cannot read the command line");
  std::string sample = Utf8(arguments[2]), output = Utf8(arguments[5]);
  for (std::string* path : {&sample, &output}) {
    for (char& c : *path) c = c == '/' ? '\\' : c;
  }
  const std::wstring exe = arguments[1];
  const std::string frames = argv[3], vbrTag = argv[4];
  const bool hold = argc > 6 && std::strcmp(argv[6], "--hold") == 0;

  // Started with the sample, as Explorer starts it for "Open with".
  PROCESS_INFORMATION first{};
  if (!Start(exe, L" \"" + Wide(sample) + L"\"", first)) return Fail("cannot start the program");
  HWND main = WaitForDialog(first, "Trimmox");
  if (main == nullptr) return Fail("no window captioned \"Trimmox\"");
  if (CountChildren(main) != 45) {
    return Fail("the window does not hold its 42 controls, the strip, Play and \"Split...\"");
  }
  if (TextOf(GetDlgItem(main, IDC_GO)) != "Go !") return Fail("IDC_GO does not read \"Go !\"");
  HWND frameCount = GetDlgItem(main, IDC_FRAMES);
  HWND input = GetDlgItem(main, IDC_INPUT_FILE);
  auto loaded = [&] {
    return WaitUntil([&] { return !TextOf(frameCount).empty() && TextOf(input) == "Input File"; },
                     60s);
  };
  if (!loaded()) return Fail("the load of the file named on the command line does not end");
  if (TextOf(frameCount) != frames) return Fail("expected " + frames + " frames");
  if (TextOf(GetDlgItem(main, IDC_INPUT_PATH)) != sample) return Fail("the path box is wrong");
  const std::string tag = TextOf(GetDlgItem(main, IDC_VBR_TAG));
  std::printf("Started with the file: %s frames, VBR Tag %s\n", frames.c_str(), tag.c_str());
  if (tag != vbrTag) return Fail("expected the VBR Tag " + vbrTag);

  // A second copy says that the first runs.
  PROCESS_INFORMATION second{};
  if (!Start(exe, L"", second)) return Fail("cannot start a second copy");
  std::string said;
  const bool toldOfTheFirst = InfosBoxSays(
      second, [](const std::string& text) { return text.rfind("Another Trimmox is running", 0) == 0; },
      said);
  if (!toldOfTheFirst) return Fail("the second copy does not say that another Trimmox is running");
  std::printf("Second copy: %s\n", said.c_str());
  HWND secondWindow = WaitForDialog(second, "Trimmox");
  if (secondWindow == nullptr || !EndsWithEsc(second, secondWindow)) {
    return Fail("the second copy does not end with Esc and status 1");
  }

  SetDlgItemTextA(main, IDC_FRAMES, "");
  if (!ChooseWithKeyboard(first, input, "Load MP3 File", sample)) {
    return Fail("no file chosen with the chooser \"Load MP3 File\"");
  }
  if (!loaded()) return Fail("the load does not end");
  const std::string shown = TextOf(frameCount);
  std::printf("Frames: %s\n", shown.c_str());
  if (shown != frames) return Fail("expected " + frames + " frames");
  if (TextOf(GetDlgItem(main, IDC_INPUT_PATH)) != sample) return Fail("the path box is wrong");

  // The strip: a left click at 30 % sets Begin, a right click at 60 % End.
  HWND strip = GetDlgItem(main, IDC_STRIP);
  RECT room{};
  if (strip == nullptr || !GetClientRect(strip, &room) || room.right < 100) {
    return Fail("no overview strip under the controls");
  }
  const auto at = [&](double share) { return MAKELPARAM(std::lround(room.right * share), room.bottom / 2); };
  PostMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, at(0.3));
  PostMessageA(strip, WM_LBUTTONUP, 0, at(0.3));
  PostMessageA(strip, WM_RBUTTONDOWN, MK_RBUTTON, at(0.6));
  const auto placed = [&](int id, double share) {
    const std::string text = TextOf(GetDlgItem(main, id));
    return !text.empty() && std::abs(std::stod(text) - std::stod(frames) * share) <= 1.0 +
                                std::stod(frames) / room.right;
  };
  if (!WaitUntil([&] { return placed(IDC_BEGIN, 0.3) && placed(IDC_END, 0.6); }, 10s)) {
    return Fail("clicks on the strip at 30 % and 60 % give Begin " +
                TextOf(GetDlgItem(main, IDC_BEGIN)) + " and End " + TextOf(GetDlgItem(main, IDC_END)));
  }
  std::printf("Strip: Begin %s, End %s\n", TextOf(GetDlgItem(main, IDC_BEGIN)).c_str(),
              TextOf(GetDlgItem(main, IDC_END)).c_str());

  // The cut: the range typed, the output chosen, Go !, and the box that tells the result.
  SetDlgItemTextA(main, IDC_BEGIN, "10");
  SetDlgItemTextA(main, IDC_END, "20");
  if (!ChooseWithKeyboard(first, GetDlgItem(main, IDC_OUTPUT_FILE), "Output File", output)) {
    return Fail("no file chosen with the chooser \"Output File\"");
  }
  if (TextOf(GetDlgItem(main, IDC_OUTPUT_PATH)) != output) return Fail("the output box is wrong");
  PostMessageA(GetDlgItem(main, IDC_GO), BM_CLICK, 0, 0);
  if (!InfosBoxSays(first, [](const std::string& text) { return text == "Done"; }, said)) {
    return Fail("the cut shows no \"Infos\" box that says Done and closes with Enter");
  }
  WIN32_FILE_ATTRIBUTE_DATA written{};
  if (!GetFileAttributesExW(Wide(output).c_str(), GetFileExInfoStandard, &written)) {
    return Fail("the cut wrote no output file");
  }
  // Ten frames of 417 bytes, some padded by one.
  if (written.nFileSizeLow < 4170 || written.nFileSizeLow > 4180) return Fail("wrong output size");
  std::printf("Cut: %lu bytes\n", written.nFileSizeLow);
  if (TextOf(GetDlgItem(main, IDC_GO)) != "Go !") return Fail("IDC_GO does not read \"Go !\" again");

  // Play, where Wine has no audio output: the box with the system's reason, and Play again.
  HWND play = GetDlgItem(main, IDC_PLAY);
  if (play == nullptr || TextOf(play) != "Play") return Fail("no button that reads \"Play\"");
  PostMessageA(play, BM_CLICK, 0, 0);
  const bool toldNoDevice = InfosBoxSays(
      first, [](const std::string& text) { return text.rfind("No audio output device: ", 0) == 0; },
      said);
  if (!toldNoDevice) return Fail("Play without an audio output shows no box that says so");
  std::printf("Play: %s\n", said.c_str());
  if (!WaitUntil([&] { return TextOf(play) == "Play"; }, 10s)) return Fail("Play does not read \"Play\" again");

  if (hold) {
    std::printf("loaded\n");
    std::fflush(stdout);
    char line[8];
    std::fgets(line, sizeof line, stdin);
  }
  if (!EndsWithEsc(first, main)) return Fail("Esc does not end the program with status 1");

  // A file that cannot be opened: the result, and why on the second line.
  PROCESS_INFORMATION missing{};
  if (!Start(exe, L" \"" + Wide(sample) + L".missing\"", missing)) {
    return Fail("cannot start the program with a missing file");
  }
  const bool toldWhy = InfosBoxSays(
      missing,
      [](const std::string& text) {
        const size_t end = text.find('\n');
        return text.rfind("Can't open file\n", 0) == 0 && end + 1 < text.size();
      },
      said);
  if (!toldWhy) return Fail("a missing file's box does not say \"Can't open file\" and why");
  std::printf("Missing file: %s\n", said.c_str());
  HWND missingWindow = WaitForDialog(missing, "Trimmox");
  if (missingWindow == nullptr || TextOf(GetDlgItem(missingWindow, IDC_INPUT_PATH)) != "") {
    return Fail("the path box still shows the missing file");
  }
  if (!EndsWithEsc(missing, missingWindow)) return Fail("Esc does not end the program");
  return 0;
}
