#include "jobs/job_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/job_starts.h"

namespace {

struct Report {
  uint32_t done, total;
  int32_t lastPercentBefore;
  int32_t position;
  const char* text;  // null: the text is left alone
  int32_t lastPercentAfter;
};

constexpr Report kReports[] = {
    {0, 1000, 0, 0, nullptr, 0},                        // no text before the first whole percent
    {1000, 1000, 99, 50000, "100 %", 100},
    {1, 3, 0, 16666, "33 %", 33},
    {1, 3, 33, 16666, nullptr, 33},                     // the same percentage again
    {1500000000u, 3000000000u, 0, 25000, "50 %", 50},   // totals above 2^31 stay positive
    {3000000000u, 3000000000u, 50, 50000, "100 %", 100},
    // More done than the total, as a file that reports a size of 0 and still gives bytes: the
    // bar and the percentage stop at their ends, and nothing leaves the int range.
    {2, 1, 99, 50000, "100 %", 100},
    {4000000000u, 0, 0, 50000, "100 %", 100},
    {4000000000u, 1, 100, 50000, nullptr, 100},
};

TEST(ReportProgress, PositionsAndPercentages) {
  recording::Clear();
  WindowHandle bar = GetDialogItem(recording::Dialog(), 1019);
  WindowHandle percent = GetDialogItem(recording::Dialog(), 1030);
  for (const Report& r : kReports) {
    SCOPED_TRACE(testing::Message() << r.done << "/" << r.total);
    recording::Clear();
    int32_t lastPercent = r.lastPercentBefore;
    ReportProgress(r.done, r.total, lastPercent, bar, percent);
    EXPECT_EQ(recording::Positions(), std::vector<int32_t>{r.position});
    const std::vector<std::string> texts = recording::PercentTexts();
    if (r.text == nullptr) {
      EXPECT_TRUE(texts.empty());
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{r.text});
    }
    EXPECT_EQ(lastPercent, r.lastPercentAfter);
  }
}

TEST(ReportProgress, AHugeTotalNeverGivesANegativeValue) {
  WindowHandle bar = GetDialogItem(recording::Dialog(), 1019);
  WindowHandle percent = GetDialogItem(recording::Dialog(), 1030);
  recording::Clear();
  int32_t lastPercent = 0;
  for (uint64_t done = 0; done <= 3000000000u; done += 7000000u) {
    ReportProgress(static_cast<uint32_t>(done), 3000000000u, lastPercent, bar, percent);
  }
  for (int32_t position : recording::Positions()) {
    ASSERT_GE(position, 0);
    ASSERT_LE(position, 50000);
  }
  EXPECT_EQ(recording::PercentTexts().size(), 99u);
}

class JobControlTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;

  // A sparse file of zeros: every byte is searched, so the load runs until it is stopped.
  std::string LongLoad() {
    const std::string path = dir.File("zeros.bin");
    { std::ofstream create(path); }
    std::filesystem::resize_file(path, 1ull << 30);
    return path;
  }
};

TEST_F(JobControlTest, StopPressedTwiceEndsTheJobOnce) {
  ASSERT_TRUE(StartLoadJob(jobs.app, LongLoad().c_str()));
  EXPECT_TRUE(jobs.app.loadRunning);
  RequestStop(jobs.app, JobKind::Load);
  RequestStop(jobs.app, JobKind::Load);
  ASSERT_TRUE(recording::WaitForMessage(WM_LOADDONE));
  EXPECT_STREQ(jobs.app.loadBlock.job.text, "Canceled");
  EXPECT_FALSE(recording::WaitForMessage(WM_LOADDONE, std::chrono::milliseconds(200)));
  jobs.app.loadRunning = false;
}

TEST_F(JobControlTest, ASecondJobNeverStartsWhileOneRuns) {
  const std::string path = LongLoad();
  ASSERT_TRUE(StartLoadJob(jobs.app, path.c_str()));
  EXPECT_FALSE(StartLoadJob(jobs.app, "/dev/null"));
  // Refused before the running worker's block was touched: it still names the file being read.
  EXPECT_STREQ(jobs.app.loadBlock.job.text, path.c_str());
  EXPECT_FALSE(StartCutJob(jobs.app));
  EXPECT_FALSE(jobs.app.cutRunning);
  // Below the window's flags, the job control refuses too while the worker is not joined.
  const ThreadHandle running = jobs.app.threadHandle;
  EXPECT_FALSE(StartJob(jobs.app.cutLock, cutControl, CutJob, &jobs.app.cutBlock,
                        jobs.app.threadHandle, jobs.app.cutThreadId));
  EXPECT_EQ(jobs.app.threadHandle.value, running.value);
  RequestStop(jobs.app, JobKind::Load);
  jobs.WaitForJob();
  EXPECT_EQ(jobs.app.threadHandle.value, 0u);  // joined when its end was handled
}

