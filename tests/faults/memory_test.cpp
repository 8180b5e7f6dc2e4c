// Memory that runs out while a job asks for it: the load ends "Not enough memory" and keeps the
// table of the last load; the cut ends "Not enough memory", or "Can't open file" where a file's
// buffer could not be had, and leaves its output as it was. Each request the job makes fails in
// turn.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/faults/failing_allocations.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using failing_allocations::Kind;
using fixture::Bytes;
using fixture::Frames;
using fixture::kCbr128;

class MemoryTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  void TearDown() override { failing_allocations::Heal(); }
};

TEST_F(MemoryTest, ALoadWithoutMemoryForItsTableKeepsTheLastTable) {
  const std::string first = dir.File("first.mp3");
  fixture::WriteBytes(first, Frames(kCbr128, 100));
  ASSERT_EQ(jobs.Load(first), "Done");
  const std::vector<FrameEntry> table = jobs.Table();

  // 10000 frames: the table grows three times and is cut to its size at the end.
  const std::string path = dir.File("large.mp3");
  fixture::WriteBytes(path, Frames(kCbr128, 10000));
  failing_allocations::Heal();
  ASSERT_EQ(jobs.Load(path), "Done");
  const int requests = failing_allocations::Requests(Kind::Realloc);
  ASSERT_GE(requests, 4);
  for (int failing = 1; failing <= requests; ++failing) {
    SCOPED_TRACE(failing);
    ASSERT_EQ(jobs.Load(first), "Done");  // each failing load follows one that ended well
    failing_allocations::FailAt(Kind::Realloc, failing);
    EXPECT_EQ(jobs.Load(path), "Not enough memory");
    failing_allocations::Heal();
    EXPECT_EQ(std::string(jobs.app.inputPath), first);
    EXPECT_EQ(jobs.app.streamInfo.frameCount, 0u);
    EXPECT_TRUE(jobs.HoldsTable(table));
  }
  // The file's own buffer is the load's other request: without it the file cannot be opened.
  failing_allocations::FailAt(Kind::AlignedNew, 1);
  EXPECT_EQ(jobs.Load(path), "Can't open file");
}

TEST_F(MemoryTest, ACutWithoutMemoryForItsBuffersLeavesTheOutputAsItWas) {
  const std::string input = dir.File("input.mp3");
  const Bytes content = Frames(kCbr128, 300, 0x11);
  fixture::WriteBytes(input, content);
  ASSERT_EQ(jobs.Load(input), "Done");
  const std::string output = dir.File("output.mp3");
  const Bytes before = fixture::Repeat(5, 700);
  fixture::WriteBytes(output, before);

  failing_allocations::Heal();
  ASSERT_EQ(jobs.Cut(output, "10", "20"), "Done");
  const int requests = failing_allocations::Requests(Kind::AlignedNew);  // the copy's, the files'
  ASSERT_GE(requests, 3);
  std::set<std::string> results;
  for (int failing = 1; failing <= requests; ++failing) {
    SCOPED_TRACE(failing);
    fixture::WriteBytes(output, before);
    failing_allocations::FailAt(Kind::AlignedNew, failing);
    const std::string result = jobs.Cut(output, "", "300");
    failing_allocations::Heal();
    EXPECT_TRUE(result == "Not enough memory" || result == "Can't open file") << result;
    results.insert(result);
    EXPECT_EQ(fixture::ReadBytes(output), before);
  }
  EXPECT_EQ(results.count("Not enough memory"), 1u);  // the copy buffer's request
  EXPECT_EQ(jobs.Cut(output, "", "300"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), content);
}

}  // namespace
