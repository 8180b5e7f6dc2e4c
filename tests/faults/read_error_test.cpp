// A disk that fails while a job reads: the load ends "Can't read file" and keeps the table of the
// last load, the cut ends "Can't read file" and leaves its output as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tests/faults/failing_reads.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/diagnosis.h"

namespace {

using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;
using fixture::Repeat;
using fixture::kCbr128;

// Frames whose bodies differ, so that a copy of the wrong bytes shows.
Bytes NumberedFrames(uint32_t count) {
  Bytes frames;
  for (uint32_t i = 0; i < count; ++i) {
    const Bytes frame = fixture::Frame(kCbr128, static_cast<uint8_t>(i % 200 + 1));
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  return frames;
}

class ReadErrorTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  void TearDown() override { failing_reads::Heal(); }
};

TEST_F(ReadErrorTest, ALoadThatMeetsAReadErrorKeepsTheLastTable) {
  const std::string first = dir.File("first.mp3");
  fixture::WriteBytes(first, Frames(kCbr128, 100));
  ASSERT_EQ(jobs.Load(first), "Done");
  const std::vector<FrameEntry> table = jobs.Table();

  const Bytes frames = Frames(kCbr128, 2500);  // about 1 MB, several buffers
  const struct {
    const char* where;
    Bytes file;
    uint64_t failFrom;
  } cases[] = {
      {"in the stream start", fixture::Id3v2Tag(1000) + frames, 500},
      {"in the sync search", Repeat(0, 400000) + frames, 300000},
      {"in the walk", frames, 600000},
      {"in a resynchronisation", Frames(kCbr128, 1200) + Repeat(0, 300000) + frames, 700000},
      {"in the last frame's header", frames, frames.size() - 417 + 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string path = dir.File("failing.mp3");
    fixture::WriteBytes(path, c.file);
    failing_reads::FailFrom(path, c.failFrom);
    EXPECT_EQ(jobs.Load(path), "Can't read file");
    failing_reads::Heal();
    EXPECT_EQ(std::string(jobs.app.inputPath), first);
    EXPECT_EQ(jobs.app.streamInfo.frameCount, 0u);
    EXPECT_TRUE(jobs.HoldsTable(table));
  }
}

// A cut that cannot read its input leaves the output as it was; once the disk is well again the
// same cut replaces it.
TEST_F(ReadErrorTest, ACutThatMeetsAReadErrorLeavesTheOutputAsItWas) {
  const std::string input = dir.File("input.mp3");
  const Bytes content = fixture::Id3v2Tag(90) + NumberedFrames(8000);  // 3.3 MB, several copy runs
  fixture::WriteBytes(input, content);
  ASSERT_EQ(jobs.Load(input), "Done");
  const std::string output = dir.File("output.mp3");
  const Bytes before = Repeat(5, 700);
  fixture::WriteBytes(output, before);
  for (const uint64_t failFrom : {uint64_t{100 + 417 * 10 + 5}, uint64_t{2000000}, uint64_t{content.size() - 3}}) {
    SCOPED_TRACE(failFrom);
    failing_reads::FailFrom(input, failFrom);
    EXPECT_EQ(jobs.Cut(output, "", "8000"), "Can't read file");
    failing_reads::Heal();
    EXPECT_EQ(fixture::ReadBytes(output), before);
  }
  EXPECT_EQ(jobs.Cut(output, "", "8000"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Bytes(content.begin() + 100, content.end()));
}

}  // namespace

namespace {

// Why the command line could not read the loaded file again (for a piece's header frame): the
// system's text for a read that failed, a change since the load, a last frame cut short.
TEST_F(ReadErrorTest, WhyALoadedFileCannotBeReadAgain) {
  const std::string path = dir.File("song.mp3");
  Bytes bytes = NumberedFrames(20);
  bytes.resize(bytes.size() - 300);
  fixture::WriteBytes(path, bytes);
  ASSERT_EQ(jobs.Load(path), "Done");
  const FileStamp loaded = jobs.app.inputStamp;
  const FrameEntry* table = jobs.app.frameTable;
  const uint32_t count = jobs.app.streamInfo.frameCount;
  ASSERT_EQ(count, 20u);
  File file{};
  ASSERT_TRUE(OpenFileForReading(file, path.c_str()));
  EXPECT_EQ(WhyNotReadAgain(path, file, loaded, table, count, 20), "the file ends 117 bytes into frame 19");
  EXPECT_EQ(WhyNotReadAgain(path, file, loaded, table, count, 19), "");
  failing_reads::FailFrom(path, 1000);
  uint8_t byte = 0;
  EXPECT_EQ(PeekFileBytes(file, 2000, &byte, 1), 0u);
  EXPECT_EQ(WhyNotReadAgain(path, file, loaded, table, count, 19), std::strerror(EIO));
  CloseFile(file);
  failing_reads::Heal();
  fixture::WriteBytes(path + ".new", bytes);
  std::filesystem::rename(path + ".new", path);
  EXPECT_EQ(WhyNotReadAgain(path, file, loaded, table, count, 19), "it changed since it was loaded");
}

}  // namespace
