/*
 * Scans the same bytes twice with the real scanner and once with the reference, and aborts at the
 * first disagreement. The first pass hears every count and measures levels; its positions, table
 * and summary are the yardstick for the other two. The second pass changes the reporting, the read
 * buffer and the levels, none of which may alter the outcome. The first table goes back to the
 * caller, who must free it, while the second is freed here.
 */
#include "tests/fuzz/scan_check.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/frame_header.h"
#include "analysis/frame_scanner.h"
#include "jobs/result_texts.h"
#include "platform/file.h"
#include "tests/analysis/reference_scan.h"
#include "tests/support/buffer_sizes.h"
#include "tests/support/count_recorder.h"

namespace {

// The quiet runs of a context that does not hear of every count: none, or up to 131071 counts,
// drawn from the count itself.
uint32_t QuietUntil(uint32_t done) {
  // The multiplication wraps on purpose and spreads neighbouring counts apart. The bound depends
  // on done alone, so CountsKept can work out the same bounds later. For done = 1, drawn is
  // 2654435761, the span is 81006 and the bound 81007; done = 0 gives 0.
  const uint32_t drawn = done * 2654435761u;
  if (drawn >> 30 == 0) return 0;
  const uint32_t span = drawn >> 15;
  // Near the top of the range done + span would wrap to a small bound, so it stops at UINT32_MAX.
  return done > UINT32_MAX - span ? UINT32_MAX : done + span;
}

}  // namespace

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

CheckedScan ScanAndCheck(const MemoryFile& memory, const std::vector<uint8_t>& bytes) {
  File file;
  Require(OpenFileForReading(file, memory.path.c_str()), "the file opens");
  CheckedScan scan{nullptr, {}, nullptr};
  fixture::CountRecorder every;
  scan.text = ScanStream(file, bytes.size(), scan.info, scan.table, true, every.reports());
  CloseFile(file);
  const std::vector<uint32_t>& positions = every.told();

  for (uint32_t position : positions) Require(position <= bytes.size(), "positions lie in the file");
  if (scan.text != kDone) {
    Require(scan.table == nullptr, "only a scan that ends well hands out a table");
    Require(scan.info.frameCount == 0, "a failed scan counts no frames");
  } else {
    Require(scan.table != nullptr && scan.info.frameCount > 0, "a scan that ends well has frames");
    for (uint32_t i = 0; i < scan.info.frameCount; ++i) {
      const FrameEntry& entry = scan.table[i];
      // The sum is made in 64 bits so that it can't wrap and pass; it must hold before the next
      // line reads those four bytes.
      Require(uint64_t{entry.offset} + 4 <= bytes.size(), "every header lies in the file");
      Require(std::memcmp(entry.rawHeader, &bytes[entry.offset], 4) == 0, "entries hold the file's bytes");
      FrameHeader header{};
      DecodeFrameHeader(header, entry.rawHeader);
      Require(ValidateFrameHeader(header), "every entry validates");
      Require(header.frameLength >= 4, "no frame is shorter than its header");
      // Only the four header bytes must not overlap. A frame may start inside the one before it,
      // so its frameLength is no lower limit for the distance.
      if (i > 0) Require(entry.offset >= scan.table[i - 1].offset + 4, "offsets increase, 4 or more apart");
    }
  }

  // Again with reports left out where the quiet runs let them, through a read buffer whose size
  // follows from the input's length, so that its edges move as the fuzzer adds and takes bytes,
  // and without levels: the same outcome, and the counts told are those the rule keeps of the
  // full sequence.
  const uint32_t bufferSize = kTestBufferSizes[bytes.size() % kTestBufferSizes.size()];
  Require(OpenFileForReading(file, memory.path.c_str(), bufferSize), "the file opens again");
  fixture::CountRecorder quiet(QuietUntil);
  StreamInfo quietInfo{};
  FrameEntry* quietTable = nullptr;
  const char* quietText =
      ScanStream(file, bytes.size(), quietInfo, quietTable, false, quiet.reports());
  CloseFile(file);
  Require(quietInfo.hasLevels == 0, "a scan without levels says it has none");
  // This is the one field allowed to differ. Once it is known to be 0, it takes the first pass's
  // value so that memcmp can compare the whole struct.
  quietInfo.hasLevels = scan.info.hasLevels;
  // This compares pointers, not characters: both passes must return the very same text constant.
  Require(quietText == scan.text, "leaving reports out keeps the result text");
  Require(std::memcmp(&quietInfo, &scan.info, sizeof quietInfo) == 0,
          "leaving reports out keeps the summary");
  // Both tables must be null or neither, which keeps memcmp off a null pointer. The summaries
  // already match, so one frameCount serves for both sizes.
  Require((quietTable == nullptr) == (scan.table == nullptr) &&
              (scan.table == nullptr ||
               std::memcmp(quietTable, scan.table, scan.info.frameCount * sizeof(FrameEntry)) == 0),
          "leaving reports out keeps the table");
  // After a failed scan this is null, which free accepts.
  std::free(quietTable);
  // The full sequence from the first pass is thinned by the same rule, so a count too many fails
  // as surely as one missing.
  Require(quiet.told() == fixture::CountsKept(positions, QuietUntil),
          "the counts told are the ones the rule keeps");

  const reference::ScanResult want = reference::Scan(bytes);
  Require(want.text == scan.text, "the result text is the transcription's");
  Require(want.positions == positions, "the reported positions are the transcription's");
  // These two flags are compared after a failed scan too; the rest of the summary only after one
  // that ends well.
  Require(want.info.hasId3v2 == scan.info.hasId3v2 && want.info.isWaveEmbedded == scan.info.isWaveEmbedded,
          "the stream start flags are the transcription's");
  if (scan.text == kDone) {
    // The sizes are compared first, so that memcmp never runs past the shorter table.
    Require(want.table.size() == scan.info.frameCount &&
                std::memcmp(want.table.data(), scan.table, want.table.size() * sizeof(FrameEntry)) == 0,
            "the table is the transcription's");
    Require(want.info.badFrameCount == scan.info.badFrameCount && want.info.isVbr == scan.info.isVbr &&
                want.info.hasId3v1 == scan.info.hasId3v1 &&
                want.info.averageBitrate == scan.info.averageBitrate &&
                want.info.durationSeconds == scan.info.durationSeconds,
            "the summary is the transcription's");
    Require(want.info.id3v2Length == scan.info.id3v2Length && want.info.streamEnd == scan.info.streamEnd &&
                want.info.endTagsLength == scan.info.endTagsLength,
            "the tags lie where the transcription finds them");
  }
  return scan;
}
