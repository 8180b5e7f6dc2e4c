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
// Where a frame's bytes end: every table entry was accepted when it was made.
uint64_t FrameEnd(const FrameEntry& entry) {
  return entry.offset + static_cast<uint64_t>(LookUpFrameSize(entry.rawHeader).length);
}

// Whether the frame's first four bytes in the input are still the header that the scan found:
// read in the window where it holds them, else from the file.
bool HeaderAsScanned(Copy& copy, const FrameEntry& entry) {
  uint8_t read[4];
  const uint8_t* header = read;
  if (entry.offset >= copy.bufferBase && entry.offset + uint64_t{4} <= copy.windowEnd) {
    header = copy.window + (entry.offset - copy.bufferBase);
  } else if (PeekFileBytes(copy.input, entry.offset, read, 4) != 4) {
    return false;
  }
  return __builtin_memcmp(header, entry.rawHeader, 4) == 0;
}

const char* CopyFrame(Copy& copy, const FrameEntry& entry) {
  const uint64_t frameEnd = FrameEnd(entry);
  while (copy.copiedUpTo < frameEnd) {
    if (copy.copiedUpTo == copy.windowEnd) {
      if (!WriteCopied(copy)) return kCantWriteFile;
      copy.bufferBase = copy.windowEnd;
      copy.windowEnd += ReadFileBytes(copy.input, copy.window, kCopyWindowSize);
      if (copy.windowEnd == copy.bufferBase) return kCantReadFile;
    }
    copy.copiedUpTo = frameEnd < copy.windowEnd ? frameEnd : copy.windowEnd;
  }
  return HeaderAsScanned(copy, entry) ? nullptr : kCantReadFile;
}

// Copies at once the frames from index on, before last, that the window holds whole, and returns
// the first one it leaves: as CopyFrame would copy them one by one, with nothing to read or write.
// The table is in offset order and no frame is longer than kMaxFrameLength, so the frames that
// start that far before the window's end end inside it, and of those, the one that reaches
// furthest is among the last few.
uint32_t CopyFramesInWindow(Copy& copy, const FrameTable* table, uint32_t index, uint32_t last) {
  uint32_t low = index, high = last;  // the first frame that may reach past the window
  while (low < high) {
    const uint32_t middle = low + (high - low) / 2;
    if (table[middle].offset + uint64_t{kMaxFrameLength} <= copy.windowEnd) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  for (uint32_t i = low; i > index; --i) {
    if (table[i - 1].offset + uint64_t{kMaxFrameLength} <= copy.copiedUpTo) break;
    const uint64_t frameEnd = FrameEnd(table[i - 1]);
    if (frameEnd > copy.copiedUpTo) copy.copiedUpTo = frameEnd;
  }
  return low;
}

const char* CopyRange(Copy& copy, const FrameTable* table, uint32_t begin, uint32_t end,
                      const JobProgress& progress, uint32_t& index) {
  for (index = begin; index < end; ++index) {
    // The frame indexes only grow: reports below quietUntil may be left out.
    const uint32_t quiet = progress.quietUntil < end ? progress.quietUntil : end;
    if (index + 1 < quiet) {
      const uint32_t first = index;
      index = CopyFramesInWindow(copy, table, index, quiet - 1);
      for (uint32_t i = first; i < index; ++i) {
        if (HeaderAsScanned(copy, table[i])) continue;
        index = i;
        return kCantReadFile;
      }
    }
    if (const char* failure = CopyFrame(copy, table[index])) return failure;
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
  ReserveFileSpace(output, FrameEnd(table[end - 1]) - start);
  const char* result = CopyRange(copy, table, begin, end, progress, endedAt);
  // What the last pass copied goes out too, a short read's bytes included; a stop leaves the
  // bytes read ahead for later frames out.
  if (!WriteCopied(copy) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  return result;
}
