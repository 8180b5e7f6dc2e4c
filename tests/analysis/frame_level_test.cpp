// The level of a frame from its side information or scalefactors, on frames whose bits are set
// here one field at a time, and the levels the scan keeps for the frames of a stream.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "analysis/frame_level.h"
#include "tests/support/frame_writer.h"
#include "tests/support/scanned_file.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

// Bits written most significant first behind the header of a frame of zeros.
struct FrameBits {
  Bytes frame;
  uint32_t at = 32;

  explicit FrameBits(uint32_t header) : frame(fixture::Frame(header)) {}
  FrameBits& Put(uint32_t value, uint32_t width) {
    for (uint32_t i = width; i-- > 0; ++at) {
      if ((value >> i) & 1) frame[at / 8] |= static_cast<uint8_t>(0x80 >> (at % 8));
    }
    return *this;
  }
  FrameBits& Skip(uint32_t width) {
    at += width;
    return *this;
  }
  uint8_t Level(uint32_t count = kLevelBytes) const {
    count = std::min<uint32_t>(count, static_cast<uint32_t>(frame.size() - 4));
    return FrameLevel(frame.data(), frame.data() + 4, count);
  }
};

uint8_t Decibels(float db) { return static_cast<uint8_t>(kLevelLoudest + 2 * db); }

// Layer III headers: MPEG-1 128 kbit/s 44.1 kHz joint stereo, the same with a check word, the same
// mono, MPEG-2 64 kbit/s 22.05 kHz stereo, MPEG-2.5 32 kbit/s 11.025 kHz mono.
constexpr uint32_t kMpeg1 = 0xFFFB9064, kMpeg1Checked = 0xFFFA9064, kMpeg1Mono = 0xFFFB90C4;
constexpr uint32_t kMpeg2 = 0xFFF38004, kMpeg25Mono = 0xFFE340C4;

struct Layer3Row {
  const char* what;
  uint32_t header;
  std::vector<fixture::GranuleFields> blocks;  // granule by granule, channel by channel
  uint8_t level;
};

uint8_t Layer3Level(const Layer3Row& row, uint32_t count = kLevelBytes) {
  const Bytes frame = fixture::SideInfoFrame(row.header, row.blocks);
  return FrameLevel(frame.data(), frame.data() + 4, std::min<uint32_t>(count, frame.size() - 4));
}