TEST_F(JobControlTest, ShutdownWhileAJobRunsStopsItAndWaits) {
  const std::string path = dir.File("a.mp3");
  fixture::WriteBytes(path, fixture::Frames(0xFFFB9064, 10));
  ASSERT_EQ(jobs.Load(path), "Done");
  ASSERT_NE(jobs.app.frameTable, nullptr);
  ASSERT_TRUE(StartLoadJob(jobs.app, LongLoad().c_str()));
  ShutdownJobs(jobs.app);
  EXPECT_NE(loadControl & JOB_STOPPED, 0u);
  EXPECT_STREQ(jobs.app.loadBlock.job.text, "Canceled");
  EXPECT_EQ(jobs.app.frameTable, nullptr);
  EXPECT_EQ(jobs.app.loadLock.handle, nullptr);
  EXPECT_EQ(jobs.app.cutLock.handle, nullptr);
  EXPECT_TRUE(recording::WaitForMessage(WM_LOADDONE));  // posted, never handled by the window
}

TEST_F(JobControlTest, ShutdownAfterTheJobEndedOnItsOwnDoesNotWait) {
  const std::string path = dir.File("a.mp3");
  fixture::WriteBytes(path, fixture::Frames(0xFFFB9064, 10));
  ASSERT_TRUE(StartLoadJob(jobs.app, path.c_str()));
  ASSERT_TRUE(recording::WaitForMessage(WM_LOADDONE));
  EXPECT_TRUE(jobs.app.loadRunning);  // the completion is not handled yet
  RequestStop(jobs.app, JobKind::Load);  // only the bit changes
  EXPECT_STREQ(jobs.app.loadBlock.job.text, "Done");
  ShutdownJobs(jobs.app);
  EXPECT_EQ(jobs.app.frameTable, nullptr);
}

TEST_F(JobControlTest, TheNextStartClearsAStopRequestLeftBehind) {
  const std::string path = dir.File("a.mp3");
  fixture::WriteBytes(path, fixture::Frames(0xFFFB9064, 10));
  ASSERT_EQ(jobs.Load(path), "Done");
  RequestStop(jobs.app, JobKind::Load);
  EXPECT_EQ(jobs.Load(path), "Done");
}

TEST_F(JobControlTest, ASecondCopyStartsNoJob) {
  AppRecord second{};
  second.dialogWindow = recording::Dialog();
  second.cutLock.Reset();
  second.loadLock.Reset();
  // The names are taken by the first copy.
  EXPECT_FALSE(second.cutLock.Create(kCutLockName));
  EXPECT_FALSE(second.loadLock.Create(kLoadLockName));
  EXPECT_FALSE(StartLoadJob(second, "/dev/null"));
  EXPECT_FALSE(StartCutJob(second));
  EXPECT_FALSE(second.loadRunning);
  EXPECT_FALSE(second.cutRunning);
}

TEST_F(JobControlTest, PathsOf255BytesAndNonAsciiPathsLoad) {
  const std::string prefix = dir.File("");
  for (const std::string& path : {prefix + std::string(255 - prefix.size(), 'p'),
                                  prefix + "ünïcødé 音.mp3"}) {
    SCOPED_TRACE(path);
    fixture::WriteBytes(path, fixture::Frames(0xFFFB9064, 10));
    ASSERT_EQ(jobs.Load(path), "Done");
    EXPECT_EQ(std::string(jobs.app.inputPath), path);
  }
}

TEST_F(JobControlTest, APathLongerThanTheRecordHoldsIsRefused) {
  const std::string path(300, 'a');
  EXPECT_FALSE(StartLoadJob(jobs.app, path.c_str()));
  EXPECT_FALSE(jobs.app.loadRunning);
}

}  // namespace
