#include "cutting/frame_copy.h"

#include <algorithm>

#include "analysis/frame_header.h"
#include "cutting/crc16.h"
#include "jobs/result_texts.h"

namespace {

// The kernel copies between the page cache and the buffer at its best when both stand at the same
// place within a page, and on some processors at a fraction of that when the destination's place
// in its page lies less than kTooClose bytes past the source's. The chunks begin on pages of the
// output; the buffer's chunk starts on a page too, or kTooClose bytes into it where the input's
// pages would otherwise lie that little before it.
constexpr uint32_t kTooClose = 64;

// The buffer's chunk holds the input from chunkStart to chunkEnd: the chunks follow each other
// from the first frame's offset on, so that each one is written out to whole pages of the output.
// The frames copied so far reach copiedUpTo; what lies before writtenUpTo is in the output file.
struct Copy {
  File& input;
  File& output;
  uint8_t* chunk;
  uint32_t chunkSize;
  uint64_t chunkStart = 0;
  uint64_t chunkEnd = 0;
  uint64_t copiedUpTo = 0;
  uint64_t writtenUpTo = 0;
  uint16_t* crc = nullptr;  // of the bytes written, when asked for
};

// Writes the copied bytes that are not in the output yet.
bool WriteCopied(Copy& copy) {
  const auto count = static_cast<uint32_t>(copy.copiedUpTo - copy.writtenUpTo);
  const uint8_t* bytes = copy.chunk + (copy.writtenUpTo - copy.chunkStart);
  const uint32_t written = WriteFileBytes(copy.output, bytes, count);
  if (copy.crc != nullptr) *copy.crc = UpdateCrc16(*copy.crc, bytes, written);
  copy.writtenUpTo += written;
  return written == count;
}

// The chunk is copied whole: it goes out, and the next one is read behind it.
const char* NextChunk(Copy& copy) {
  if (!WriteCopied(copy)) return kCantWriteFile;
  copy.chunkStart = copy.chunkEnd;
  copy.chunkEnd += ReadFileBytes(copy.input, copy.chunk, copy.chunkSize);
  return copy.chunkEnd == copy.chunkStart ? kReadFailed : nullptr;
}

// Where a frame's bytes end: every table entry was accepted when it was made.
uint64_t FrameEnd(const FrameEntry& entry) {
  return entry.offset + static_cast<uint64_t>(LookUpFrameSize(entry.rawHeader).length);
}

// Whether the frame's first four bytes in the input are still the header that the scan found:
// read in the chunk where it holds them, else from the file.
bool HeaderAsScanned(Copy& copy, const FrameEntry& entry) {
  uint8_t read[4];
  const uint8_t* header = read;
  if (entry.offset >= copy.chunkStart && entry.offset + uint64_t{4} <= copy.chunkEnd) {
    header = copy.chunk + (entry.offset - copy.chunkStart);
  } else if (PeekFileBytes(copy.input, entry.offset, read, 4) != 4) {
    return false;
  }
  return __builtin_memcmp(header, entry.rawHeader, 4) == 0;
}

// The bytes copied so far go out, and the copy goes on at `to`: in the chunk where it holds that
// place, else in a chunk read from there.
const char* GoOnAt(Copy& copy, uint64_t to) {
  if (!WriteCopied(copy)) return kCantWriteFile;
  if (to < copy.chunkStart || to > copy.chunkEnd) {
    uint64_t ignored;
    SeekFile(copy.input, static_cast<int64_t>(to), SeekOrigin::Begin, ignored);
    copy.chunkStart = copy.chunkEnd = to;
  }
  copy.writtenUpTo = copy.copiedUpTo = to;
  return nullptr;
}

// Copies the range frame by frame, each up to its end together with any bytes the scan passed
// over before it, or, with the gaps left, each from its own offset. A frame that goes on past the
// chunk has all of the chunk copied, and the next chunk read behind it. With the gaps kept,
// nothing is copied twice: a frame that ends inside bytes already copied (one found again inside
// a longer frame after damage) adds nothing. A frame counts as copied only once all its bytes are
// read and its header is the table's; the bytes of a short read still go out. Frames that lie back
// to back are one run, read and written in chunks either way.
const char* CopyRange(Copy& copy, const FrameEntry* table, uint32_t begin, uint32_t end,
                      const WorkReports& reports, Gaps gaps, uint32_t& index) {
  Reporter reporter{reports};
  for (index = begin; index < end;) {
    const uint64_t frameEnd = FrameEnd(table[index]);
    if (frameEnd > copy.chunkEnd) {
      copy.copiedUpTo = copy.chunkEnd;
      if (const char* failure = NextChunk(copy)) return failure;
      continue;
    }
    copy.copiedUpTo = std::max(copy.copiedUpTo, frameEnd);
    if (!HeaderAsScanned(copy, table[index])) return kReadFailed;
    if (!reporter.Tell(index - begin)) return kCanceled;
    ++index;
    if (gaps == Gaps::Left && index < end && table[index].offset != copy.copiedUpTo) {
      if (const char* failure = GoOnAt(copy, table[index].offset)) return failure;
    }
  }
  return kDone;
}

}  // namespace

const char* CopyFrames(File& input, File& output, const FrameEntry* table, uint32_t begin,
                       uint32_t end, CopyBuffer buffer, const WorkReports& reports,
                       uint32_t& endedAt, uint16_t* crc, Gaps gaps) {
  const uint64_t start = table[begin].offset;
  // At the buffer's start, a chunk's place in its page lies this far past the input's.
  const auto past = static_cast<uint32_t>(-start % kCopyBufferAlignment);
  uint8_t* chunk = buffer.bytes + (past != 0 && past < kTooClose ? kTooClose : 0);
  Copy copy{input, output, chunk, buffer.chunkSize};
  copy.crc = crc;
  copy.chunkStart = copy.chunkEnd = copy.copiedUpTo = copy.writtenUpTo = start;
  uint64_t ignored;
  SeekFile(input, static_cast<int64_t>(start), SeekOrigin::Begin, ignored);
  // The output's room is set aside at once.
  ReserveFileSpace(output, CopiedLength(table, begin, end, gaps));
  const char* result = CopyRange(copy, table, begin, end, reports, gaps, endedAt);
  // What the last pass copied goes out too, a short read's bytes included; a stop leaves the
  // bytes read ahead for later frames out.
  if (!WriteCopied(copy) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  return result;
}

uint64_t CopiedLength(const FrameEntry* table, uint32_t begin, uint32_t end, Gaps gaps) {
  uint64_t sum = 0;
  uint64_t reach = table[begin].offset;
  for (uint32_t i = begin; i < end; ++i) {
    const uint64_t frameEnd = FrameEnd(table[i]);
    sum += frameEnd - table[i].offset;
    reach = std::max(reach, frameEnd);
  }
  return gaps == Gaps::Left ? sum : reach - table[begin].offset;
}

bool LastFrameCutShort(const FrameEntry* table, uint32_t count, uint64_t fileSize, uint64_t& held) {
  const FrameEntry& last = table[count - 1];
  if (FrameEnd(last) <= fileSize) return false;
  held = fileSize > last.offset ? fileSize - last.offset : 0;
  return true;
}