TEST(FrameLevel, Layer3FromTheLoudestGranulesGainTablesAndLines) {
  // In half decibels: 3 * gain, and the regions' shares summed as energies, each its table's
  // share (15.8 * log2 of its middle |q|) and its lines' (2.1 * log2 n) less its scalefactors'
  // width's cost (2.24 a step that the width allows, twice that when scaled); two channels' mean;
  // the loudest granule; less 378 in MPEG-1 and 375 in MPEG-2 and 2.5. With big_values 50 and
  // both region counts 0 (the first region ends at line 4, the second at 8), the last region holds
  // 92 lines: a share of 14.
  const std::vector<Layer3Row> rows = {
      // 3 * 180 + 37 (table 7, |q| up to 5) + 14 - 378.
      {"mono, the loudest granule", kMpeg1Mono, {{400, 50, 180, 7}, {400, 50, 170, 7}}, 213},
      {"a table's share outweighs a larger gain", kMpeg1Mono, {{400, 50, 180, 13}, {400, 50, 190, 1}}, 238},
      // Table 31 holds 2063 to 8206: 15.8 * log2 of their middle, 190.
      {"a table with linbits", kMpeg1Mono, {{400, 50, 100, 31}, {400, 50, 100, 16}}, 126},
      {"a region coded with table 0 adds nothing", kMpeg1Mono, {{400, 50, 180}, {400, 50, 170, 7}}, 183},
      {"audio bits but no table: as quiet as can be", kMpeg1Mono, {{400, 50, 180}, {400, 0, 170, 7}}, 2},
      // region0_count 9: the first region holds 52 lines (49 with table 7), the last 38 (48); the
      // two summed, 55.
      {"regions' energies add", kMpeg1Mono,
       {{400, 50, 180, 7, false, 7, 0, false, 9, 0}, {0, 0, 0}}, 217},
      // The width 4 of scalefac_compress 15 allows 15 steps: 34 off; scaled, 67.
      {"scalefactors' widths cost", kMpeg1Mono, {{400, 50, 180, 7, false, 0, 15}, {0, 0, 0}}, 179},
      {"scaled scalefactors cost twice", kMpeg1Mono, {{400, 50, 180, 7, false, 0, 15, true}, {0, 0, 0}}, 146},
      // Bands 11 and on take the second width: 3 of scalefac_compress 15, 7 steps, 16 off.
      {"the second width from band 11", kMpeg1Mono, {{400, 50, 180, 7, false, 0, 15, false, 9, 0}, {0, 0, 0}}, 194},
      // The first region of a switching window ends at line 36; the second holds the rest.
      {"a switching window's regions", kMpeg1Mono, {{400, 50, 180, 7, true}, {0, 0, 0}}, 212},
      // Two channels' mean: the same block in both reads as one; one of them alone, 3 dB less.
      {"both channels alike", kMpeg1, {{400, 50, 180, 7}, {400, 50, 180, 7}, {0, 0, 0}, {0, 0, 0}}, 213},
      {"one channel of two", kMpeg1, {{400, 50, 180, 7}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 207},
      {"the second granule's channels", kMpeg1, {{0, 0, 0}, {0, 0, 0}, {400, 50, 170, 7}, {400, 50, 180, 7}}, 207},
      {"behind a check word", kMpeg1Checked, {{400, 50, 180, 7}, {400, 50, 180, 7}, {0, 0, 0}, {0, 0, 0}}, 213},
      // MPEG-2 at 22.05 kHz: the first region ends at line 6, the second at 12; 88 lines remain.
      {"MPEG-2, one granule of two channels", kMpeg2, {{700, 50, 180, 7}, {600, 50, 180, 7}}, 216},
      {"MPEG-2's scalefactor widths", kMpeg2, {{700, 50, 180, 7, false, 0, 399}, {600, 50, 180, 7, false, 0, 399}}, 182},
      {"MPEG-2.5 mono, a switching window", kMpeg25Mono, {{300, 40, 180, 5, true}}, 201},
      {"no audio bits at all: silence", kMpeg1, {{0, 0, 150}, {0, 0, 150}, {0, 0, 150}, {0, 0, 150}}, kLevelSilence},
      {"MPEG-2 silence", kMpeg2, {{0, 0, 0}, {0, 0, 0}}, kLevelSilence},
      {"above full scale is full scale", kMpeg1Mono, {{400, 50, 255, 31}, {400, 50, 200}}, kLevelLoudest},
      {"the quietest level there is", kMpeg1Mono, {{400, 50, 20, 1}, {400, 50, 0}}, 2},
      {"more big values than 576 lines hold", kMpeg1, {{900, 289, 150, 7}, {800, 90, 170}, {10, 1, 160}, {5, 1, 120}}, kLevelUnknown},
      {"the most big values a block can claim", kMpeg1Mono, {{900, 511, 150, 7}, {800, 511, 170, 31}}, kLevelUnknown},
  };
  for (const Layer3Row& row : rows) {
    EXPECT_EQ(Layer3Level(row), row.level) << row.what;
  }
}

TEST(FrameLevel, Layer3SideInformationCutShortIsUnknown) {
  const Layer3Row row{"", kMpeg1, {{400, 50, 180, 7}, {400, 50, 180, 7}, {0, 0, 0}, {0, 0, 0}}, 0};
  EXPECT_EQ(Layer3Level(row, 32), 213);
  EXPECT_EQ(Layer3Level(row, 31), kLevelUnknown);
  EXPECT_EQ(Layer3Level(row, 0), kLevelUnknown);
}

// Layers I and II: the allocation of each subband (by the table's widths), the scalefactor
// selection of each allocated one (Layer II), then its scalefactors.
struct Allocated {
  uint32_t subband, channel, allocation, selection;
  std::vector<uint32_t> scalefactors;
};

struct SubbandRow {
  const char* what;
  uint32_t header;
  std::vector<uint32_t> widths;  // bits of each subband's allocation; empty for Layer I
  uint32_t bound;                // the first subband whose allocation both channels share
  std::vector<Allocated> allocated;
  uint8_t level;
};

FrameBits SubbandFrame(const SubbandRow& row) {
  FrameBits bits(row.header);
  const bool layer1 = row.widths.empty();
  const uint32_t channels = (row.header >> 6 & 3) == 3 ? 1 : 2;
  const uint32_t subbands = layer1 ? 32 : static_cast<uint32_t>(row.widths.size());
  auto find = [&](uint32_t sb, uint32_t ch) -> const Allocated* {
    for (const Allocated& a : row.allocated) {
      if (a.subband == sb && a.channel == ch) return &a;
    }
    return nullptr;
  };
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    for (uint32_t ch = 0; ch < (sb < row.bound ? channels : 1); ++ch) {
      const Allocated* a = find(sb, ch);
      if (a == nullptr && ch == 0 && channels == 2 && sb >= row.bound) a = find(sb, 1);
      bits.Put(a != nullptr ? a->allocation : 0, layer1 ? 4 : row.widths[sb]);
    }
  }
  if (!layer1) {
    for (uint32_t sb = 0; sb < subbands; ++sb) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        if (find(sb, ch) != nullptr) bits.Put(find(sb, ch)->selection, 2);
      }
    }
  }
  for (uint32_t sb = 0; sb < subbands; ++sb) {
    for (uint32_t ch = 0; ch < channels; ++ch) {
      if (const Allocated* a = find(sb, ch)) {
        for (uint32_t scale : a->scalefactors) bits.Put(scale, 6);
      }
    }
  }
  return bits;
}

