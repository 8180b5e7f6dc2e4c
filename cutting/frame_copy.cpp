#include "cutting/frame_copy.h"

#include <cstring>

#include "analysis/frame_header.h"
#include "jobs/result_texts.h"

namespace {

static_assert(kCopyBufferSize >= kMaxFrameLength);

// The buffer holds the input from bufferBase to windowEnd. The frames copied so far reach
// copiedUpTo; what lies before writtenUpTo is in the output file.
struct Copy {
  File& input;
  File& output;
  uint8_t* buffer;
  FrameHeader header{};
  uint64_t bufferBase = 0;
  uint64_t windowEnd = 0;
  uint64_t copiedUpTo = 0;
  uint64_t writtenUpTo = 0;
};

// Writes the copied bytes that are not in the output yet.
bool WriteCopied(Copy& copy) {
  const auto count = static_cast<uint32_t>(copy.copiedUpTo - copy.writtenUpTo);
  const uint32_t written =
      WriteFileBytes(copy.output, copy.buffer + (copy.writtenUpTo - copy.bufferBase), count);
  copy.writtenUpTo += written;
  return written == count;
}

// Copies up to the end of a frame, together with any bytes the scan passed over before it.
// Nothing is copied twice: a frame that ends inside bytes already copied adds nothing. A frame
// counts as copied only once all its bytes are read; the bytes of a short read still go out.
const char* CopyFrame(Copy& copy, const FrameEntry& entry) {
  if (std::memcmp(&copy.header.raw, entry.rawHeader, 4) != 0) {
    DecodeFrameHeader(copy.header, entry.rawHeader);
    ValidateFrameHeader(copy.header);  // every table entry was accepted when it was made
  }
  const uint64_t frameEnd = entry.offset + static_cast<uint64_t>(copy.header.frameLength);
  while (copy.copiedUpTo < frameEnd) {
    if (copy.copiedUpTo == copy.windowEnd) {
      if (!WriteCopied(copy)) return kCantWriteFile;
      copy.bufferBase = copy.windowEnd;
      copy.windowEnd += ReadFileBytes(copy.input, copy.buffer, kCopyBufferSize);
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
    if (!progress.unitDone(progress.context, index)) return kCanceled;
  }
  return kDone;
}

}  // namespace

const char* CopyFrames(File& input, File& output, const FrameTable* table, uint32_t begin,
                       uint32_t end, uint8_t* buffer, const JobProgress& progress,
                       uint32_t& endedAt) {
  Copy copy{input, output, buffer};
  const uint64_t start = table[begin].offset;
  copy.bufferBase = copy.windowEnd = copy.copiedUpTo = copy.writtenUpTo = start;
  uint64_t ignored;
  SeekFile(input, static_cast<int64_t>(start), SeekOrigin::Begin, ignored);
  const char* result = CopyRange(copy, table, begin, end, progress, endedAt);
  // What the last pass copied goes out too, a short read's bytes included; a stop leaves the
  // bytes read ahead for later frames out.
  if (!WriteCopied(copy) && (result == kDone || result == kCanceled)) result = kCantWriteFile;
  return result;
}
