#include "tests/support/recording_window.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "res/resource_ids.h"

struct WindowObject {
  int controlId;
};

namespace {

struct State {
  std::mutex mutex;
  std::condition_variable posted;
  WindowObject dialog{0};
  std::map<int, std::unique_ptr<WindowObject>> controls;
  std::map<int, std::string> editTexts;
  std::map<int, int> checkStates;
  std::vector<WindowCall> calls;
  std::vector<int32_t> positions;
  std::vector<std::string> percentTexts;
  std::deque<uint32_t> messages;
  std::function<void(size_t)> positionHook;
};

// Never destroyed: a worker may still be returning when the process ends.
State& state() {
  static State* instance = new State;
  return *instance;
}

}  // namespace

WindowHandle GetDialogItem(WindowHandle, int controlId) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  auto& control = s.controls[controlId];
  if (!control) control = std::make_unique<WindowObject>(WindowObject{controlId});
  return control.get();
}

void PostWindowMessage(WindowHandle window, uint32_t message) {
  State& s = state();
  // Notified under the lock: once the waiter goes on, the poster is done with the condition.
  std::lock_guard<std::mutex> guard(s.mutex);
  s.calls.push_back({WindowCall::Message, window->controlId, message, 0, 0, {}});
  if (window == &s.dialog) s.messages.push_back(message);
  s.posted.notify_all();
}

void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.calls.push_back({WindowCall::Range, progressBar->controlId, 0, low, high, {}});
}

void PostProgressPosition(WindowHandle, int32_t position) {
  State& s = state();
  std::function<void(size_t)> hook;
  size_t count;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    s.positions.push_back(position);
    hook = s.positionHook;
    count = s.positions.size();
  }
  if (hook) hook(count);
}

void SetControlText(WindowHandle control, const char* text) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.calls.push_back({WindowCall::Text, control->controlId, 0, 0, 0, text});
  if (control->controlId == IDC_PERCENT) s.percentTexts.push_back(text);
}

uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  const std::string& text = s.editTexts[edit->controlId];
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(text.size(), bufferSize - 1));
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

int ReadCheckState(WindowHandle button) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.checkStates[button->controlId];
}

namespace recording {

WindowHandle Dialog() { return &state().dialog; }

void Clear() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.calls.clear();
  s.positions.clear();
  s.percentTexts.clear();
  s.messages.clear();
  s.positionHook = nullptr;
}

void OnPosition(std::function<void(size_t count)> hook) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.positionHook = std::move(hook);
}

std::vector<WindowCall> Calls() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.calls;
}

std::vector<int32_t> Positions() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.positions;
}

std::vector<std::string> PercentTexts() {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  return s.percentTexts;
}

void SetEditText(int controlId, const std::string& text) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.editTexts[controlId] = text;
}

void SetCheckState(int controlId, int checkState) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  s.checkStates[controlId] = checkState;
}

bool WaitForMessage(uint32_t message, std::chrono::milliseconds timeout) {
  State& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  const bool arrived = s.posted.wait_for(lock, timeout, [&] {
    for (uint32_t m : s.messages) {
      if (m == message) return true;
    }
    return false;
  });
  if (!arrived) return false;
  for (auto it = s.messages.begin(); it != s.messages.end(); ++it) {
    if (*it == message) {
      s.messages.erase(it);
      break;
    }
  }
  return true;
}

}  // namespace recording
