// What plays, decoded by the system's decoder, is the source's own decode over the range: the
// first sample heard is the range's first, and every sample after it is the one the whole file
// gives there, for every layer and each of the choices of what to play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/playing_time.h"
#include "analysis/vbr_header.h"
#include "cutting/play_plan.h"
#include "platform/audio.h"
#include "tests/support/scanned_file.h"

namespace {

using Samples = std::vector<int16_t>;

constexpr uint64_t kFilterMemory = 480;

struct Loaded {
  fixture::OpenedScan scan;
  PieceSource source{};
  AudioStreamFormat format{};

  explicit Loaded(const std::string& path) : scan(path) {
    const FrameEntry& first = scan.scanned.table[0];
    uint8_t frame[kMaxFrameLength];
    const uint32_t length = LookUpFrameSize(first.rawHeader).length;
    PeekFileBytes(scan.file, first.offset, frame, length);
    source.vbr = ParseVbrHeader(frame, length);
    source.firstAudio = FirstAudioFrame(source.vbr);
    source.isLayer3 = scan.scanned.info.layerNumber == 3;
    FrameHeader header{};
    DecodeFrameHeader(header, scan.scanned.table[source.firstAudio].rawHeader);
    ValidateFrameHeader(header);
    format = {LayerNumber(header), static_cast<uint32_t>(header.sampleRate),
              header.channelMode == 3 ? 1u : 2u, SamplesPerFrame(header),
              static_cast<uint32_t>(header.bitrate)};
  }
  uint32_t frames() const { return static_cast<uint32_t>(scan.scanned.table.size()); }
};

// Bytes decoded by a decoder of their own.
Samples Decode(const AudioStreamFormat& format, const std::vector<uint8_t>& bytes) {
  AudioDecoder* decoder = nullptr;
  std::string error;
  Samples samples;
  EXPECT_TRUE(OpenAudioDecoder(format, decoder, error)) << error;
  if (decoder == nullptr) return samples;
  EXPECT_TRUE(DecodeAudio(decoder, bytes.data(), static_cast<uint32_t>(bytes.size()), samples, error))
      << error;
  CloseAudioDecoder(decoder);
  return samples;
}

std::vector<uint8_t> RunBytes(Loaded& loaded, const PlayPlan& plan, const PlayRun& run) {
  std::vector<uint8_t> bytes(run.length);
  if (run.built) {
    std::copy_n(plan.built.begin() + static_cast<ptrdiff_t>(run.offset), run.length, bytes.begin());
  } else {
    EXPECT_EQ(PeekFileBytes(loaded.scan.file, run.offset, bytes.data(), run.length), run.length);
  }
  return bytes;
}

// The source's raw output: every audio frame, nothing dropped.
Samples WholeDecode(Loaded& loaded) {
  const std::vector<FrameEntry>& table = loaded.scan.scanned.table;
  std::vector<uint8_t> bytes;
  for (uint32_t k = loaded.source.firstAudio; k < loaded.frames(); ++k) {
    const PlayRun run{table[k].offset, LookUpFrameSize(table[k].rawHeader).length, false};
    const std::vector<uint8_t> frame = RunBytes(loaded, PlayPlan{}, run);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return Decode(loaded.format, bytes);
}

TEST(PlayDecode, EachPartIsTheSourcesDecodeOverItsSpan) {
  struct Row {
    const char* file;
    uint32_t begin, end;  // frames; 0 for end: to the file's end
    PlayChoice choice;
  };
  const Row rows[] = {
      {"cbr128_44k_js.mp3", 40, 160, PlayChoice::Range},
      {"cbr128_44k_js.mp3", 1, 50, PlayChoice::Range},
      {"cbr128_44k_js.mp3", 100, 0, PlayChoice::Range},
      {"cbr128_44k_js.mp3", 100, 140, PlayChoice::AroundCut},
      {"cbr128_44k_js.mp3", 20, 220, PlayChoice::Ends},
      {"vbr_v4_44k.mp3", 57, 131, PlayChoice::Range},
      {"vbr_v4_44k.mp3", 90, 150, PlayChoice::AroundCut},
      {"mpeg2_22k_32k_mono.mp3", 33, 200, PlayChoice::Ends},
      {"mpeg25_8k_24k.mp3", 10, 60, PlayChoice::AroundCut},
      {"layer2_48k_192k.mp2", 0, 120, PlayChoice::Range},
      {"layer2_48k_192k.mp2", 77, 0, PlayChoice::AroundCut},
      {"layer2_48k_192k.mp2", 30, 240, PlayChoice::Ends},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + std::to_string(row.begin) + "-" +
                 std::to_string(row.end) + " choice " + std::to_string(static_cast<int>(row.choice)));
    Loaded loaded(std::string(TRIMMOX_SAMPLES_DIR) + "/" + row.file);
    ASSERT_TRUE(loaded.scan.ready);
    const Samples whole = WholeDecode(loaded);
    PlayPlan plan{};
    std::string error;
    ASSERT_TRUE(PlanPlaying(loaded.scan.file, loaded.scan.scanned.table.data(), loaded.frames(),
                            loaded.source, row.begin, row.end == 0 ? loaded.frames() : row.end,
                            row.choice, DecoderLead(loaded.format.layer), plan, error))
        << error;
    const uint64_t channels = plan.channels;
    for (const PlayPart& part : plan.parts) {
      std::vector<uint8_t> bytes;
      for (uint32_t r = part.firstRun; r < part.firstRun + part.runCount; ++r) {
        const std::vector<uint8_t> run = RunBytes(loaded, plan, plan.runs[r]);
        bytes.insert(bytes.end(), run.begin(), run.end());
      }
      const Samples decoded = Decode(loaded.format, bytes);
      ASSERT_GE(decoded.size(), (part.drop + part.keep) * channels);
      ASSERT_LE((part.from + part.keep) * channels, whole.size());
      // A Layer I or II part plays as its plain piece does: from a fresh synthesis filter, whose
      // first 480 samples (15 slots of 32: its memory) are not yet the source's. libmpg123 gives
      // them 464 samples in; a Layer III part is primed and is the source's from the start.
      const uint64_t settled =
          !loaded.source.isLayer3 && part.from >= plan.samplesPerFrame ? kFilterMemory : 0;
      uint64_t off = 0, worst = 0;
      for (uint64_t i = 0; i < part.keep * channels; ++i) {
        const int d = std::abs(decoded[part.drop * channels + i] - whole[part.from * channels + i]);
        if (d > 1 && i / channels >= settled) ++off;
        if (i / channels >= settled) worst = std::max<uint64_t>(worst, d);
      }
      EXPECT_EQ(off, 0u) << "worst " << worst << " of " << part.keep << " from " << part.from
                         << " drop " << part.drop;
    }
  }
}

}  // namespace
