#include "cutting/cut_job.h"

#include <cstdint>
#include <new>

#include "cutting/cut_range.h"
#include "cutting/frame_copy.h"
#include "jobs/result_texts.h"
#include "platform/file.h"

namespace {

// A report is due at least once every this many frames copied, about half a megabyte, so that
// a stop request waits for a fraction of a millisecond.
constexpr uint32_t kQuietFrames = 1024;

bool FrameCopied(void* context, uint32_t index);

struct Cut {
  CutJobBlock& block;
  NamedLock lock{};
  File input{};
  File output{};
  uint32_t begin = 0;
  uint32_t end = 0;
  ProgressReports reports{};
  JobProgress progress{FrameCopied, this};
  uint8_t* buffer = nullptr;
};

bool IsEmpty(const char* path) { return path[0] == '\0'; }

bool ReadRange(Cut& cut) {
  const CutJobBlock& block = cut.block;
  if (block.byFrame) {
    return ReadFrameRange(block.beginText, block.endText, block.frameCount, cut.begin, cut.end);
  }
  return ReadTimeRange(block.beginText, block.endText, block.frameCount, block.durationSeconds,
                       cut.begin, cut.end);
}

// Opens the input, then the output without truncating it; the output is emptied only once it is
// known not to be the input (the same file through another name or a link included). The input's
// read lock already refuses the output's open then; the locks are advisory, so the identities are
// compared all the same before anything is lost.
bool OpenFiles(Cut& cut) {
  if (!OpenFileForReading(cut.input, cut.block.inputPath)) return false;
  if (!OpenFileForWriting(cut.output, cut.block.outputPath)) return false;
  FileIdentity input, output;
  if (!GetFileIdentity(cut.input, input) || !GetFileIdentity(cut.output, output)) return false;
  if (input.device == output.device && input.inode == output.inode) return false;
  return TruncateFile(cut.output);
}

// Reports the frames copied before frame index; returns the index below which the next reports
// may be left out.
uint32_t Report(Cut& cut, uint32_t index) {
  const uint32_t quiet = ReportProgress(cut.reports, index - cut.begin);
  return quiet > UINT32_MAX - cut.begin ? UINT32_MAX : cut.begin + quiet;
}

// After each frame: the stop poll, then the report of the frames copied before this one.
bool FrameCopied(void* context, uint32_t index) {
  Cut& cut = *static_cast<Cut*>(context);
  if (PollStop(cut.block.job, cut.lock)) return false;
  cut.progress.quietUntil = Report(cut, index);
  return true;
}

const char* RunCut(Cut& cut) {
  CutJobBlock& block = cut.block;
  if (!BeginJob(block.job, cut.lock)) return kCanceled;
  const char* invalid = nullptr;
  if (IsEmpty(block.outputPath)) invalid = kInvalidOutputFile;
  if (IsEmpty(block.inputPath)) invalid = kInvalidInputFile;
  if (invalid != nullptr) return invalid;
  if (!ReadRange(cut)) return kInvalidRange;
  cut.buffer = static_cast<uint8_t*>(::operator new(
      kCopyBufferSize, std::align_val_t{kCopyBufferAlignment}, std::nothrow));
  if (cut.buffer == nullptr) return kNotEnoughMemory;
  if (!OpenFiles(cut)) return kCantOpenFile;

  SetUpProgress(block.job);
  cut.reports = ProgressReports{block.job.progressBar, block.job.percentText, cut.end - cut.begin,
                                kQuietFrames};
  uint32_t endedAt = cut.begin;
  const char* result = CopyFrames(cut.input, cut.output, *block.frameTableRef, cut.begin, cut.end,
                                  cut.buffer, cut.progress, endedAt);
  // Each pass reported the frames before its own; after a complete copy this report counts the
  // last one too, and the bar stands at its end.
  Report(cut, endedAt);
  CloseFile(cut.input);
  // The last buffered bytes are written at the close; a failure there is a failed write too.
  if (!CloseFile(cut.output) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  return result;
}

}  // namespace

unsigned CutJob(void* cutJobBlock) {
  auto& block = *static_cast<CutJobBlock*>(cutJobBlock);
  Cut cut{block};
  const char* result = RunCut(cut);
  CloseFile(cut.input);
  CloseFile(cut.output);
  ::operator delete(cut.buffer, std::align_val_t{kCopyBufferAlignment});
  EndJob(block.job, cut.lock, result);
  return 1;
}
