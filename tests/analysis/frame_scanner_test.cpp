#include "analysis/frame_scanner.h"

#include "analysis/frame_header.h"
#include "jobs/result_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <tuple>

#include "tests/support/buffer_sizes.h"
#include "tests/support/count_recorder.h"
#include "tests/support/frame_writer.h"
#include "tests/support/scanned_file.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;
using fixture::Repeat;
using fixture::kCbr128;
constexpr uint32_t kCbr160 = 0xFFFBA064;  // the same at 160 kbit/s, 522 bytes

// The scan routine itself, on files written from bytes.
class FrameScannerTest : public testing::Test {
 protected:
  TempDir dir;
  fixture::ScannedFile scanned{};
  const StreamInfo& info = scanned.info;

  std::string Scan(const Bytes& bytes, const std::string& name = "input.mp3") {
    const std::string path = dir.File(name);
    fixture::WriteBytes(path, bytes);
    scanned = fixture::ScanFile(path);
    return scanned.result;
  }
};

struct Expected {
  const char* what;
  Bytes file;
  uint32_t frameCount;
  uint32_t firstOffset;
  uint32_t durationSeconds;
  uint32_t averageBitrate;
  uint32_t badFrameCount;
  uint8_t isVbr, hasId3v1, hasId3v2, isWaveEmbedded;
  float mpegVersion;
  int32_t sampleRate;
};

