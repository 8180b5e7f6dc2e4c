#pragma once
// trimmox-cli split: one scan of the input, then its pieces in order, each a cut that follows the
// one before, published whole.

#include "cli/command_line.h"
#include "platform/window.h"

// The exit status: a plan that cannot be made (bad points, a CUE sheet that does not parse, a
// name taken) refuses the split before anything is written.
int Split(WindowHandle dialog, const Options& options);
