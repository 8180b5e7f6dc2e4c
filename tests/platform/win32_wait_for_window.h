#pragma once
// The tests of the window layer find the windows it opens as a user sees them: by their caption.

#include <windows.h>

#include <chrono>
#include <thread>

// A top-level window of this process with the caption, once it exists; null after the timeout.
inline HWND WaitForWindow(const char* caption,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    HWND window = FindWindowA(nullptr, caption);
    DWORD process = 0;
    if (window != nullptr) GetWindowThreadProcessId(window, &process);
    // Tests run side by side, each in a process of its own, and show windows of one caption.
    if (process == GetCurrentProcessId() && IsWindowVisible(window)) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}
