#pragma once
// The VBR header of the file that the last successful load scanned, read in the file itself at the
// first frame of the frame table. The main dialog reads it once a load is Done and keeps it in the
// record, where the window's static and the command line's info take it.

#include "analysis/vbr_header.h"
#include "ui/app_record.h"

// Kind None when the file has none, or when it can no longer be read.
VbrHeader LoadedVbrHeader(const AppRecord& app);