Bytes Prefix(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

std::vector<Expected> Streams() {
  const Bytes plain = Frames(kCbr128, 100);
  const Bytes withGap = Frames(kCbr128, 50) + Repeat(0, 40) + Frames(kCbr128, 50);
  return {
      {"100 plain frames", plain, 100, 0, 2, 128, 0, 0, 0, 0, 0, 1.0f, 44100},
      {"followed by ID3v1", plain + fixture::Id3v1Tag(), 100, 0, 2, 128, 0, 0, 1, 0, 0, 1.0f, 44100},
      {"behind ID3v2", fixture::Id3v2Tag(300) + plain, 100, 310, 2, 128, 0, 0, 0, 1, 0, 1.0f, 44100},
      {"in a WAVE file", fixture::Wave(plain), 100, 44, 2, 128, 0, 0, 0, 0, 1, 1.0f, 44100},
      {"40 zero bytes after frame 50", withGap, 100, 0, 2, 128, 1, 0, 0, 0, 0, 1.0f, 44100},
      {"50 + 50 frames of 128 and 160 kbit/s", Frames(kCbr128, 50) + Frames(kCbr160, 50), 100, 0, 2,
       144, 0, 1, 0, 0, 0, 1.0f, 44100},
      {"MPEG-2", Frames(0xFFF380C4, 1000), 1000, 0, 26, 64, 0, 0, 0, 0, 0, 2.0f, 22050},
      {"MPEG-2.5", Frames(0xFFE388C4, 100), 100, 0, 7, 64, 0, 0, 0, 0, 0, 2.5f, 8000},
      {"FF E0 00 00 in front", Bytes{0xFF, 0xE0, 0, 0} + plain, 100, 4, 2, 128, 0, 0, 0, 0, 0, 1.0f,
       44100},
      {"last frame cut short", Frames(kCbr128, 99) + Prefix(fixture::Frame(kCbr128), 200),
       100, 0, 2, 128, 0, 0, 0, 0, 0, 1.0f, 44100},
      {"TAG behind damaged bytes is not a tag", plain + Repeat(0, 7) + fixture::Id3v1Tag(), 100, 0, 2,
       128, 0, 0, 0, 0, 0, 1.0f, 44100},
      {"one frame", fixture::Frame(kCbr128), 1, 0, 0, 128, 0, 0, 0, 0, 0, 1.0f, 44100},
  };
}

TEST_F(FrameScannerTest, GeneratedStreams) {
  for (const Expected& e : Streams()) {
    SCOPED_TRACE(e.what);
    ASSERT_EQ(Scan(e.file), "Done");
    EXPECT_EQ(info.frameCount, e.frameCount);
    EXPECT_EQ(info.durationSeconds, e.durationSeconds);
    EXPECT_EQ(info.averageBitrate, e.averageBitrate);
    EXPECT_EQ(info.badFrameCount, e.badFrameCount);
    EXPECT_EQ(info.isVbr, e.isVbr);
    EXPECT_EQ(info.hasId3v1, e.hasId3v1);
    EXPECT_EQ(info.hasId3v2, e.hasId3v2);
    EXPECT_EQ(info.isWaveEmbedded, e.isWaveEmbedded);
    EXPECT_EQ(info.mpegVersion, e.mpegVersion);
    EXPECT_EQ(info.sampleRate, e.sampleRate);
    const std::vector<FrameEntry>& table = scanned.table;
    ASSERT_EQ(table.size(), e.frameCount);
    EXPECT_EQ(table[0].offset, e.firstOffset);
    for (size_t i = 1; i < table.size(); ++i) ASSERT_GT(table[i].offset, table[i - 1].offset + 3);
  }
}

TEST_F(FrameScannerTest, PlainStreamInDetail) {
  ASSERT_EQ(Scan(Frames(kCbr128, 100)), "Done");
  EXPECT_EQ(info.layerNumber, 3);
  EXPECT_EQ(info.channelMode, 1);
  const std::vector<FrameEntry>& table = scanned.table;
  for (uint32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(table[i].offset, 417 * i);
    ASSERT_EQ(Bytes(table[i].rawHeader, table[i].rawHeader + 4), fixture::HeaderBytes(kCbr128));
  }
}

TEST_F(FrameScannerTest, AFrameAfterAGapIsFoundAtItsTruePosition) {
  const Bytes file = Frames(kCbr128, 50) + Repeat(0, 40) + Frames(kCbr128, 50);
  ASSERT_EQ(Scan(file), "Done");
  const std::vector<FrameEntry>& table = scanned.table;
  EXPECT_EQ(table[49].offset, 49u * 417);
  EXPECT_EQ(table[50].offset, 50u * 417 + 40);
  // The go-back tells the count back to just behind frame 49's header.
  const std::vector<uint32_t>& told = scanned.told;
  size_t drop = 1;
  while (drop < told.size() && told[drop] >= told[drop - 1]) ++drop;
  ASSERT_LT(drop, told.size());
  EXPECT_EQ(told[drop], 49u * 417 + 8);
}

TEST_F(FrameScannerTest, ResynchronisationLooksAtTheFirstThreeHeaderBytesOnly) {
  // After FF FB 90 64 the pattern is FF FB 00 00: a frame ending 0x54 (another mode extension)
  // matches it, one with a check word (0xFA) lacks a bit of the second byte and is passed over.
  struct Row { uint32_t behindGap; uint8_t foundLastByte; uint32_t foundOffset; };
  const Row rows[] = {
      {0xFFFB9054u, 0x54, 10u * 417 + 40},
      {0xFFFA9064u, 0x74, 10u * 417 + 40 + 417},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << row.behindGap);
    const Bytes file = Frames(kCbr128, 10) + Repeat(0, 40) + fixture::Frame(row.behindGap) +
                       Frames(0xFFFB9074, 10);
    ASSERT_EQ(Scan(file), "Done");
    const std::vector<FrameEntry>& table = scanned.table;
    ASSERT_EQ(table.size(), row.foundLastByte == 0x54 ? 21u : 20u);
    EXPECT_EQ(table[10].offset, row.foundOffset);
    EXPECT_EQ(table[10].rawHeader[3], row.foundLastByte);
    EXPECT_EQ(info.badFrameCount, 1u);
  }
}

