#pragma once
// trimmox-cli split: one scan of the input, the pieces planned and named, then the split job
// (cutting/split_job.h) cuts them in order, each published whole.

#include "cli/command_line.h"
#include "platform/window.h"

// The exit status: a plan that cannot be made (bad points, a CUE sheet that does not parse, a
// name taken) refuses the split before anything is written.
int Split(WindowHandle dialog, const Options& options);
