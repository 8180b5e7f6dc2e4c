// The scan against its step-by-step transcription (reference_scan.cpp) on thousands of made and
// damaged streams and on the encoder-made samples: the same result text, summary, frame table and
// the same read positions reported in the same order, stops included.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>

#include "analysis/frame_scanner.h"
#include "platform/file.h"
#include "tests/analysis/reference_scan.h"
#include "tests/support/build_kind.h"
#include "tests/support/stream_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;

constexpr uint32_t kStreams = kSanitized ? 600 : 4000;

struct Recorder {
  std::vector<uint32_t> positions;
  size_t stopAt = 0;
};

bool Record(void* context, uint32_t position) {
  auto& recorder = *static_cast<Recorder*>(context);
  recorder.positions.push_back(position);
  return recorder.stopAt == 0 || recorder.positions.size() != recorder.stopAt;
}

struct RealScan {
  std::string text;
  StreamInfo info{};
  std::vector<FrameEntry> table;
  std::vector<uint32_t> positions;
  bool tableUntouched = true;
};

RealScan ScanFile(const std::string& path, uint64_t size, size_t stopAt) {
  RealScan scan;
  File file;
  if (!OpenFileForReading(file, path.c_str())) {
    scan.text = "<not opened>";
    return scan;
  }
  FrameTable* const kOld = reinterpret_cast<FrameTable*>(&scan);  // never dereferenced
  FrameTable* table = kOld;
  Recorder recorder{{}, stopAt};
  scan.text = ScanStream(file, size, scan.info, table, JobProgress{Record, &recorder});
  CloseFile(file);
  scan.positions = std::move(recorder.positions);
  if (table != kOld) {
    scan.tableUntouched = false;
    scan.table.assign(table, table + scan.info.frameCount);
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

// Compares the two scans of one file; the trace names the file.
void Compare(const Bytes& bytes, const std::string& path, size_t stopAt) {
  fixture::WriteBytes(path, bytes);
  const reference::ScanResult want = reference::Scan(bytes, stopAt);
  const RealScan got = ScanFile(path, bytes.size(), stopAt);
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
  ASSERT_EQ(got.table.size(), want.table.size());
  for (size_t i = 0; i < want.table.size(); ++i) {
    if (got.table[i].offset != want.table[i].offset ||
        std::memcmp(got.table[i].rawHeader, want.table[i].rawHeader, 4) != 0) {
      ADD_FAILURE() << "entry " << i << ": " << Hex(got.table, i) << " against " << Hex(want.table, i);
      break;
    }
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
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(stream.size()) +
                 " bytes, stop at " + std::to_string(stopAt));
    Compare(stream, path, stopAt);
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
    SCOPED_TRACE(name);
    const Bytes bytes = fixture::ReadBytes(std::string(TRIMMOX_SAMPLES_DIR) + "/" + name);
    Compare(bytes, dir.File(name), 0);
    ++count;
  }
  closedir(samples);
  EXPECT_GE(count, 7);
}

}  // namespace
