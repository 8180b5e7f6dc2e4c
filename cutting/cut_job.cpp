#include "cutting/cut_job.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "analysis/frame_header.h"
#include "cutting/cut_range.h"
#include "jobs/job_control.h"
#include "jobs/result_texts.h"
#include "platform/file.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"

namespace {

// The copy reads the input in runs of this size and writes them out whole, so that a frame costs
// no system call of its own. Far larger than the longest frame (2881 bytes).
constexpr uint32_t kCopyBufferSize = 1024 * 1024;
static_assert(kCopyBufferSize >= kMaxFrameLength);

struct Cut {
  JobBlock& block;
  AppRecord& app;
  NamedLock lock{};
  File input{};
  File output{};
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t index = 0;  // the frame being copied
  FrameHeader header{};
  int32_t lastPercent = 0;
  // The buffer holds the input from bufferBase to windowEnd. The frames copied so far reach
  // copiedUpTo; what lies before writtenUpTo is in the output file.
  uint8_t* buffer = nullptr;
  uint64_t bufferBase = 0;
  uint64_t windowEnd = 0;
  uint64_t copiedUpTo = 0;
  uint64_t writtenUpTo = 0;
};

bool IsEmpty(const char* path) { return path[0] == '\0'; }

bool ReadRange(Cut& cut) {
  const WindowHandle byFrame = GetDialogItem(cut.block.dialog, IDC_BY_FRAME);
  if (ReadCheckState(byFrame) == BST_CHECKED) return ReadFrameRange(cut.app, cut.begin, cut.end);
  return ReadTimeRange(cut.app, cut.begin, cut.end);
}

// Opens the input, then the output without truncating it; the output is emptied only once it is
// known not to be the input (the same file through another name or a link included). The input's
// read lock already refuses the output's open then; the locks are advisory, so the identities are
// compared all the same before anything is lost.
bool OpenFiles(Cut& cut) {
  if (!OpenFileForReading(cut.input, cut.app.inputPath)) return false;
  if (!OpenFileForWriting(cut.output, cut.app.outputPath)) return false;
  FileIdentity input, output;
  if (!GetFileIdentity(cut.input, input) || !GetFileIdentity(cut.output, output)) return false;
  if (input.device == output.device && input.inode == output.inode) return false;
  return TruncateFile(cut.output);
}

// Writes the copied bytes that are not in the output yet.
bool WriteCopied(Cut& cut) {
  const auto count = static_cast<uint32_t>(cut.copiedUpTo - cut.writtenUpTo);
  const uint32_t written =
      WriteFileBytes(cut.output, cut.buffer + (cut.writtenUpTo - cut.bufferBase), count);
  cut.writtenUpTo += written;
  return written == count;
}

// Copies up to the end of a frame, together with any bytes the scan passed over before it.
// Nothing is copied twice: a frame that ends inside bytes already copied adds nothing. A frame
// counts as copied only once all its bytes are read; the bytes of a short read still go out.
const char* CopyFrame(Cut& cut, const FrameEntry& entry) {
  if (std::memcmp(&cut.header.raw, entry.rawHeader, 4) != 0) {
    DecodeFrameHeader(cut.header, entry.rawHeader);
    ValidateFrameHeader(cut.header);  // every table entry was accepted when it was made
  }
  const uint64_t frameEnd = entry.offset + static_cast<uint64_t>(cut.header.frameLength);
  while (cut.copiedUpTo < frameEnd) {
    if (cut.copiedUpTo == cut.windowEnd) {
      if (!WriteCopied(cut)) return kCantWriteFile;
      cut.bufferBase = cut.windowEnd;
      cut.windowEnd += ReadFileBytes(cut.input, cut.buffer, kCopyBufferSize);
      if (cut.windowEnd == cut.bufferBase) return kCantReadFile;
    }
    cut.copiedUpTo = frameEnd < cut.windowEnd ? frameEnd : cut.windowEnd;
  }
  return nullptr;
}

// Copies the frames of the range; returns the text of the way the loop was left.
const char* CopyRange(Cut& cut) {
  const uint32_t total = cut.end - cut.begin;
  const FrameTable* table = *cut.block.frameTableRef;
  for (cut.index = cut.begin; cut.index < cut.end; ++cut.index) {
    if (const char* failure = CopyFrame(cut, table[cut.index])) return failure;
    if (PollStop(cut.block, cut.lock)) return kCanceled;
    ReportProgress(cut.index - cut.begin, total, cut.lastPercent, cut.block.progressBar,
                   cut.block.percentText);
  }
  return kDone;
}

const char* RunCut(Cut& cut) {
  if (!BeginJob(cut.block, cut.lock)) return kCanceled;
  const char* invalid = nullptr;
  if (IsEmpty(cut.app.outputPath)) invalid = kInvalidOutputFile;
  if (IsEmpty(cut.app.inputPath)) invalid = kInvalidInputFile;
  if (invalid != nullptr) return invalid;
  if (!ReadRange(cut)) return kInvalidRange;
  cut.buffer = static_cast<uint8_t*>(std::malloc(kCopyBufferSize));
  if (cut.buffer == nullptr) return kNotEnoughMemory;
  if (!OpenFiles(cut)) return kCantOpenFile;

  const FrameTable* table = *cut.block.frameTableRef;
  const uint64_t start = table[cut.begin].offset;
  cut.bufferBase = cut.windowEnd = cut.copiedUpTo = cut.writtenUpTo = start;
  uint64_t ignored;
  SeekFile(cut.input, static_cast<int64_t>(start), SeekOrigin::Begin, ignored);
  SetUpProgress(cut.block);

  const char* result = CopyRange(cut);
  // What the last pass copied goes out too, a short read's bytes included; a stop leaves the
  // bytes read ahead for later frames out.
  if (!WriteCopied(cut) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  // Each pass reported the frames before its own; after a complete copy this report counts the
  // last one too, and the bar stands at its end.
  ReportProgress(cut.index - cut.begin, cut.end - cut.begin, cut.lastPercent,
                 cut.block.progressBar, cut.block.percentText);
  CloseFile(cut.input);
  // The last buffered bytes are written at the close; a failure there is a failed write too.
  if (!CloseFile(cut.output) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  return result;
}

}  // namespace

unsigned CutJob(void* jobBlock) {
  JobBlock& block = *static_cast<JobBlock*>(jobBlock);
  Cut cut{block, *block.app};
  const char* result = RunCut(cut);
  CloseFile(cut.input);
  CloseFile(cut.output);
  std::free(cut.buffer);
  EndJob(block, cut.lock, result, WM_CUTDONE);
  return 1;
}
