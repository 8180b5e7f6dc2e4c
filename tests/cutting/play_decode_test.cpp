// What plays, decoded by the system's decoder, is the source's own decode over the range: the
// first sample heard is the range's first, and every sample after it is the one the whole file
// gives there, for every layer and each of the choices of what to play.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cutting/play_plan.h"
#include "tests/support/played_file.h"

namespace {

using fixture::PlayedFile;
using fixture::Samples;

constexpr uint64_t kFilterMemory = 480;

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
    PlayedFile loaded(std::string(TRIMMOX_SAMPLES_DIR) + "/" + row.file);
    ASSERT_TRUE(loaded.scan.ready);
    const Samples whole = loaded.WholeDecode();
    PlayPlan plan{};
    std::string error;
    ASSERT_TRUE(PlanPlaying(loaded.scan.file, loaded.table(), loaded.frames(),
                            loaded.source, row.begin, row.end == 0 ? loaded.frames() : row.end,
                            row.choice, DecoderLead(loaded.format.layer), plan, error))
        << error;
    const uint64_t channels = plan.channels;
    for (const PlayPart& part : plan.parts) {
      std::vector<uint8_t> bytes;
      for (uint32_t r = part.firstRun; r < part.firstRun + part.runCount; ++r) {
        const std::vector<uint8_t> run = loaded.RunBytes(plan, plan.runs[r]);
        bytes.insert(bytes.end(), run.begin(), run.end());
      }
      const Samples decoded = fixture::Decode(loaded.format, bytes);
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
        if (d > fixture::kSameSampleSteps && i / channels >= settled) ++off;
        if (i / channels >= settled) worst = std::max<uint64_t>(worst, d);
      }
      EXPECT_EQ(off, 0u) << "worst " << worst << " of " << part.keep << " from " << part.from
                         << " drop " << part.drop;
    }
  }
}

}  // namespace
