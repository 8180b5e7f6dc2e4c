#include "cutting/cut_job.h"

#include <cstdint>
#include <new>

#include "cutting/cut_range.h"
#include "cutting/frame_copy.h"
#include "jobs/result_texts.h"
#include "platform/file.h"
#include "platform/output_file.h"

namespace {

// A report is due at least once every this many frames copied, about half a megabyte, so that
// a stop request waits for a fraction of a millisecond.
constexpr uint32_t kQuietFrames = 1024;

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
  return ReadTimeRange(block.beginText, block.endText, block.frameCount, block.durationSeconds,
                       block.begin, block.end);
}

// Whether the open input is still the file that the load scanned: the same file, size, time of
// its last write and of its last change. A rewrite in place that puts the time of writing back
// still changes the latter.
bool InputAsLoaded(const Cut& cut) {
  FileStamp stamp{};
  return GetFileStamp(cut.input, stamp) && SameFileStamp(stamp, cut.block.inputStamp);
}

// Opens the input, which must still be the file that the load scanned (it is read no further than
// its size then), then the output, which must not lead to the input by any name or link. Nothing
// at the output's name is touched before the cut is published.
const char* OpenFiles(Cut& cut) {
  if (!OpenFileForReading(cut.input, cut.block.inputPath)) return kCantOpenFile;
  if (!InputAsLoaded(cut)) return kReadFailed;
  const FileStamp& loaded = cut.block.inputStamp;
  LimitFileReads(cut.input, loaded.size);
  if (!OpenOutputFile(cut.output, cut.block.outputPath, cut.block.options.replaceLinks)) {
    return kCantOpenFile;
  }
  LetWritesWaitWhile(cut.output.file, NoStopRequested, &cut.block.job);
  FileIdentity target{};
  bool exists = false;
  if (!GetOutputTargetIdentity(cut.output, target, exists)) return kCantOpenFile;
  const bool isInput = exists && target.device == loaded.identity.device &&
                       target.inode == loaded.identity.inode;
  return isInput ? kCantOpenFile : nullptr;
}

bool WriteAll(File& file, const uint8_t* bytes, uint32_t count) {
  return count == 0 || WriteFileBytes(file, bytes, count) == count;
}

// A cut that ended with whole frames ("Done", or "Canceled" after a stop) takes the output's name.
// A stop never costs what stands there: the frames copied so far take the name only where it is
// free, and are dropped where a file has it (one that was there, or one that came meanwhile).
// A write that gave up waiting for a reader because a stop came (a pipe that nobody reads) ends
// as that stop: what went out stays out.
const char* Publish(Cut& cut, const char* result) {
  if (cut.output.file.writeStopped && PollStop(cut.block.job, cut.lock)) return kCanceled;
  if (result != kDone && result != kCanceled) return result;
  const bool stopped = result == kCanceled;
  switch (PublishOutputFile(cut.output, !stopped && !cut.block.options.keepExisting)) {
    case Publication::Published: return result;
    case Publication::NameTaken: return stopped ? kCanceled : kCantOpenFile;
    case Publication::Failed: break;
  }
  return kCantWriteFile;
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
  cut.buffer = static_cast<uint8_t*>(::operator new(
      CopyBufferSize(kCopyChunkSize), std::align_val_t{kCopyBufferAlignment}, std::nothrow));
  if (cut.buffer == nullptr) return kNotEnoughMemory;
  if (const char* failure = OpenFiles(cut)) return failure;

  SetUpProgressBar(block.job);
  cut.shown = ProgressShown{block.job.progressBar, block.job.percentText, block.end - block.begin,
                            kQuietFrames};
  uint32_t endedAt = block.begin;
  const CutOptions& options = block.options;
  if (!WriteAll(cut.output.file, options.leadIn, options.leadInSize)) return kCantWriteFile;
  const char* result = CopyFrames(cut.input, cut.output.file, *block.frameTableRef, block.begin,
                                  block.end, CopyBuffer{cut.buffer, kCopyChunkSize}, cut.reports,
                                  endedAt);
  // Each frame showed the frames before it; after a complete copy this counts the last one too,
  // and the bar stands at its end.
  ShowProgress(cut.shown, endedAt - block.begin);
  // The copy trusts the kernel with the bytes: what it copied is the loaded file's only if the
  // file is still that one now.
  if ((result == kDone || result == kCanceled) && !InputAsLoaded(cut)) result = kReadFailed;
  CloseFile(cut.input);
  if (result == kDone && !WriteAll(cut.output.file, options.leadOut, options.leadOutSize)) {
    result = kCantWriteFile;
  }
  if (result == kCanceled && options.discardWhenStopped) return result;
  return Publish(cut, result);
}

}  // namespace

unsigned CutJob(void* cutJobBlock) {
  auto& block = *static_cast<CutJobBlock*>(cutJobBlock);
  Cut cut{block};
  const char* result = RunCut(cut);
  CloseFile(cut.input);
  DiscardOutputFile(cut.output);  // a cut that was published has nothing left to discard
  ::operator delete(cut.buffer, std::align_val_t{kCopyBufferAlignment});
  EndJob(block.job, cut.lock, result);
  return 1;
}
