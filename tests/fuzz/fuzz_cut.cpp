// Scan, then cut: any file, any range. The input: begin and end (2 bytes each, taken modulo
// frameCount + 1), the frame after which a stop is asked for (2 bytes, 0 for none), then the file.
// The output must be exactly the input's byte run that the range covers, from its first frame's
// offset to the furthest end of its frames: all of it after "Done", up to the frames copied
// before the stop after "Canceled", every byte up to the end of the input after "Can't read file".

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "analysis/frame_header.h"
#include "cutting/frame_copy.h"
#include "jobs/result_texts.h"
#include "platform/file.h"
#include "tests/fuzz/scan_check.h"
#include "tests/support/count_recorder.h"

namespace {

uint32_t LittleEndian16(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8; }

uint64_t FrameLength(const FrameEntry& entry) {
  FrameHeader header{};
  DecodeFrameHeader(header, entry.rawHeader);
  ValidateFrameHeader(header);
  return static_cast<uint32_t>(header.frameLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemoryFile input("cut-input");
  static MemoryFile output("cut-output");
  if (size < 6) return 0;
  const std::vector<uint8_t> bytes(data + 6, data + size);
  input.Set(bytes.data(), bytes.size());
  CheckedScan scan = ScanAndCheck(input, bytes);
  if (scan.text != kDone) return 0;

  const uint32_t frameCount = scan.info.frameCount;
  uint32_t begin = LittleEndian16(data) % (frameCount + 1);
  uint32_t end = LittleEndian16(data + 2) % (frameCount + 1);
  if (begin > end) std::swap(begin, end);
  if (begin == end) {  // the readers refuse an empty range; the copy is never asked for one
    std::free(scan.table);
    return 0;
  }
  const uint32_t stopAt = LittleEndian16(data + 4);  // the frame copied at which to stop; 0: never
  fixture::CountRecorder recorder({}, stopAt);
  // The sizes the copy reads with follow from the input's length, so that the edges of its chunks
  // and of the input's buffer move as the fuzzer adds and takes bytes.
  const uint32_t chunkSize =
      size % 3 == 0 ? kCopyChunkSize : 1 + static_cast<uint32_t>(size % 4099);
  const uint32_t bufferSize =
      size % 5 == 0 ? kReadBufferSize : 1 + static_cast<uint32_t>(size / 3 % 601);
  std::vector<uint8_t> buffer(CopyBufferSize(chunkSize));

  output.Set(nullptr, 0);
  File in, out;
  Require(OpenFileForReading(in, input.path.c_str(), bufferSize), "the input opens");
  Require(OpenFileForWriting(out, output.path.c_str()), "the output opens");
  uint32_t endedAt = begin;
  const CopyBuffer copyBuffer{buffer.data(), chunkSize};
  const char* result =
      CopyFrames(in, out, scan.table, begin, end, copyBuffer, recorder.reports(), endedAt);
  CloseFile(in);
  Require(CloseFile(out), "the output is written");

  // The run the range covers, and how much of it a stop keeps. A frame found again inside the
  // one before it (after damage) may end before it.
  const uint64_t start = scan.table[begin].offset;
  uint64_t length = 0, kept = 0;
  for (uint32_t i = begin; i < end; ++i) {
    length = std::max(length, scan.table[i].offset + FrameLength(scan.table[i]) - start);
    if (stopAt != 0 && i - begin + 1 == stopAt) kept = length;
  }
  const uint64_t available = bytes.size() - start;
  const std::vector<uint8_t> got = output.Content();
  Require(got.size() <= length && got.size() <= available &&
              std::memcmp(got.data(), bytes.data() + start, got.size()) == 0,
          "the output is a prefix of the range's bytes");
  if (result == kDone) {
    Require(length <= available && got.size() == length, "a complete cut holds the whole range");
    Require(endedAt == end, "a complete cut ends at the range's end");
  } else if (result == kCanceled) {
    Require(stopAt != 0 && kept > 0 && got.size() == kept, "a stopped cut holds the frames copied");
    Require(endedAt == begin + stopAt - 1, "a stopped cut ends at the frame it stopped after");
  } else {
    Require(result == kReadFailed, "a cut fails only for a short read");
    Require(length > available && got.size() == available, "a short read keeps every byte read");
  }
  std::free(scan.table);
  return 0;
}
