#pragma once
// The tests' window: records what the jobs asked of it and lets a test play the user's part
// (texts in the boxes, the check state of a button) and wait for a job's completion message.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"

struct WindowCall {
  enum Kind { Message, Range, Text } kind;
  int controlId;  // 0 for the dialog
  uint32_t message;
  int32_t low, high;
  std::string text;
};

namespace recording {

WindowHandle Dialog();
// Forgets every recorded call and every posted message; the boxes keep their texts.
void Clear();
std::vector<WindowCall> Calls();
// Every position posted to the progress bar, in order.
std::vector<int32_t> Positions();
// Every text set on the percentage control, in order.
std::vector<std::string> PercentTexts();

void SetEditText(int controlId, const std::string& text);
void SetCheckState(int controlId, int state);

// Called on the posting thread after each progress position, with the count posted so far; lets
// a test act at an exact point of a job.
void OnPosition(std::function<void(size_t count)> hook);

// Waits for the message to be posted to the dialog and takes it; false after the timeout.
bool WaitForMessage(uint32_t message, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace recording
