#pragma once
// The load job: scans the chosen input file on a worker thread and stores its frame table and
// summary where the window keeps them.

#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"
#include "jobs/job_control.h"
#include "platform/file.h"

// Exactly what the load job reads and writes. job.text holds the input path on entry and the
// result text on exit; the pointers lead to the window's record, which the job writes only at its
// start (the reset) and at the end of a successful scan, before it posts its end.
struct LoadJobBlock {
  JobBlock job;
  StreamInfo* streamInfo;
  FrameEntry** frameTable;
  char* inputPath;         // kPathSize characters
  FileStamp* inputStamp;   // the file that inputPath named when it was scanned
  VbrHeader* vbrHeader;    // the one in the table's first frame (kind None for none)
  bool withLevels;         // the scan reads each frame's level too (StreamInfo::hasLevels)
};

// The worker routine; its parameter is a LoadJobBlock. It always returns 1.
unsigned LoadJob(void* loadJobBlock);
