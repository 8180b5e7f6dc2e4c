// Faults the user or the system brings, through the dialog procedure on the recording window: a
// full disk, "Stop" pressed and the window closed at any moment of both jobs, and many jobs in a
// row in one process.

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstring>
#include <random>

#include "res/resource_ids.h"
#include "tests/support/build_kind.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/job_starts.h"

namespace {

using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;
using fixture::Repeat;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using fixture::kCbr128;
constexpr int kRuns = kSanitized ? 300 : 1000;

// Zeros searched byte by byte, frames, a gap that makes a resynchronisation, frames.
Bytes SmallFile(uint32_t frames) {
  return Repeat(0, 3000) + Frames(kCbr128, frames, 0x11) + Repeat(0, 2000) + Frames(kCbr128, 10, 0x22);
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

size_t Entries(const char* directory) {
  size_t count = 0;
  if (DIR* d = opendir(directory)) {
    while (const dirent* entry = readdir(d)) count += entry->d_name[0] != '.';
    closedir(d);
  }
  return count;
}

long ResidentBytes() {
  long size = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

// Waits, without sleeping, for a moment drawn between 0 and limit.
void WaitAMoment(std::mt19937& random, Clock::duration limit) {
  const auto ticks = std::uniform_int_distribution<int64_t>(0, limit.count())(random);
  const Clock::time_point until = Clock::now() + Clock::duration(ticks);
  while (Clock::now() < until) {
  }
}

class JobFaultTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  std::mt19937 random{20261222};

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    fixture::WriteBytes(path, bytes);
    return path;
  }

  // The text of the box the last job showed, or "Done" for a load that showed none.
  std::string Finish(size_t boxesBefore) {
    jobs.WaitForJob();
    const std::vector<std::string> boxes = recording::MessageBoxes();
    return boxes.size() > boxesBefore ? boxes.back() : "Done";
  }

  // Starts the job with its button, presses it again ("Stop") at a moment drawn up to limit if
  // the job still runs, and returns its result text.
  std::string RunAndStop(int button, Clock::duration limit) {
    const size_t boxes = recording::MessageBoxes().size();
    recording::Command(button);
    EXPECT_TRUE(jobs.app.loadRunning || jobs.app.cutRunning) << "the job did not start";
    WaitAMoment(random, limit);
    if (jobs.app.loadRunning || jobs.app.cutRunning) recording::Command(button);
    const std::string text = Finish(boxes);
    recording::Clear();  // what the window recorded would only grow
    return text;
  }

  // How long the whole job takes here, as the range of the moments to stop it at.
  Clock::duration Duration(int button) {
    const Clock::time_point start = Clock::now();
    const size_t boxes = recording::MessageBoxes().size();
    recording::Command(button);
    Finish(boxes);
    recording::Clear();
    return (Clock::now() - start) * 13 / 10;
  }
};

TEST_F(JobFaultTest, AFullFileSystemEndsTheCutWithAWriteFailure) {
  const std::string mountPoint = dir.File("small");
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  if (mount("trimmox-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (" << std::strerror(errno)
                 << "); the full disk is tested on /dev/full only";
  }
  // Unmounted however the test ends: the mount is the system's, not the test's.
  struct Unmount {
    const std::string& point;
    ~Unmount() { EXPECT_EQ(umount2(point.c_str(), MNT_DETACH), 0); }
  } unmount{mountPoint};
  const Bytes content = Frames(kCbr128, 500, 0x33);  // 208 KB
  ASSERT_EQ(jobs.Load(Write("input.mp3", content)), "Done");
  const std::string output = mountPoint + "/out.mp3";
  const Bytes before = Repeat(3, 4000);
  fixture::WriteBytes(output, before);
  // The failed cut leaves the output as it was and its new file gone, so there is room again.
  EXPECT_EQ(jobs.Cut(output, "", "500"), "Can't write file");
  EXPECT_EQ(fixture::ReadBytes(output), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 1);
  EXPECT_EQ(jobs.Cut(output, "", "100"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Bytes(content.begin(), content.begin() + 100 * 417));
}

// Each run ends "Canceled" or "Done"; a stopped load keeps the table and path of the last load
// that ended well, with frameCount 0 once it had begun, and everything as it was if it had not.
TEST_F(JobFaultTest, StopAtAnyMomentOfALoad) {
  const std::string paths[2] = {Write("a.mp3", SmallFile(40)), Write("b.mp3", SmallFile(60))};
  std::vector<FrameEntry> tables[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(jobs.Load(paths[i]), "Done");
    tables[i] = jobs.Table();
  }
  recording::SetChoice(paths[0]);
  const Clock::duration limit = Duration(IDC_INPUT_FILE);
  std::string donePath = paths[0];
  std::vector<FrameEntry> doneTable = tables[0];
  int canceled = 0, done = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    const int which = run % 2;
    const StreamInfo before = jobs.app.streamInfo;
    recording::SetChoice(paths[which]);
    const std::string text = RunAndStop(IDC_INPUT_FILE, limit);
    const StreamInfo& info = jobs.app.streamInfo;
    if (text == "Done") {
      ++done;
      donePath = paths[which];
      doneTable = tables[which];
      ASSERT_EQ(jobs.Table().size(), doneTable.size());
    } else {
      ASSERT_EQ(text, "Canceled");
      ++canceled;
      if (info.frameCount != 0) {  // stopped before it began: nothing changed
        ASSERT_EQ(std::memcmp(&info, &before, sizeof info), 0);
      }
    }
    ASSERT_EQ(std::string(jobs.app.inputPath), donePath);
    ASSERT_TRUE(jobs.HoldsTable(doneTable));
  }
  std::printf("%d loads: %d canceled, %d done\n", kRuns, canceled, done);
  EXPECT_GT(canceled, 0);
  EXPECT_GT(done, 0);
}

// Each run ends "Canceled" or "Done"; a stopped cut leaves no output when it had not begun, and
// else whole frames of the range; the table is never touched.
TEST_F(JobFaultTest, StopAtAnyMomentOfACut) {
  const Bytes content = SmallFile(60);
  ASSERT_EQ(jobs.Load(Write("input.mp3", content)), "Done");
  const std::vector<FrameEntry> table = jobs.Table();
  const std::string output = dir.File("out.mp3");
  recording::SetEditText(IDC_BEGIN, "");
  recording::SetEditText(IDC_END, std::to_string(table.size()));
  recording::SetChoice(output);
  recording::Command(IDC_OUTPUT_FILE);
  // Where each whole frame of the range ends, counted from the range's first byte.
  std::vector<size_t> frameEnds;
  for (const FrameEntry& entry : table) frameEnds.push_back(entry.offset + 417 - table[0].offset);
  const Bytes whole(content.begin() + table[0].offset, content.begin() + static_cast<std::ptrdiff_t>(table[0].offset + frameEnds.back()));

  const Clock::duration limit = Duration(IDC_GO);
  int canceled = 0, done = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE(run);
    unlink(output.c_str());
    const std::string text = RunAndStop(IDC_GO, limit);
    if (text == "Done") {
      ++done;
      ASSERT_EQ(fixture::ReadBytes(output), whole);
    } else {
      ASSERT_EQ(text, "Canceled");
      ++canceled;
      if (Exists(output)) {
        const Bytes got = fixture::ReadBytes(output);
        ASSERT_NE(std::find(frameEnds.begin(), frameEnds.end(), got.size()), frameEnds.end())
            << got.size() << " bytes are no whole frames";
        ASSERT_TRUE(std::equal(got.begin(), got.end(), whole.begin()));
      }
    }
    ASSERT_EQ(jobs.Table().size(), table.size());
    ASSERT_TRUE(jobs.HoldsTable(table));
  }
  std::printf("%d cuts: %d canceled, %d done\n", kRuns, canceled, done);
  EXPECT_GT(canceled, 0);
  EXPECT_GT(done, 0);
}

// The window closed at any moment of either job: the dialog ends, the worker has stopped and is
// joined, and only then is the table freed (a late read of it shows under the sanitizers).
TEST(JobCloseTest, CloseAtAnyMomentOfAJob) {
  TempDir dir;
  const std::string input = dir.File("input.mp3");
  const std::string output = dir.File("out.mp3");
  fixture::WriteBytes(input, SmallFile(60));
  std::mt19937 random(7);
  Clock::duration limit{};
  // A close during a job waits up to 50 ms for the worker's acknowledgement: fewer runs here.
  for (int run = 0; run < kRuns / 8; ++run) {
    SCOPED_TRACE(run);
    JobHarness jobs;
    ASSERT_EQ(jobs.Load(input), "Done");
    const bool cut = run % 2 == 1;
    recording::SetChoice(cut ? output : input);
    if (cut) {
      recording::SetEditText(IDC_BEGIN, "");
      recording::SetEditText(IDC_END, "70");
      recording::Command(IDC_OUTPUT_FILE);
    }
    const Clock::time_point start = Clock::now();
    recording::Command(cut ? IDC_GO : IDC_INPUT_FILE);
    ASSERT_TRUE(jobs.app.loadRunning || jobs.app.cutRunning);
    if (run < 2) {  // the first of each kind runs whole, to learn how long a job takes
      jobs.WaitForJob();
      limit = std::max(limit, (Clock::now() - start) * 13 / 10);
      continue;
    }
    WaitAMoment(random, limit);
    if (run % 4 == 1) {
      recording::CloseBox();
    } else {
      recording::Command(IDC_EXIT);
    }
    ASSERT_TRUE(recording::Ended());
    EXPECT_EQ(jobs.app.frameTable, nullptr);
    EXPECT_EQ(jobs.app.threadHandle.value, 0u) << "the worker was not joined";
    const std::atomic<uint32_t>& control = cut ? cutControl : loadControl;
    EXPECT_TRUE(control.load() & kWorkerStopped);
  }
}

// A thousand loads and cuts in a row leave no descriptor, thread or memory behind.
TEST_F(JobFaultTest, ManyJobsInARowLeaveNothingBehind) {
  const std::string input = Write("input.mp3", SmallFile(60));
  const std::string output = dir.File("out.mp3");
  auto round = [&] {
    ASSERT_EQ(jobs.Load(input), "Done");
    ASSERT_EQ(jobs.Cut(output, "10", "50"), "Done");
    recording::Clear();
  };
  for (int i = 0; i < 50; ++i) round();  // the allocator and the runtime settle
  const size_t descriptors = Entries("/proc/self/fd");
  const size_t threads = Entries("/proc/self/task");
  const long resident = ResidentBytes();
  for (int i = 0; i < kRuns; ++i) round();
  EXPECT_EQ(Entries("/proc/self/fd"), descriptors);
  EXPECT_EQ(Entries("/proc/self/task"), threads);
  // The sanitizers hold freed memory back on purpose; their leak check covers them instead.
  if (!kSanitized) {
    EXPECT_LT(ResidentBytes() - resident, 2l << 20) << "resident memory grew";
  }
}

}  // namespace
