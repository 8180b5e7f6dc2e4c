#include "cutting/cut_job.h"

#include <cstdint>

#include "analysis/frame_header.h"
#include "cutting/cut_range.h"
#include "jobs/job_control.h"
#include "platform/file.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"

namespace {

constexpr const char* kDone = "Done";
constexpr const char* kCanceled = "Canceled";
constexpr const char* kInvalidOutput = "Invalid output file";
constexpr const char* kInvalidInput = "Invalid input file";
constexpr const char* kInvalidRange = "Invalid parameter for cutting";
constexpr const char* kCantOpen = "Can't open file";
constexpr const char* kCantRead = "Can't read file";
constexpr const char* kCantWrite = "Can't write file";

// Holds the longest frame there is, so a frame is always read whole.
constexpr uint32_t kCopyBufferSize = kMaxFrameLength;

struct Cut {
  JobBlock& block;
  AppRecord& app;
  NamedLock lock{};
  File input{};
  File output{};
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t index = 0;         // the frame being copied
  uint64_t copiedUpTo = 0;    // the input position the copy has reached
  int32_t lastPercent = 0;
  uint8_t buffer[kCopyBufferSize]{};
};

bool IsEmpty(const char* path) { return path[0] == '\0'; }

bool ReadRange(Cut& cut) {
  const WindowHandle byFrame = GetDialogItem(cut.block.dialog, IDC_BY_FRAME);
  if (ReadCheckState(byFrame) == BST_CHECKED) return ReadFrameRange(cut.app, cut.begin, cut.end);
  return ReadTimeRange(cut.app, cut.begin, cut.end);
}

// Opens the input, then the output without truncating it; the output is emptied only once it is
// known not to be the input (the same file through another name or a link included).
bool OpenFiles(Cut& cut) {
  if (!OpenFileForReading(cut.input, cut.app.inputPath)) return false;
  if (!OpenFileForWriting(cut.output, cut.app.outputPath)) return false;
  FileIdentity input, output;
  if (!GetFileIdentity(cut.input, input) || !GetFileIdentity(cut.output, output)) return false;
  if (input.device == output.device && input.inode == output.inode) return false;
  return TruncateFile(cut.output);
}

// Copies up to the end of frame i, together with any bytes the scan passed over before it, in
// pieces of at most one buffer. Nothing is copied twice: a frame that ends inside bytes already
// copied adds nothing.
const char* CopyFrame(Cut& cut, const FrameEntry& entry) {
  FrameHeader header{};
  DecodeFrameHeader(header, entry.rawHeader);
  ValidateFrameHeader(header);  // every table entry was accepted when it was made
  const uint64_t frameEnd = entry.offset + static_cast<uint64_t>(header.frameLength);
  while (cut.copiedUpTo < frameEnd) {
    const uint64_t left = frameEnd - cut.copiedUpTo;
    const uint32_t want = left < kCopyBufferSize ? static_cast<uint32_t>(left) : kCopyBufferSize;
    const uint32_t got = ReadFileBytes(cut.input, cut.buffer, want);
    const uint32_t written = WriteFileBytes(cut.output, cut.buffer, got);
    cut.copiedUpTo += got;
    if (got < want) return kCantRead;
    if (written < got) return kCantWrite;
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
  if (IsEmpty(cut.app.outputPath)) invalid = kInvalidOutput;
  if (IsEmpty(cut.app.inputPath)) invalid = kInvalidInput;
  if (invalid != nullptr) return invalid;
  if (!ReadRange(cut)) return kInvalidRange;
  if (!OpenFiles(cut)) return kCantOpen;

  const FrameTable* table = *cut.block.frameTableRef;
  cut.copiedUpTo = table[cut.begin].offset;
  uint64_t ignored;
  SeekFile(cut.input, cut.copiedUpTo, SeekOrigin::Begin, ignored);
  SetUpProgress(cut.block);

  const char* result = CopyRange(cut);
  // The frame of a pass that failed or stopped is counted only by this last report.
  ReportProgress(cut.index - cut.begin, cut.end - cut.begin, cut.lastPercent,
                 cut.block.progressBar, cut.block.percentText);
  CloseFile(cut.input);
  // The last buffered bytes are written at the close; a failure there is a failed write too.
  if (!CloseFile(cut.output) && (result == kDone || result == kCanceled)) result = kCantWrite;
  return result;
}

}  // namespace

unsigned CutJob(void* jobBlock) {
  JobBlock& block = *static_cast<JobBlock*>(jobBlock);
  Cut cut{block, *block.app};
  const char* result = RunCut(cut);
  CloseFile(cut.input);
  CloseFile(cut.output);
  EndJob(block, cut.lock, result, WM_CUTDONE);
  return 1;
}