TEST_F(FrameScannerTest, JointStereoFramesOfEveryModeExtensionAreFoundAfterADamagedHeader) {
  // The mode extension changes from frame to frame in joint stereo; one zeroed header after a
  // frame ending 0x64 must not lose the frames ending 0x44 behind it.
  const uint32_t lastBytes[] = {0x44, 0x64, 0x74, 0x44, 0x64, 0x44, 0x44, 0x74};
  Bytes file;
  std::vector<uint32_t> offsets;
  for (int i = 0; i < 80; ++i) {
    offsets.push_back(static_cast<uint32_t>(file.size()));
    file = file + fixture::Frame(0xFFFB9000 | lastBytes[i % 8]);
  }
  const uint32_t damaged = 41;  // follows a frame ending 0x64
  std::fill(file.begin() + offsets[damaged], file.begin() + offsets[damaged] + 4, 0);
  ASSERT_EQ(Scan(file), "Done");
  const std::vector<FrameEntry>& table = scanned.table;
  ASSERT_EQ(table.size(), 79u);
  EXPECT_EQ(info.badFrameCount, 1u);
  for (size_t i = 0, frame = 0; i < table.size(); ++i, ++frame) {
    if (frame == damaged) ++frame;
    ASSERT_EQ(table[i].offset, offsets[frame]) << i;
  }
}

TEST_F(FrameScannerTest, AnEncoderMadeJointStereoFileWithDamagedHeadersKeepsItsFrames) {
  // 190 of its headers end 0x44 and 42 end 0x64. Three headers in the middle are overwritten.
  Bytes file = fixture::ReadBytes(std::string(TRIMMOX_SAMPLES_DIR) + "/cbr128_44k_js.mp3");
  ASSERT_EQ(Scan(file, "intact.mp3"), "Done");
  const std::vector<FrameEntry> intact = scanned.table;
  ASSERT_EQ(intact.size(), 232u);
  const size_t damaged[] = {60, 120, 121};
  for (size_t frame : damaged) file[intact[frame].offset + 1] = 0x00;
  ASSERT_EQ(Scan(file, "damaged.mp3"), "Done");
  const std::vector<FrameEntry>& table = scanned.table;
  EXPECT_EQ(table.size(), 229u);
  EXPECT_EQ(info.badFrameCount, 2u);
  EXPECT_EQ(table.back().offset, intact.back().offset);
}

TEST_F(FrameScannerTest, AHeaderInJunkIsTakenOnlyWhenTheFrameBehindItConfirmsIt) {
  // An MPEG-2.5 header in the junk whose "next frame" is junk: were it taken, its pattern would
  // never match the real frames behind it.
  Bytes junk = Repeat(0x11, 12000);
  const Bytes falseHeader = fixture::HeaderBytes(0xFFE24800);
  std::copy(falseHeader.begin(), falseHeader.end(), junk.begin() + 100);
  ASSERT_EQ(Scan(junk + Frames(kCbr128, 100)), "Done");
  EXPECT_EQ(info.frameCount, 100u);
  EXPECT_EQ(scanned.table[0].offset, 12000u);
  EXPECT_EQ(info.badFrameCount, 0u);
  EXPECT_EQ(info.durationSeconds, 2u);
}

TEST_F(FrameScannerTest, AHeaderInsideAFrameFoundByAGoBackNeedsAConfirmingHeader) {
  // Frame 4's body holds a usable header 100 bytes in; the walk loses the sequence behind frame 4
  // and goes back into that body.
  const uint32_t inside = 4 * 417 + 104;
  Bytes file = Frames(kCbr128, 5) + Repeat(0, 40) + Frames(kCbr128, 5);
  const Bytes header = fixture::HeaderBytes(kCbr128);
  std::copy(header.begin(), header.end(), file.begin() + inside);
  {
    SCOPED_TRACE("nothing behind it");
    ASSERT_EQ(Scan(file), "Done");
    const std::vector<FrameEntry>& table = scanned.table;
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[5].offset, 5u * 417 + 40);
    EXPECT_EQ(info.badFrameCount, 1u);
  }
  {
    SCOPED_TRACE("a header right behind its frame");
    std::copy(header.begin(), header.end(), file.begin() + inside + 417);
    ASSERT_EQ(Scan(file), "Done");
    const std::vector<FrameEntry>& table = scanned.table;
    ASSERT_GT(table.size(), 6u);
    EXPECT_EQ(table[5].offset, inside);
    EXPECT_EQ(table[6].offset, inside + 417);
  }
}

