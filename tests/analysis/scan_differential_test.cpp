// The scan against its step-by-step transcription (reference_scan.cpp) on thousands of made and
// damaged streams and on the encoder-made samples: the same result text, summary, frame table and
// the same read positions reported in the same order, stops included; whatever the size of the
// file's read buffer, so that its edges fall anywhere in the streams.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>

#include "analysis/frame_scanner.h"
#include "platform/file.h"
#include "tests/analysis/reference_scan.h"
#include "tests/support/buffer_sizes.h"
#include "tests/support/build_kind.h"
#include "tests/support/count_recorder.h"
#include "tests/support/stream_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;

constexpr uint32_t kStreams = kSanitized ? 600 : 4000;


struct RealScan {
  std::string text;
  StreamInfo info{};
  std::vector<FrameEntry> table;
  std::vector<uint8_t> levels;
  std::vector<uint32_t> positions;
  bool tableUntouched = true;
};

RealScan ScanFile(const std::string& path, uint64_t size, size_t stopAt, uint32_t bufferSize,
                  bool withLevels) {
  RealScan scan;
  File file;
  if (!OpenFileForReading(file, path.c_str(), bufferSize)) {
    scan.text = "<not opened>";
    return scan;
  }
  FrameEntry* const kOld = reinterpret_cast<FrameEntry*>(&scan);  // never dereferenced
  FrameEntry* table = kOld;
  fixture::CountRecorder recorder({}, stopAt);
  scan.text = ScanStream(file, size, scan.info, table, withLevels, recorder.reports());
  CloseFile(file);
  scan.positions = recorder.told();
  if (table != kOld) {
    scan.tableUntouched = false;
    scan.table.assign(table, table + scan.info.frameCount);
    if (withLevels) {
      const uint8_t* levels = FrameLevels(table, scan.info.frameCount);
      scan.levels.assign(levels, levels + scan.info.frameCount);
    }
    std::free(table);
  }
  return scan;
}

std::string Hex(const std::vector<FrameEntry>& table, size_t i) {
  if (i >= table.size()) return "none";
  char text[32];
  const uint8_t* h = table[i].rawHeader;
  std::snprintf(text, sizeof text, "%u:%02X%02X%02X%02X", table[i].offset, h[0], h[1], h[2], h[3]);
  return text;
}

// Compares the scan of one file, with levels or without, with the transcription's.
void CompareScan(const reference::ScanResult& want, const std::string& path, uint64_t size,
                 size_t stopAt, uint32_t bufferSize, bool withLevels) {
  SCOPED_TRACE(withLevels ? "with levels" : "without levels");
  const RealScan got = ScanFile(path, size, stopAt, bufferSize, withLevels);
  ASSERT_EQ(got.text, want.text);
  EXPECT_EQ(got.info.hasId3v2, want.info.hasId3v2);
  EXPECT_EQ(got.info.isWaveEmbedded, want.info.isWaveEmbedded);
  if (got.positions != want.positions) {
    size_t i = 0;
    while (i < got.positions.size() && i < want.positions.size() && got.positions[i] == want.positions[i]) ++i;
    ADD_FAILURE() << "positions differ at report " << i << " of " << got.positions.size() << " and "
                  << want.positions.size() << ": "
                  << (i < got.positions.size() ? std::to_string(got.positions[i]) : "end") << " against "
                  << (i < want.positions.size() ? std::to_string(want.positions[i]) : "end");
  }
  if (want.text != "Done") {
    EXPECT_TRUE(got.tableUntouched) << "a scan that did not end well handed out a table";
    EXPECT_EQ(got.info.frameCount, 0u);
    return;
  }
  ASSERT_FALSE(got.tableUntouched);
  EXPECT_EQ(got.info.frameCount, want.info.frameCount);
  EXPECT_EQ(got.info.badFrameCount, want.info.badFrameCount);
  EXPECT_EQ(got.info.averageBitrate, want.info.averageBitrate);
  EXPECT_EQ(got.info.durationSeconds, want.info.durationSeconds);
  EXPECT_EQ(got.info.sampleRate, want.info.sampleRate);
  EXPECT_EQ(got.info.mpegVersion, want.info.mpegVersion);
  EXPECT_EQ(got.info.layerNumber, want.info.layerNumber);
  EXPECT_EQ(got.info.channelMode, want.info.channelMode);
  EXPECT_EQ(got.info.isVbr, want.info.isVbr);
  EXPECT_EQ(got.info.hasId3v1, want.info.hasId3v1);
  EXPECT_EQ(got.info.id3v2Length, want.info.id3v2Length);
  EXPECT_EQ(got.info.streamEnd, want.info.streamEnd);
  EXPECT_EQ(got.info.endTagsLength, want.info.endTagsLength);
  ASSERT_EQ(got.table.size(), want.table.size());
  for (size_t i = 0; i < want.table.size(); ++i) {
    if (got.table[i].offset != want.table[i].offset ||
        std::memcmp(got.table[i].rawHeader, want.table[i].rawHeader, 4) != 0) {
      ADD_FAILURE() << "entry " << i << ": " << Hex(got.table, i) << " against " << Hex(want.table, i);
      break;
    }
  }
  EXPECT_EQ(got.info.hasLevels, withLevels ? 1 : 0);
  if (withLevels) {
    EXPECT_EQ(got.levels, want.levels);
  }
}

// Compares the scans of one file, with levels and without, with the transcription's: the walk
// finds the same frames either way; the trace names the file.
void Compare(const Bytes& bytes, const std::string& path, size_t stopAt,
             uint32_t bufferSize = kReadBufferSize) {
  fixture::WriteBytes(path, bytes);
  const reference::ScanResult want = reference::Scan(bytes, stopAt);
  for (const bool withLevels : {true, false}) {
    CompareScan(want, path, bytes.size(), stopAt, bufferSize, withLevels);
  }
}

