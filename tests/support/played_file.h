#pragma once
// A sample file scanned and open, as the play job sees the loaded file, and the decodes that judge
// what plays of it: the system's decoder (platform/audio.h) fed bytes of it.

#include <string>
#include <vector>

#include "cutting/play_plan.h"
#include "platform/audio.h"
#include "tests/support/scanned_file.h"

namespace fixture {

using Samples = std::vector<int16_t>;

// How many steps of the 16-bit output two decodes of one sample may lie apart: libmpg123 gives
// ffmpeg's within one, and its own alike however it started. Wine's decoder (libmpg123 inside its
// ACM, which dithers or rounds otherwise) gives ffmpeg's within 2 (0.7 % of samples by 2), and its
// own, started elsewhere, within 3 (5 % by 2 or 3).
#ifdef _WIN32
constexpr int kSameSampleSteps = 3;
#else
constexpr int kSameSampleSteps = 1;
#endif

struct PlayedFile {
  explicit PlayedFile(const std::string& path);

  std::string path;
  OpenedScan scan;
  PieceSource source{};  // its VBR header, first audio frame and layer; no tags
  AudioStreamFormat format{};

  uint32_t frames() const { return static_cast<uint32_t>(scan.scanned.table.size()); }
  FrameEntry* table() { return scan.scanned.table.data(); }
  // The bytes of a run of a plan for this file.
  std::vector<uint8_t> RunBytes(const PlayPlan& plan, const PlayRun& run);
  // The raw output of every audio frame, nothing dropped: the timeline the plans count in.
  Samples WholeDecode();
  // Samples from to to - 1 of that raw output, as GaplessSource counts them (FrameSpan).
  void Span(uint32_t begin, uint32_t end, uint64_t& from, uint64_t& to);
};

// Bytes decoded by a decoder of their own.
Samples Decode(const AudioStreamFormat& format, const std::vector<uint8_t>& bytes);

}  // namespace fixture
