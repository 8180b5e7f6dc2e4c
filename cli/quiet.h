#pragma once
// trimmox-cli quiet: the pauses of a file, found from the levels that the scan reads out of every
// frame (analysis/pauses.h), a line or a JSON object each.

#include "cli/command_line.h"
#include "platform/window.h"

int Quiet(WindowHandle dialog, const Options& options);
