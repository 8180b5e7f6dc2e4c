// What plays of a range: the parts, the bytes each feeds its decoder, and the samples it drops and
// keeps, worked out by hand from what a primed piece of the span holds.

#include "cutting/play_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/file_fixture.h"
#include "tests/support/frame_writer.h"

namespace {

using fixture::kCbr128;

// MPEG-1 Layer II, 192 kbit/s, 48000 Hz, stereo: 576 bytes, 1152 samples.
constexpr uint32_t kLayer2 = 0xFFFDA404;
constexpr uint32_t kFrames = 400;
constexpr uint32_t kLength3 = 417;

struct Source {
  FixtureFile file;
  std::vector<FrameEntry> table;
  PieceSource source{};

  explicit Source(uint32_t header)
      : file(fixture::Frames(header, kFrames)), table(fixture::FrameTable({header}, kFrames)) {
    source.isLayer3 = header == kCbr128;
  }
  bool Plan(uint32_t begin, uint32_t end, PlayChoice choice, int32_t lead, PlayPlan& plan,
            std::string& error) {
    return PlanPlaying(file.file, table.data(), kFrames, source, begin, end, choice, lead, plan,
                       error);
  }
};

struct Part {
  uint64_t from, drop, keep;
  uint32_t copyFrom;  // the first frame fed from the file
  bool builtFirst;    // frames of silence fed before it
};

// Layer III frames whose audio data borrow nothing, no header frame (so no delay stated): a piece
// is primed by one frame before it and as many more as make the frames before it as many, around a
// cycle of 4 frames, as the source has before it, where the 4095 samples of its delay let them;
// the decoder drops the delay and its own 529 samples, 4608 where four frames lead. 2 s are 88200
// samples at 44100 Hz; 96000 at 48000 Hz.
TEST(PlayPlan, PartsAndWhatEachDropsAndKeeps) {
  const struct Row {
    const char* what;
    uint32_t header, begin, end;
    PlayChoice choice;
    int32_t lead;
    std::vector<Part> parts;
  } rows[] = {
      {"a range: four frames before it, the cycle's whole", kCbr128, 100, 200, PlayChoice::Range, 0,
       {{115200, 4608, 115200, 96, false}}},
      {"the whole file: once around the cycle of silence first", kCbr128, 0, kFrames,
       PlayChoice::Range, 0, {{0, 4608, 460800, 0, true}}},
      {"around the cut: from mid-frame, room for three frames before it", kCbr128, 100, 200,
       PlayChoice::AroundCut, 0, {{27000, 3960, 88200, 20, false}, {230400, 4608, 88200, 196, false}}},
      {"around the file's start: only what follows the range", kCbr128, 0, 100,
       PlayChoice::AroundCut, 0, {{115200, 4608, 88200, 96, false}}},
      {"the ends of a long range", kCbr128, 100, 300, PlayChoice::Ends, 0,
       {{115200, 4608, 88200, 96, false}, {257400, 3960, 88200, 220, false}}},
      {"the ends of a range of 4 s or less: the range once", kCbr128, 100, 150, PlayChoice::Ends, 0,
       {{115200, 4608, 57600, 96, false}}},
      {"a decoder that gives 100 samples more first", kCbr128, 100, 200, PlayChoice::Range, 100,
       {{115200, 4708, 115200, 96, false}}},
      {"Layer II: from the frame itself, nothing dropped", kLayer2, 10, 20, PlayChoice::Range, 0,
       {{11520, 0, 11520, 10, false}}},
      {"Layer II around the cut: from the frame that holds its first sample", kLayer2, 150, 200,
       PlayChoice::AroundCut, 0, {{76800, 768, 96000, 66, false}, {230400, 0, 96000, 200, false}}},
      {"a decoder that leaves out more than a part drops: none dropped", kLayer2, 150, 200,
       PlayChoice::AroundCut, -1000, {{76800, 0, 96000, 66, false}, {230400, 0, 96000, 200, false}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Source source(row.header);
    PlayPlan plan{};
    std::string error;
    ASSERT_TRUE(source.Plan(row.begin, row.end, row.choice, row.lead, plan, error)) << error;
    ASSERT_EQ(plan.parts.size(), row.parts.size());
    EXPECT_EQ(plan.channels, 2u);
    for (size_t p = 0; p < row.parts.size(); ++p) {
      const PlayPart& part = plan.parts[p];
      const Part& want = row.parts[p];
      SCOPED_TRACE("part " + std::to_string(p));
      EXPECT_EQ(part.from, want.from);
      EXPECT_EQ(part.drop, want.drop);
      EXPECT_EQ(part.keep, want.keep);
      ASSERT_GE(part.runCount, want.builtFirst ? 2u : 1u);
      const PlayRun& first = plan.runs[part.firstRun];
      EXPECT_EQ(first.built, want.builtFirst);
      // The frames back to back in the file are fed as one run, to the frame that holds the
      // part's last sample.
      const PlayRun& file = plan.runs[part.firstRun + part.runCount - 1];
      EXPECT_FALSE(file.built);
      EXPECT_EQ(file.offset, source.table[want.copyFrom].offset);
      const uint32_t length = fixture::FrameLength(row.header);
      const uint64_t last = (want.from + want.keep + 1151) / 1152;
      EXPECT_EQ(file.length, (last - want.copyFrom) * length);
    }
    if (row.begin == 0 && row.choice == PlayChoice::Range) {
      // The frames of silence: once around the cycle, each a whole frame of the stream's kind.
      EXPECT_EQ(plan.built.size(), 4u * kLength3);
    }
  }
}

TEST(PlayPlan, NothingToPlaySaysWhy) {
  const struct {
    uint32_t begin, end;
    PlayChoice choice;
    const char* error;
  } rows[] = {
      {50, 50, PlayChoice::Range, "the range holds no audio frame to play"},
      {kFrames, kFrames + 10, PlayChoice::Ends, "the range holds no audio frame to play"},
      {0, kFrames, PlayChoice::AroundCut, "nothing lies around the range: it spans the whole file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.error);
    Source source(kCbr128);
    PlayPlan plan{};
    std::string error;
    EXPECT_FALSE(source.Plan(row.begin, row.end, row.choice, 0, plan, error));
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
