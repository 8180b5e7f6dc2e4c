// The levels read beside the walk on a second thread against those the walk reads itself: the
// same result, table and level bytes for the samples, for made and damaged streams, and for long
// streams whose frames go round the reader's ring many times, with frames retracted on the way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <vector>

#include "analysis/frame_scanner.h"
#include "analysis/level_reader.h"
#include "platform/file.h"
#include "tests/support/buffer_sizes.h"
#include "tests/support/build_kind.h"
#include "tests/support/count_recorder.h"
#include "tests/support/frame_writer.h"
#include "tests/support/stream_maker.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;

struct Scanned {
  std::string text;
  uint32_t frameCount = 0;
  std::vector<uint8_t> table;  // the entries and the levels behind them, as bytes
};

Scanned ScanWith(const std::string& path, uint64_t size, LevelReading reading, uint32_t bufferSize,
                 size_t stopAt) {
  Scanned scanned;
  File file;
  if (!OpenFileForReading(file, path.c_str(), bufferSize)) {
    scanned.text = "<not opened>";
    return scanned;
  }
  StreamInfo info{};
  FrameEntry* table = nullptr;
  fixture::CountRecorder recorder({}, stopAt);
  scanned.text = ScanStreamReading(file, size, info, table, reading, recorder.reports());
  CloseFile(file);
  if (table != nullptr) {
    scanned.frameCount = info.frameCount;
    const auto* bytes = reinterpret_cast<const uint8_t*>(table);
    scanned.table.assign(bytes, bytes + size_t{info.frameCount} * kTableBytesPerFrame);
    std::free(table);
  }
  return scanned;
}

// The two ways of reading the levels give the same bytes; the trace names the stream.
void ExpectSameLevels(const Bytes& bytes, const std::string& path, uint32_t bufferSize,
                      size_t stopAt = 0) {
  fixture::WriteBytes(path, bytes);
  const Scanned onWalk = ScanWith(path, bytes.size(), LevelReading::kOnWalk, bufferSize, stopAt);
  const Scanned beside = ScanWith(path, bytes.size(), LevelReading::kBesideWalk, bufferSize, stopAt);
  ASSERT_EQ(beside.text, onWalk.text);
  ASSERT_EQ(beside.frameCount, onWalk.frameCount);
  if (beside.table == onWalk.table) return;
  const uint8_t* levels = onWalk.table.data() + size_t{onWalk.frameCount} * sizeof(FrameEntry);
  const uint8_t* got = beside.table.data() + size_t{beside.frameCount} * sizeof(FrameEntry);
  for (uint32_t i = 0; i < onWalk.frameCount; ++i) {
    if (got[i] != levels[i]) {
      FAIL() << "frame " << i << " of " << onWalk.frameCount << ": level " << int{got[i]}
             << " beside the walk, " << int{levels[i]} << " on it";
    }
  }
  FAIL() << "the frame tables differ";
}

TEST(LevelReading, SamplesReadAlike) {
  TempDir dir;
  DIR* samples = opendir(TRIMMOX_SAMPLES_DIR);
  ASSERT_NE(samples, nullptr);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(samples)) {
    const std::string name = entry->d_name;
    if (name.size() > 4 && (name.ends_with(".mp3") || name.ends_with(".mp2") || name.ends_with(".wav"))) {
      names.push_back(name);
    }
  }
  closedir(samples);
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    const Bytes bytes = fixture::ReadBytes(std::string(TRIMMOX_SAMPLES_DIR) + "/" + name);
    for (const uint32_t bufferSize : kTestBufferSizes) {
      SCOPED_TRACE(name + ", buffer of " + std::to_string(bufferSize));
      ExpectSameLevels(bytes, dir.File("sample"), bufferSize);
    }
  }
}

// Made and damaged streams of every version and layer, some of them stopped on the way: a stop
// joins the reader and hands out no table.
TEST(LevelReading, MadeAndDamagedStreamsReadAlike) {
  TempDir dir;
  const uint32_t streams = kSanitized ? 150 : 1000;
  for (uint32_t seed = 1; seed <= streams; ++seed) {
    std::mt19937 random(seed);
    Bytes stream = fixture::RandomStream(random);
    if (seed % 2 == 0) fixture::Mutate(stream, random);
    const size_t stopAt = seed % 7 == 0 ? std::uniform_int_distribution<size_t>(1, 40)(random) : 0;
    const uint32_t bufferSize = kTestBufferSizes[seed % kTestBufferSizes.size()];
    SCOPED_TRACE("seed " + std::to_string(seed) + ", buffer of " + std::to_string(bufferSize) +
                 ", stop at " + std::to_string(stopAt));
    ExpectSameLevels(stream, dir.File("stream.mp3"), bufferSize, stopAt);
    if (HasFailure()) return;
  }
}

// Long Layer III streams of random side information, many times the ring's slots, each form with
// and without a check word, with a damaged header now and then: the frame before it is retracted,
// and the search finds the walk again.
TEST(LevelReading, LongStreamsGoRoundTheRing) {
  struct Case {
    const char* name;
    uint32_t header;
  };
  const Case cases[] = {
      {"MPEG-1 joint stereo", 0xFFFB9064},   {"MPEG-1 stereo, check word", 0xFFFA9200},
      {"MPEG-1 mono", 0xFFFB50C0},           {"MPEG-2 stereo, check word", 0xFFF28800},
      {"MPEG-2 mono", 0xFFF380C0},           {"MPEG-2.5 mono, 8 kHz", 0xFFE388C0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.header);
    const Bytes frame = fixture::Frame(c.header);
    const uint32_t frames = 3 * LevelRing::kSlots + 1000;
    Bytes stream;
    stream.reserve(size_t{frames} * frame.size());
    for (uint32_t i = 0; i < frames; ++i) {
      Bytes next = frame;
      for (size_t b = 4; b < next.size(); ++b) next[b] = static_cast<uint8_t>(random() % 255);  // no 0xFF
      if (i % 997 == 500) next[1] = 0;  // not a header: the walk goes back
      stream.insert(stream.end(), next.begin(), next.end());
    }
    ExpectSameLevels(stream, dir.File("long.mp3"), kReadBufferSize);
  }
}

}  // namespace
