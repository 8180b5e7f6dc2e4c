#pragma once
// The cut job: copies a range of frames of the loaded file, byte for byte, into a new file.

#include "analysis/stream_info.h"
#include "jobs/job_control.h"
#include "platform/file.h"

// What the command line may ask of a cut beyond what the window's cut does; all zero for the
// window. (A cut with bytes of its own around the frames is a piece: cutting/split_job.h.)
struct CutOptions {
  bool keepExisting;   // a file at the output's name is never replaced (--no-clobber)
  bool timeFractions;  // times may have fractions of a second; the window reads whole ones
};

// Exactly what the cut job reads: the paths, the texts of the Begin and End boxes and the mode as
// the window read them when the cut started, the loaded file's counts, where its audio starts, its stamp and its frame
// table, and the command line's options. job.text is the result text on exit, begin and end the
// range it read.
struct CutJobBlock {
  JobBlock job;
  char inputPath[kPathSize];
  char outputPath[kPathSize];
  char beginText[kPathSize];
  char endText[kPathSize];
  bool byFrame;  // the Frame button was checked, else Time
  uint32_t frameCount;
  uint32_t firstAudio;  // the first audio frame (FirstAudioFrame): times count from its start
  FileStamp inputStamp;  // the input as the load found it: a cut copies from that file only
  FrameEntry* const* frameTableRef;  // the record's member, so it leads to the current table
  CutOptions options;
  uint32_t begin;  // out: the range the cut used, once it was read
  uint32_t end;
};

// The worker routine; its parameter is a CutJobBlock. It always returns 1.
unsigned CutJob(void* cutJobBlock);