TEST(ScanDifferential, MadeAndDamagedStreams) {
  TempDir dir;
  const std::string path = dir.File("stream.mp3");
  uint64_t frames = 0, bytes = 0, done = 0, stops = 0;
  for (uint32_t seed = 1; seed <= kStreams; ++seed) {
    std::mt19937 random(seed);
    Bytes stream = fixture::RandomStream(random);
    if (seed % 2 == 0) fixture::Mutate(stream, random);
    // Every fifth stream is stopped at a report drawn from those the full scan makes.
    size_t stopAt = 0;
    if (seed % 5 == 0) {
      const size_t reports = reference::Scan(stream).positions.size();
      if (reports > 0) stopAt = std::uniform_int_distribution<size_t>(1, reports)(random);
    }
    const uint32_t bufferSize = kTestBufferSizes[seed % kTestBufferSizes.size()];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(stream.size()) +
                 " bytes, stop at " + std::to_string(stopAt) + ", buffer of " +
                 std::to_string(bufferSize));
    Compare(stream, path, stopAt, bufferSize);
    const reference::ScanResult result = reference::Scan(stream, stopAt);
    bytes += stream.size();
    frames += result.table.size();
    done += result.text == "Done";
    stops += stopAt != 0;
    if (HasFailure()) return;
  }
  // The streams must exercise the scan, not only its failures.
  EXPECT_GT(done, kStreams / 2);
  EXPECT_GT(frames, uint64_t{kStreams} * 5);
  RecordProperty("streams", std::to_string(kStreams));
  std::printf("%u streams, %llu bytes, %llu frames, %llu scans that ended Done, %llu stopped\n",
              kStreams, static_cast<unsigned long long>(bytes), static_cast<unsigned long long>(frames),
              static_cast<unsigned long long>(done), static_cast<unsigned long long>(stops));
}

// Streams of a megabyte or more, damaged around the ends of the program's read buffers: its
// look-aheads, go-backs and forward seeks cross them there.
TEST(ScanDifferential, StreamsAcrossBufferEnds) {
  TempDir dir;
  const std::string path = dir.File("large.mp3");
  const uint32_t streams = kSanitized ? 6 : 40;
  for (uint32_t seed = 1; seed <= streams; ++seed) {
    std::mt19937 random(100000 + seed);
    Bytes stream;
    while (stream.size() < 1100000) {
      const Bytes part = fixture::RandomStream(random);
      stream.insert(stream.end(), part.begin(), part.end());
    }
    for (size_t boundary = kReadBufferSize; boundary < stream.size(); boundary += kReadBufferSize) {
      const size_t at = boundary - std::uniform_int_distribution<size_t>(0, 8)(random);
      switch (seed % 3) {
        case 0: stream[at] = 0; break;                                        // a damaged header
        case 1: stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at), 3, 0xFF); break;  // shifted
        default: stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at)); break;
      }
    }
    SCOPED_TRACE("large seed " + std::to_string(seed) + ", " + std::to_string(stream.size()) + " bytes");
    Compare(stream, path, seed % 4 == 0 ? 5000 : 0);
    if (HasFailure()) return;
  }
}

// A frame found by searching whose look-ahead (the 4 bytes behind it) lies across the end of a
// read buffer, just before it or just behind it: after a gap in the walk, and as the first frame
// of a file.
TEST(ScanDifferential, LookAheadsAtTheBufferEnds) {
  TempDir dir;
  const std::string path = dir.File("edge.mp3");
  constexpr uint64_t kBufferEnd = kReadBufferSize;
  for (const uint32_t header : {0xFFFB9064u, 0xFFE5EA00u, 0xFFF31044u, 0xFFFF10C4u}) {
    const Bytes frame = fixture::Frame(header, 0x5A);
    const uint64_t length = frame.size();
    for (int64_t shift = -5; shift <= 5; ++shift) {
      const uint64_t found = kBufferEnd + static_cast<uint64_t>(shift) - length;  // the searched frame
      for (const bool walkFirst : {true, false}) {
        char what[64];
        std::snprintf(what, sizeof what, "%08X, shift %lld, %s", header, static_cast<long long>(shift),
                      walkFirst ? "after a gap" : "first");
        SCOPED_TRACE(what);
        Bytes stream;
        const uint64_t before = walkFirst ? (found - 1000) / length : 0;
        for (uint64_t i = 0; i < before; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
        stream.resize(found, 0);  // the gap: zeros up to the searched frame
        for (int i = 0; i < 20; ++i) stream.insert(stream.end(), frame.begin(), frame.end());
        Compare(stream, path, 0);
        if (HasFailure()) return;
      }
    }
  }
}

TEST(ScanDifferential, EncoderMadeSamples) {
  TempDir dir;
  DIR* samples = opendir(TRIMMOX_SAMPLES_DIR);
  ASSERT_NE(samples, nullptr);
  int count = 0;
  while (const dirent* entry = readdir(samples)) {
    const std::string name = entry->d_name;
    if (name.size() < 4 || (name.substr(name.size() - 4) != ".mp3" && name.substr(name.size() - 4) != ".mp2" &&
                            name.substr(name.size() - 4) != ".wav")) {
      continue;
    }
    const Bytes bytes = fixture::ReadBytes(std::string(TRIMMOX_SAMPLES_DIR) + "/" + name);
    for (const uint32_t bufferSize : kTestBufferSizes) {
      SCOPED_TRACE(name + ", buffer of " + std::to_string(bufferSize));
      Compare(bytes, dir.File(name), 0, bufferSize);
    }
    ++count;
  }
  closedir(samples);
  EXPECT_GE(count, 7);
}

}  // namespace
