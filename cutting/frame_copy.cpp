#include "cutting/frame_copy.h"

#include "analysis/frame_header.h"
#include "jobs/result_texts.h"

namespace {

static_assert(kCopyWindowSize >= kMaxFrameLength);

// The kernel copies between the page cache and the buffer at its best when both stand at the same
// place within a page, and on some processors at a fraction of that when the destination's place
// in its page lies less than kTooClose bytes past the source's. The windows begin on pages of the
// output; the buffer's window starts on a page too, or kTooClose bytes into it where the input's
// pages would otherwise lie that little before it.
constexpr uint32_t kTooClose = 64;

// The buffer's window holds the input from bufferBase to windowEnd: the windows follow each other
// from the first frame's offset on, so that each one is written out to whole pages of the output.
// The frames copied so far reach copiedUpTo; what lies before writtenUpTo is in the output file.
struct Copy {
  File& input;
  File& output;
  uint8_t* window;
  uint64_t bufferBase = 0;
  uint64_t windowEnd = 0;
  uint64_t copiedUpTo = 0;
  uint64_t writtenUpTo = 0;
};

// Writes the copied bytes that are not in the output yet.
bool WriteCopied(Copy& copy) {
  const auto count = static_cast<uint32_t>(copy.copiedUpTo - copy.writtenUpTo);
  const uint32_t written =
      WriteFileBytes(copy.output, copy.window + (copy.writtenUpTo - copy.bufferBase), count);
  copy.writtenUpTo += written;
  return written == count;
}

// Copies up to the end of a frame, together with any bytes the scan passed over before it.
// Nothing is copied twice: a frame that ends inside bytes already copied adds nothing. A frame
// counts as copied only once all its bytes are read; the bytes of a short read still go out.
const char* CopyFrame(Copy& copy, const FrameEntry& entry) {
  // Every table entry was accepted when it was made.
  const uint64_t frameEnd = entry.offset + static_cast<uint64_t>(LookUpFrameSize(entry.rawHeader).length);
  while (copy.copiedUpTo < frameEnd) {
    if (copy.copiedUpTo == copy.windowEnd) {
      if (!WriteCopied(copy)) return kCantWriteFile;
      copy.bufferBase = copy.windowEnd;
      copy.windowEnd += ReadFileBytes(copy.input, copy.window, kCopyWindowSize);
      if (copy.windowEnd == copy.bufferBase) return kCantReadFile;
    }
    copy.copiedUpTo = frameEnd < copy.windowEnd ? frameEnd : copy.windowEnd;
  }
  return nullptr;
}

const char* CopyRange(Copy& copy, const FrameTable* table, uint32_t begin, uint32_t end,
                      const JobProgress& progress, uint32_t& index) {
  for (index = begin; index < end; ++index) {
    if (const char* failure = CopyFrame(copy, table[index])) return failure;
    // The frame indexes only grow: a report below quietUntil may be left out.
    if (index >= progress.quietUntil && !progress.unitDone(progress.context, index)) {
      return kCanceled;
    }
  }
  return kDone;
}

}  // namespace

const char* CopyFrames(File& input, File& output, const FrameTable* table, uint32_t begin,
                       uint32_t end, uint8_t* buffer, const JobProgress& progress,
                       uint32_t& endedAt) {
  const uint64_t start = table[begin].offset;
  // At the buffer's start, a window's place in its page lies this far past the input's.
  const auto past = static_cast<uint32_t>(-start % kCopyBufferAlignment);
  Copy copy{input, output, buffer + (past != 0 && past < kTooClose ? kTooClose : 0)};
  copy.bufferBase = copy.windowEnd = copy.copiedUpTo = copy.writtenUpTo = start;
  uint64_t ignored;
  SeekFile(input, static_cast<int64_t>(start), SeekOrigin::Begin, ignored);
  // The output grows to where the range's last frame ends: its room is set aside at once.
  const FrameEntry& last = table[end - 1];
  ReserveFileSpace(output, last.offset + LookUpFrameSize(last.rawHeader).length - start);
  const char* result = CopyRange(copy, table, begin, end, progress, endedAt);
  // What the last pass copied goes out too, a short read's bytes included; a stop leaves the
  // bytes read ahead for later frames out.
  if (!WriteCopied(copy) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  return result;
}
