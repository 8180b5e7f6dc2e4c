#pragma once
// The tests of the window layer find the windows it opens as a user sees them: by their caption.

#include <windows.h>

#include <chrono>
#include <cstring>
#include <thread>

// A visible top-level window of this process with the caption, or null. Tests run side by side,
// each in a process of its own, and show windows of one caption: every window is looked at, not
// only the first of that caption, which may stay another process's for long.
inline HWND FindOwnWindow(const char* caption) {
  struct Search {
    const char* caption;
    HWND found;
  } search{caption, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(parameter);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char text[256] = "";
        if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
        GetWindowTextA(window, text, sizeof text);
        if (std::strcmp(text, s.caption) != 0) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The same, once it exists; null after the timeout.
inline HWND WaitForWindow(const char* caption,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (HWND window = FindOwnWindow(caption)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}