TEST_F(FrameScannerTest, ASearchedFrameWithAShortTailIsNotConfirmed) {
  // Fewer than four bytes behind the first frame: neither the end of the file nor a header.
  for (size_t tail = 1; tail <= 3; ++tail) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(Scan(fixture::Frame(kCbr128) + Repeat(0xFF, tail)), "Can't read File");
  }
  // Behind a frame reached from the one before, the same tail is just the end of the file.
  ASSERT_EQ(Scan(Frames(kCbr128, 2) + Repeat(0xFF, 3)), "Done");
  EXPECT_EQ(info.frameCount, 2u);
}

}  // namespace

namespace {

using fixture::Lcg;

constexpr uint32_t kMixedHeaders[] = {0xFFFB9064, 0xFFFBA064, 0xFFF380C4, 0xFFE388C4,
                                      0xFFFF10C4, 0xFFFD9400, 0xFFE5EA00, 0xFFFA9064};

// A damaged stream: frames of mixed versions and layers, cut at random, with junk, random bytes,
// sync-like bytes and tags between them, now and then behind an ID3v2 tag or in a WAVE file.
Bytes DamagedStream(Lcg& next, uint32_t longestJunk) {
  Bytes file;
  const int pieces = static_cast<int>(next() % 40);
  for (int i = 0; i < pieces; ++i) {
    switch (next() % 7) {
      case 0: file = file + Repeat(static_cast<uint8_t>(next()), next() % longestJunk); break;
      case 1: file = file + Bytes{0xFF, static_cast<uint8_t>(0xE0 | next())}; break;
      case 2: file = file + fixture::Id3v1Tag(); break;
      case 3: {
        Bytes junk(next() % 3000);
        for (uint8_t& byte : junk) byte = static_cast<uint8_t>(next() >> 24);
        file = file + junk;
        break;
      }
      default: {  // a run of frames, its last one cut short now and then
        const uint32_t header = kMixedHeaders[next() % 8];
        Bytes frames = Frames(header, next() % 20 + 1, static_cast<uint8_t>(next() % 0xFF));
        if (next() % 4 == 0) frames.resize(frames.size() - next() % fixture::FrameLength(header));
        file = file + frames;
      }
    }
  }
  if (next() % 4 == 0) file = fixture::Id3v2Tag(next() % 100) + file;
  if (next() % 5 == 0) file = fixture::Wave(file);
  return file;
}

// Whatever the scan accepts keeps the table's rules.
TEST_F(FrameScannerTest, DamagedStreamsKeepTheTableRules) {
  Lcg next{12345};
  int withFrames = 0;  // rounds that found frames: the rules below were checked on them
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const Bytes file = DamagedStream(next, 300);
    const std::string result = Scan(file, "damaged.mp3");
    if (result != "Done") {
      EXPECT_TRUE(result == "Can't read file" || result == "Can't read File") << result;
      continue;
    }
    ++withFrames;
    const std::vector<FrameEntry>& table = scanned.table;
    ASSERT_EQ(table.size(), info.frameCount);
    for (size_t i = 0; i < table.size(); ++i) {
      FrameHeader header{};
      DecodeFrameHeader(header, table[i].rawHeader);
      ASSERT_TRUE(ValidateFrameHeader(header)) << i;
      ASSERT_LT(table[i].offset + 3u, file.size());
      ASSERT_EQ(Bytes(table[i].rawHeader, table[i].rawHeader + 4),
                Bytes(file.begin() + table[i].offset, file.begin() + table[i].offset + 4));
      if (i > 0) {
        ASSERT_GE(table[i].offset, table[i - 1].offset + 4);
      }
    }
    EXPECT_LE(info.badFrameCount, info.frameCount);
  }
  EXPECT_GT(withFrames, 30);
}