// The widths of the Layer II allocation tables, as the standard's tables give them.
std::vector<uint32_t> Widths(std::vector<std::pair<uint32_t, uint32_t>> runs) {
  std::vector<uint32_t> widths;
  for (auto [count, width] : runs) widths.insert(widths.end(), count, width);
  return widths;
}
const std::vector<uint32_t> k27 = Widths({{11, 4}, {12, 3}, {4, 2}});
const std::vector<uint32_t> k30 = Widths({{11, 4}, {12, 3}, {7, 2}});
const std::vector<uint32_t> k8 = Widths({{2, 4}, {6, 3}});
const std::vector<uint32_t> k12 = Widths({{2, 4}, {10, 3}});
const std::vector<uint32_t> kLowRate = Widths({{4, 4}, {7, 3}, {19, 2}});

TEST(FrameLevel, Layers1And2FromTheScalefactorsEnergy) {
  // Each scalefactor of index i a scale 2^(1 - i/3), whose square weighs by the parts of the frame
  // it scales; the channels' mean, 6 dB less: one scalefactor of index i for the whole of a mono
  // frame reads 6 - 2 * i - 6 dB, the byte 255 - 4 * i; in a stereo frame 3 dB less.
  const std::vector<SubbandRow> rows = {
      // MPEG-1 Layer II, 192 kbit/s stereo at 44.1 kHz: 30 subbands; at 48 kHz: 27.
      {"the last of 30 subbands", 0xFFFDA004, k30, 30, {{29, 1, 1, 2, {20}}}, 169},
      {"the last of 27 subbands", 0xFFFDA404, k27, 27, {{26, 0, 3, 1, {30, 12}}}, 191},
      {"three scalefactors, the last the largest", 0xFFFDA004, k30, 30,
       {{0, 0, 5, 0, {20, 30, 10}}, {3, 1, 2, 3, {15, 40}}}, 200},
      {"one scalefactor for the whole frame", 0xFFFDA004, k30, 30, {{5, 0, 4, 2, {0}}}, 249},
      // Joint stereo, mode extension 0: the two channels share the allocation from subband 4 on.
      {"a shared allocation, a scalefactor each", 0xFFFDA044, k30, 4,
       {{10, 0, 2, 2, {40}}, {10, 1, 2, 2, {8}}}, 217},
      // Mono, 32 kbit/s: 8 subbands at 44.1 kHz, 12 at 32 kHz.
      {"the last of 8 subbands", 0xFFFD10C4, k8, 8, {{7, 0, 1, 2, {25}}}, 155},
      {"the last of 12 subbands", 0xFFFD18C4, k12, 12, {{11, 0, 1, 2, {25}}}, 155},
      // MPEG-2 Layer II, 64 kbit/s stereo at 22.05 kHz: the one table of 30 subbands.
      {"MPEG-2's table", 0xFFF58004, kLowRate, 30, {{29, 0, 1, 2, {33}}, {12, 1, 1, 2, {34}}}, 121},
      {"no subband allocated: silence", 0xFFFDA004, k30, 30, {}, kLevelSilence},
      {"the scalefactor that is none", 0xFFFDA004, k30, 30, {{2, 0, 1, 2, {63}}}, kLevelUnknown},
      // MPEG-1 Layer I, 128 kbit/s stereo at 44.1 kHz: 32 subbands of 4 bits, one scalefactor each.
      {"Layer I", 0xFFFF4004, {}, 32, {{31, 1, 3, 0, {9}}, {0, 0, 14, 0, {11}}}, 216},
      {"Layer I's forbidden allocation", 0xFFFF4004, {}, 32, {{4, 0, 15, 0, {9}}}, kLevelUnknown},
  };
  for (const SubbandRow& row : rows) {
    EXPECT_EQ(SubbandFrame(row).Level(), row.level) << row.what;
  }
}

