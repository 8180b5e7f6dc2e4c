#include "cutting/cut_job.h"

#include <cstdint>

#include "cutting/cut_range.h"
#include "cutting/frame_copy.h"
#include "cutting/job_files.h"
#include "jobs/result_texts.h"
#include "platform/file.h"

namespace {

bool FrameCopied(void* context, uint32_t place);

struct Cut {
  CutJobBlock& block;
  NamedLock lock{};
  File input{};
  OutputFile output{};
  ProgressShown shown{};
  WorkReports reports{FrameCopied, this};
  uint8_t* buffer = nullptr;
};

bool IsEmpty(const char* path) { return path[0] == '\0'; }

bool ReadRange(CutJobBlock& block) {
  if (block.byFrame) {
    return ReadFrameRange(block.beginText, block.endText, block.frameCount, block.begin, block.end);
  }
  return ReadTimeRange(block.beginText, block.endText, block.options.timeFractions,
                       *block.frameTableRef, block.firstAudio, block.frameCount, block.begin,
                       block.end);
}

// Opens the input, then the output; nothing at the output's name is touched before the cut is
// published.
const char* OpenFiles(Cut& cut) {
  if (const char* failure = OpenLoadedInput(cut.input, cut.block.inputPath, cut.block.inputStamp)) {
    return failure;
  }
  return OpenJobOutput(cut.output, cut.block.outputPath, false, cut.block.job, cut.block.inputStamp);
}

// After each frame, told its place in the range: the stop poll, then the frames copied before
// this one shown.
bool FrameCopied(void* context, uint32_t place) {
  Cut& cut = *static_cast<Cut*>(context);
  if (PollStop(cut.block.job, cut.lock)) return false;
  cut.reports.quietUntil = ShowProgress(cut.shown, place);
  return true;
}

const char* RunCut(Cut& cut) {
  CutJobBlock& block = cut.block;
  if (const char* ended = BeginJob(block.job, cut.lock)) return ended;
  const char* invalid = nullptr;
  if (IsEmpty(block.outputPath)) invalid = kInvalidOutputFile;
  if (IsEmpty(block.inputPath)) invalid = kInvalidInputFile;
  if (invalid != nullptr) return invalid;
  if (!ReadRange(block)) return kInvalidRange;
  cut.buffer = NewCopyBuffer();
  if (cut.buffer == nullptr) return kNotEnoughMemory;
  if (const char* failure = OpenFiles(cut)) return failure;

  SetUpProgressBar(block.job);
  cut.shown = ProgressShown{block.job.progressBar, block.job.percentText, block.end - block.begin,
                            kQuietFrames};
  uint32_t endedAt = block.begin;
  const char* result = CopyFrames(cut.input, cut.output.file, *block.frameTableRef, block.begin,
                                  block.end, CopyBuffer{cut.buffer, kCopyChunkSize}, cut.reports,
                                  endedAt);
  // Each frame showed the frames before it; after a complete copy this counts the last one too,
  // and the bar stands at its end.
  ShowProgress(cut.shown, endedAt - block.begin);
  // The copy trusts the kernel with the bytes: what it copied is the loaded file's only if the
  // file is still that one now.
  if ((result == kDone || result == kCanceled) && !InputAsLoaded(cut.input, block.inputStamp)) {
    result = kReadFailed;
  }
  CloseFile(cut.input);
  return PublishJobOutput(cut.output, block.job, cut.lock, result, block.options.keepExisting);
}

}  // namespace

unsigned CutJob(void* cutJobBlock) {
  auto& block = *static_cast<CutJobBlock*>(cutJobBlock);
  Cut cut{block};
  const char* result = RunCut(cut);
  CloseFile(cut.input);
  DiscardOutputFile(cut.output);  // a cut that was published has nothing left to discard
  DeleteCopyBuffer(cut.buffer);
  EndJob(block.job, cut.lock, result);
  return 1;
}
