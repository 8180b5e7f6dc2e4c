#pragma once
// trimmox-cli levels: the loudest level of each step of playing time, from the levels that the
// scan reads out of every frame (analysis/frame_level.h).

#include "cli/command_line.h"
#include "platform/window.h"

int Levels(WindowHandle dialog, const Options& options);