// Quiet runs of up to 100000 counts, drawn from seed.
fixture::QuietRuns QuietRuns(uint32_t seed) { return fixture::DrawnQuietRuns(seed, 100000); }

void ExpectSameScan(const fixture::ScannedFile& quiet, const fixture::ScannedFile& every) {
  EXPECT_EQ(quiet.result, every.result);
  const StreamInfo& a = quiet.info;
  const StreamInfo& b = every.info;
  EXPECT_EQ(std::tie(a.mpegVersion, a.layerNumber, a.durationSeconds, a.frameCount, a.averageBitrate,
                     a.sampleRate, a.badFrameCount, a.channelMode, a.hasId3v1, a.hasId3v2,
                     a.isWaveEmbedded, a.isVbr),
            std::tie(b.mpegVersion, b.layerNumber, b.durationSeconds, b.frameCount, b.averageBitrate,
                     b.sampleRate, b.badFrameCount, b.channelMode, b.hasId3v1, b.hasId3v2,
                     b.isWaveEmbedded, b.isVbr));
  ASSERT_EQ(quiet.table.size(), every.table.size());
  EXPECT_TRUE(every.table.empty() ||
              std::memcmp(quiet.table.data(), every.table.data(), 8 * every.table.size()) == 0);
}

// A context may let the scan leave reports out. The scan then ends exactly as one that reports
// every count, and the counts it tells are the ones the reporter's rule keeps, in order, whatever
// the size of the file's buffer. The streams hold long runs of junk so that the search passes
// over them in the buffer, and some are larger than the program's buffer; the small buffers take
// the small streams, byte for byte.
TEST_F(FrameScannerTest, LeavingReportsOutChangesNothingElse) {
  Lcg next{777};
  std::vector<std::string> paths;
  for (int round = 0; round < 150; ++round) {
    Bytes file = DamagedStream(next, round % 10 == 0 ? 300000 : 3000);
    if (round % 25 == 0) file = Repeat(0, 600000) + file;
    paths.push_back(dir.File("damaged" + std::to_string(round) + ".mp3"));
    fixture::WriteBytes(paths.back(), file);
  }
  for (const char* sample : {"cbr128_44k_js.mp3", "vbr_v4_44k.mp3", "tagged_v2_v1.mp3",
                             "wave_wrapped.wav", "layer2_48k_192k.mp2", "mpeg25_8k_24k.mp3"}) {
    paths.push_back(std::string(TRIMMOX_SAMPLES_DIR) + "/" + sample);
  }
  int withGoBacks = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    const uint32_t bufferSize =
        std::filesystem::file_size(paths[i]) > 200000 ? kReadBufferSize : kTestBufferSizes[kTestBufferSizes.size() - 1 - i % kTestBufferSizes.size()];
    SCOPED_TRACE(paths[i] + ", buffer of " + std::to_string(bufferSize));
    const auto seed = static_cast<uint32_t>(i);
    const fixture::ScannedFile every = fixture::ScanFile(paths[i], {}, 0, bufferSize);
    const fixture::ScannedFile quiet = fixture::ScanFile(paths[i], QuietRuns(seed), 0, bufferSize);
    ExpectSameScan(quiet, every);
    const std::vector<uint32_t> told = fixture::CountsKept(every.told, QuietRuns(seed));
    ASSERT_EQ(quiet.told, told);
    for (size_t j = 1; j < every.told.size(); ++j) {
      if (every.told[j] < every.told[j - 1]) {
        ++withGoBacks;
        break;
      }
    }
    // A stop at any report is a stop.
    if (told.size() > 1) {
      const fixture::ScannedFile stopped =
          fixture::ScanFile(paths[i], QuietRuns(seed), told.size() / 2, bufferSize);
      EXPECT_EQ(stopped.result, kCanceled);
      EXPECT_EQ(stopped.told, std::vector<uint32_t>(told.begin(), told.begin() + told.size() / 2));
    }
  }
  EXPECT_GT(withGoBacks, 20);
}

}  // namespace
