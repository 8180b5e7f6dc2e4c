#pragma once
// The VBR header of the file that the last successful load scanned, read as the command line's
// info reads it: in the file itself, at the first frame of the frame table.

#include "analysis/vbr_header.h"
#include "ui/app_record.h"

// Kind None when the file has none, or when it can no longer be read.
VbrHeader LoadedVbrHeader(const AppRecord& app);
