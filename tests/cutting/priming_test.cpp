#include "cutting/priming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/frame_writer.h"

namespace {

using fixture::kCbr128;

// Every frame of the rows' sources reaches alike.
FrameReach Alike(const void* context, uint32_t) { return *static_cast<const FrameReach*>(context); }

constexpr FrameReach kOwnDataOnly{0, 300};
constexpr FrameReach kBorrows300{300, 200};  // the carrier holds what the first copied frame borrows

// Sources of 100 audio frames, table entries 1 to 100 (entry 0 is their header frame).
constexpr GaplessSource kStated{1, 101, 1152, true, 576, 1000};  // LAME's MPEG-1 delay and padding
constexpr GaplessSource kUnstated{1, 101, 1152, false, 0, 0};
constexpr GaplessSource kMpeg2Unstated{1, 101, 576, false, 0, 0};

// The plan of each row worked out from what it must give. The samples a piece's frames decode to,
// less the delay + 529 a decoder drops, start where the piece's own first sample lies in the
// source; the padding counts the 529 samples a decoder holds back at the end, and what the
// source's padding drops there. The frames put before the piece's own are one frame of priming
// (MPEG-1; two of MPEG-2), a carrier where they borrow, and as many more as make their count
// match, around a cycle of 4 MPEG-1 frames (16 slots of 32 samples), the frames the source has
// before the piece.
TEST(Priming, PlansTheFramesBeforeAPieceAndItsDelayAndPadding) {
  const struct {
    const char* what;
    GaplessSource source;
    uint32_t begin, end;
    FrameReach reach;
    Priming plan;  // copyFrom, built, carried, delay, padding
  } rows[] = {
      {"the whole source: its own delay and padding", kStated, 1, 101, kOwnDataOnly,
       {1, 0, 0, 576, 1000}},
      {"its first frame alone: a frame of silence before it, ffmpeg opens no single frame", kStated,
       1, 2, kOwnDataOnly, {1, 1, 0, 576 + 1152, 529}},
      // 10 frames before it: 2 copied before the piece give 2 of the cycle of 4 too.
      {"frames 11 to 20: one of priming and one more for the cycle", kStated, 11, 21, kOwnDataOnly,
       {9, 0, 0, 2 * 1152 - 529, 529}},
      {"frames 11 to 20 that borrow: the carrier counts in the cycle", kStated, 11, 21, kBorrows300,
       {10, 1, 300, 2 * 1152 - 529, 529}},
      // 13 frames before it, 1 of the cycle: 5 would be past the 4 a decoder decodes of those it
      // drops, so the fewest frames are taken.
      {"frames 14 to 19 that borrow: no count fits, the fewest", kStated, 14, 20, kBorrows300,
       {13, 1, 300, 2 * 1152 - 529, 529}},
      {"the start of a source without delay: once around the cycle of silence", kUnstated, 1, 11,
       kOwnDataOnly, {1, 4, 0, 4 * 1152 - 529, 529}},
      // Around takes 8 MPEG-2 frames, past the 4 a decoder decodes: one frame of silence.
      {"the start of an MPEG-2 source without delay", kMpeg2Unstated, 1, 11, kOwnDataOnly,
       {1, 1, 0, 576 - 529, 529}},
      // 13 frames before it, 5 of the MPEG-2 cycle of 8: past the 4 a decoder decodes.
      {"MPEG-2 frames 14 to 29: two of priming, no count fits", kMpeg2Unstated, 14, 30,
       kOwnDataOnly, {12, 0, 0, 2 * 576 - 529, 529}},
      {"the end of a source without padding", kUnstated, 91, 101, kOwnDataOnly,
       {89, 0, 0, 2 * 1152 - 529, 529}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Priming plan{};
    std::string error;
    uint64_t from = 0, to = 0;
    FrameSpan(row.source, row.begin, row.end, from, to);
    ASSERT_TRUE(PlanPriming(row.source, from, to, Alike, &row.reach, plan, error)) << error;
    EXPECT_EQ(plan.copyFrom, row.plan.copyFrom);
    EXPECT_EQ(plan.built, row.plan.built);
    EXPECT_EQ(plan.carried, row.plan.carried);
    EXPECT_EQ(plan.delay, row.plan.delay);
    EXPECT_EQ(plan.padding, row.plan.padding);
  }
}

// A span that starts and ends between frame boundaries: the piece holds the frames whose output
// holds it, the delay drops what comes before its first sample, the padding what comes after its
// last, and the frames before it are planned as for a piece that starts at its first frame.
TEST(Priming, PlansASpanBetweenFrameBoundaries) {
  const struct {
    const char* what;
    GaplessSource source;
    uint64_t from, to;
    Priming plan;  // copyFrom, built, carried, delay, padding, begin, end
  } rows[] = {
      // Frame 11 is 10 frames in; 2 before it go around the cycle as the source's 10 do.
      {"MPEG-1, 100 samples into frame 11 to 7 into frame 21", kStated, 10 * 1152 + 100,
       20 * 1152 + 7, {9, 0, 0, 2 * 1152 + 100 - 529, 529 + 1152 - 7, 11, 22}},
      {"MPEG-2, 300 samples into frame 14 to 1 into frame 30", kMpeg2Unstated, 13 * 576 + 300,
       29 * 576 + 1, {12, 0, 0, 2 * 576 + 300 - 529, 529 + 576 - 1, 14, 31}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Priming plan{};
    std::string error;
    ASSERT_TRUE(PlanPriming(row.source, row.from, row.to, Alike, &kOwnDataOnly, plan, error)) << error;
    EXPECT_EQ(plan.copyFrom, row.plan.copyFrom);
    EXPECT_EQ(plan.built, row.plan.built);
    EXPECT_EQ(plan.delay, row.plan.delay);
    EXPECT_EQ(plan.padding, row.plan.padding);
    EXPECT_EQ(plan.begin, row.plan.begin);
    EXPECT_EQ(plan.end, row.plan.end);
    EXPECT_EQ(plan.from, row.from);
    EXPECT_EQ(plan.to, row.to);
    EXPECT_FALSE(plan.snapped);
  }
  // A span past the source's last sample ends with it.
  Priming plan{};
  std::string error;
  ASSERT_TRUE(PlanPriming(kStated, 50 * 1152 + 3, UINT64_MAX, Alike, &kOwnDataOnly, plan, error));
  EXPECT_EQ(plan.to, 100u * 1152 - (1000 - 529));
  EXPECT_EQ(plan.padding, 1000u);
  EXPECT_EQ(plan.end, 101u);
}

TEST(Priming, RefusesAPieceOutsideTheSourcesSamples) {
  constexpr GaplessSource kLongDelay{1, 101, 1152, true, 2000, 1000};
  constexpr GaplessSource kLongPadding{1, 101, 1152, true, 576, 2000};
  const struct {
    const char* what;
    GaplessSource source;
    uint32_t begin, end;
    const char* error;
  } rows[] = {
      // 2000 + 529 samples are dropped: frames 1 to 3 play none of the source's own.
      {"before the delay's end", kLongDelay, 2, 10,
       "frames 2 to 9 start before the source's first sample (its delay): a gapless piece starts at "
       "the first audio frame or at frame 4 or later"},
      {"after the padding's start", kLongPadding, 100, 101,
       "frames 100 to 100 play after the source's last sample (its padding)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Priming plan{};
    std::string error;
    uint64_t from = 0, to = 0;
    FrameSpan(row.source, row.begin, row.end, from, to);
    EXPECT_FALSE(PlanPriming(row.source, from, to, Alike, &kOwnDataOnly, plan, error));
    EXPECT_EQ(error, row.error);
  }
}

// The carrier: silence in the stream's kind, its audio data ending with the borrowed bytes, at
// the stream's bit rate where the frame holds them.
TEST(Priming, TheCarrierEndsWithTheBorrowedBytesAtTheStreamsBitRateWhereItCan) {
  const struct {
    const char* what;
    uint32_t like;
    uint32_t count;
    uint32_t length;  // 0: none
  } rows[] = {
      {"nothing carried", kCbr128, 0, 417},
      {"all that 128 kbit/s holds behind 32 bytes of side information", kCbr128, 417 - 36, 417},
      {"a byte more: 160 kbit/s", kCbr128, 417 - 35, 522},
      {"MPEG-2 mono, 80 kbit/s", 0xFFF390C4, 100, 261},
      {"more than the largest frame holds", kCbr128, 1500, 0},
      {"Layer II has no reservoir", 0xFFFD9064, 10, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const fixture::Bytes like = fixture::HeaderBytes(row.like);
    std::vector<uint8_t> tail(row.count);
    for (uint32_t i = 0; i < row.count; ++i) tail[i] = static_cast<uint8_t>(i * 7 + 1);
    uint8_t frame[kMaxFrameLength];
    const uint32_t length = BuildCarrierFrame(like.data(), tail.data(), row.count, frame);
    ASSERT_EQ(length, row.length);
    if (length == 0) continue;
    FrameHeader header{};
    DecodeFrameHeader(header, frame);
    ASSERT_TRUE(ValidateFrameHeader(header));
    EXPECT_EQ(static_cast<uint32_t>(header.frameLength), length);
    FrameHeader stream{};
    DecodeFrameHeader(stream, like.data());
    ASSERT_TRUE(ValidateFrameHeader(stream));
    EXPECT_EQ(header.sampleRate, stream.sampleRate);
    EXPECT_EQ(header.channelMode, stream.channelMode);
    EXPECT_EQ(std::vector<uint8_t>(frame + length - row.count, frame + length), tail);
    // Silence before them: the side information says nothing is coded.
    for (uint32_t i = 4; i < length - row.count; ++i) ASSERT_EQ(frame[i], 0) << i;
  }
}

}  // namespace
