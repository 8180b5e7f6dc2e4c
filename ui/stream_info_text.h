#pragma once
// The texts that show the stream information, one per value static of the main window, and the
// label that stands beside each. The window and the command-line front end both use them.

#include <array>

#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"

struct StreamInfoTexts {
  char mpegVersion[16];
  char layer[16];
  char durationHms[32];
  char durationSeconds[32];
  char frames[16];
  char bitrate[32];
  char sampleRate[40];
  char id3v1[4];
  char id3v2[4];
  char badFrames[16];
  char wave[4];
};

StreamInfoTexts FormatStreamInfo(const StreamInfo& info);

// A value static: its control, the label beside it, and its text.
struct StreamInfoRow {
  int controlId;
  const char* label;
  const char* (*text)(const StreamInfoTexts& texts);
};

// In the order the window writes its statics.
extern const std::array<StreamInfoRow, 11> kStreamInfoRows;

// The window's "VBR Tag" value: the kind of VBR header in the first frame, "Xing", "Info" or
// "VBRI", or "No".
const char* VbrTagText(VbrHeader::Kind kind);
