#pragma once
// The play job: a range of the loaded file heard as a piece of it will sound (cutting/play_plan.h),
// decoded and played on a worker of its own, through the system's decoder and audio output
// (platform/audio.h). A stop silences the output at once. Only the window links it.

#include <atomic>
#include <cstdint>

#include "analysis/vbr_header.h"
#include "cutting/play_plan.h"
#include "jobs/job_control.h"

// Exactly what the play job reads: the loaded file's path, its stamp, its frame table and the VBR
// header its load read, and what to play of which frames (PlanPlaying). job.text is the result
// text on exit: "Done" once all was heard, "Canceled" after a stop, else why nothing (more) plays.
// heard is where the sound stands for a cursor over the file: the sample of the source's raw
// output heard last, kNothingHeard before the first.
struct PlayJobBlock {
  JobBlock job;
  char inputPath[kPathSize];
  FileStamp inputStamp;
  FrameEntry* const* frameTableRef;  // the record's member, so it leads to the current table
  uint32_t frameCount;
  VbrHeader vbr;
  int32_t layer;
  uint32_t begin, end;
  PlayChoice choice;
  std::atomic<uint64_t> heard;
};

constexpr uint64_t kNothingHeard = ~uint64_t{0};

// The worker routine; its parameter is a PlayJobBlock. It always returns 1.
unsigned PlayJob(void* playJobBlock);
