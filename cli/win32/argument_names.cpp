// The arguments are checked in their wide form, which the system keeps as they were typed,
// against the code page that the C runtime converted them to for main.

#include "cli/argument_names.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "platform/win32/code_page.h"

// cmd.exe leaves wildcards to the program: the C runtime expands them before main, as a shell does
// on Linux (info *.mp3).
extern "C" {
int _dowildcard = -1;
}

namespace {

bool Fits(const std::wstring& name) {
  std::string narrow;
  return ToCodePage(name, GetACP(), narrow);
}

// The first name that a wildcard argument matches and the code page cannot hold, with the
// argument's folder before it as the runtime gives it; "" when there is none.
std::wstring UnheldMatch(const std::wstring& pattern) {
  const size_t folderEnd = pattern.find_last_of(L"\\/:");
  const std::wstring folder = folderEnd == std::wstring::npos ? L"" : pattern.substr(0, folderEnd + 1);
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return L"";
  std::wstring unheld;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L".." && !Fits(name)) unheld = folder + name;
  } while (unheld.empty() && FindNextFileW(search, &found));
  FindClose(search);
  return unheld;
}

std::wstring UnheldName(const std::wstring& argument) {
  if (!Fits(argument)) return argument;
  if (argument.find_first_of(L"*?") != std::wstring::npos) return UnheldMatch(argument);
  return L"";
}

// The name as it was typed: the code page cannot hold it, so a console is written in its wide
// form, anything else in UTF-8.
void TellRefusal(const std::wstring& name) {
  const std::wstring line =
      L"trimmox-cli: " + name + L": the name has characters that this system's code page cannot hold\n";
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0, written = 0;
  if (GetConsoleMode(error, &mode)) {
    WriteConsoleW(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size,
                      nullptr, nullptr);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
}

}  // namespace

bool ArgumentsFitCodePage() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return true;
  std::wstring unheld;
  // The program's own path is no name it reads.
  for (int i = 1; i < count && unheld.empty(); ++i) unheld = UnheldName(arguments[i]);
  LocalFree(arguments);
  if (unheld.empty()) return true;
  TellRefusal(unheld);
  return false;
}
