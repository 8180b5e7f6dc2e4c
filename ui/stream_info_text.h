#pragma once
// The texts that show the stream information: one per value static of the main window, with the
// label that stands beside it. The window and the command-line front end both use them.

#include <array>
#include <cstddef>

#include "analysis/stream_info.h"

struct StreamInfoText {
  int controlId;
  const char* label;
  char text[64];
};

constexpr size_t kStreamInfoTextCount = 11;
using StreamInfoTexts = std::array<StreamInfoText, kStreamInfoTextCount>;

// In the order the window writes its statics.
StreamInfoTexts FormatStreamInfo(const StreamInfo& info);
