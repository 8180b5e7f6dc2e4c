#pragma once
// The one record of all program state. It has static storage duration and is zero when the
// process starts; the window thread and the workers share it under the rules of the job starts.

#include <cstdint>

#include "analysis/load_job.h"
#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"
#include "cutting/cut_job.h"
#include "cutting/split_job.h"
#include "jobs/named_lock.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "ui/split_dialog.h"
#include "ui/strip_control.h"

struct AppRecord {
  StreamInfo streamInfo;         // the last analysis
  char outputPath[kPathSize];    // chosen output; empty: none
  CutOptions cutOptions;         // what the command line asks of its cuts; zero for the window
  char inputPath[kPathSize];     // the file the frame table describes; empty: none
  char loadingPath[kPathSize];   // the file the last load was given; inputPath once it is Done
  FileStamp inputStamp;          // that file as it was when it was scanned
  VbrHeader vbrHeader;           // that file's, which its load read
  WindowHandle dialogWindow;
  FrameEntry* frameTable;        // frameCount entries after a successful load, or null
  bool levelsWanted;             // the loads read each frame's level too (streamInfo.hasLevels)
  bool loadRunning;              // from the worker's start until its completion is handled
  bool cutRunning;
  bool splitRunning;
  CutJobBlock cutBlock;
  LoadJobBlock loadBlock;
  SplitJobBlock splitBlock;
  uint32_t cutThreadId;
  uint32_t loadThreadId;
  uint32_t splitThreadId;
  ThreadHandle threadHandle;     // the worker started last, until it is joined
  NamedLock cutLock;             // the window's own locks on the control words
  NamedLock loadLock;
  NamedLock splitLock;
  // The file named on the command line, loaded once the window shows: Cancelled (zero) for none,
  // Chosen with startPath, or why the name cannot be loaded.
  ChooserResult startFile;
  char startPath[kPathSize];
  StripState strip;              // the overview strip's view, cursor and the range it set
  // The play (ui/play_control.h), which has a worker, a lock and a thread of its own, as it may
  // run beside a cut or a split.
  bool playRunning;              // from the worker's start until it is joined
  NamedLock playLock;
  ThreadHandle playThread;
  uint32_t playThreadId;
  uint32_t playSamplesPerFrame;  // of the file that plays, for the cursor
  SplitDialogState splitDialog;  // the Split dialog's plan, which the window's split job runs
};

extern AppRecord appRecord;