TEST(FrameLevel, TheBytesStandForHalfDecibels) {
  EXPECT_EQ(LevelDecibels(kLevelLoudest), 0.0f);
  EXPECT_EQ(LevelDecibels(2), -126.5f);
  EXPECT_EQ(Decibels(-20), 215);
}

// A frame whose neighbours both have levels takes the median of the three; unknown and silent
// frames, and the frames beside them, keep theirs.
TEST(FrameLevel, SmoothingTakesSingleFramesToTheirNeighbours) {
  constexpr uint8_t U = kLevelUnknown, S = kLevelSilence;
  struct Row {
    const char* what;
    std::vector<uint8_t> levels, smoothed;
  };
  const std::vector<Row> rows = {
      {"a frame far above its neighbours", {100, 100, 200, 100, 100}, {100, 100, 100, 100, 100}},
      {"a frame far below them", {100, 100, 20, 100, 100}, {100, 100, 100, 100, 100}},
      {"a step in loudness stays", {50, 50, 50, 150, 150, 150}, {50, 50, 50, 150, 150, 150}},
      {"a rise takes the middle", {50, 100, 150, 200}, {50, 100, 150, 200}},
      {"each frame against the levels before the pass", {10, 200, 30, 40}, {10, 30, 40, 40}},
      {"beside silence and unknown frames nothing changes", {100, 200, S, 200, 100, U, 200, 100},
       {100, 200, S, 200, 100, U, 200, 100}},
      {"the first and the last frame keep theirs", {200, 100, 100, 20}, {200, 100, 100, 20}},
      {"one frame", {7}, {7}},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> levels = row.levels;
    SmoothLevels(levels.data(), static_cast<uint32_t>(levels.size()));
    EXPECT_EQ(levels, row.smoothed) << row.what;
  }
  SmoothLevels(nullptr, 0);
}

// A stream of frames of a known level around a damaged frame, a silent frame and a last frame
// that the file cuts short.
TEST(FrameLevel, TheScanKeepsALevelForEveryFrame) {
  const std::vector<fixture::GranuleFields> loud = {{400, 50, 180, 7}, {400, 50, 180, 7}, {0, 0, 0}, {0, 0, 0}};
  const Bytes frame = fixture::SideInfoFrame(kMpeg1, loud);
  const Bytes damaged(frame.begin(), frame.end() - 40);  // the next header comes 40 bytes early
  const Bytes stream = frame + frame + damaged + frame + fixture::Frame(kMpeg1) + frame +
                       Bytes(frame.begin(), frame.begin() + 100);
  TempDir dir;
  const std::string path = dir.File("levels.mp3");
  fixture::WriteBytes(path, stream);
  const fixture::ScannedFile scanned = fixture::ScanFile(path);
  ASSERT_STREQ(scanned.result, "Done");
  EXPECT_EQ(scanned.info.badFrameCount, 1u);
  const std::vector<uint8_t> want = {213, 213, kLevelUnknown, 213, kLevelSilence, 213, kLevelUnknown};
  EXPECT_EQ(scanned.levels, want);
}

// Every frame's bytes handed out in pieces of every size: a level whose bytes lie across two
// reads is the same as one read whole.
TEST(FrameLevel, ALevelAcrossReadsIsTheSame) {
  const std::vector<fixture::GranuleFields> loud = {{400, 50, 180, 7}, {400, 50, 180, 7}, {0, 0, 0}, {0, 0, 0}};
  const Bytes frame = fixture::SideInfoFrame(kMpeg1, loud);
  Bytes stream;
  for (int i = 0; i < 20; ++i) stream = stream + frame;
  TempDir dir;
  const std::string path = dir.File("levels.mp3");
  fixture::WriteBytes(path, stream);
  for (uint32_t bufferSize : {7u, 64u, 100u, 419u, 4096u}) {
    const fixture::ScannedFile scanned = fixture::ScanFile(path, {}, 0, bufferSize);
    ASSERT_STREQ(scanned.result, "Done");
    EXPECT_EQ(scanned.levels, std::vector<uint8_t>(20, 213)) << bufferSize;
  }
}

}  // namespace
