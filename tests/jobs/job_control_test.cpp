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

ProgressShown Fresh(uint32_t total, uint32_t quietSpan = 1000, int32_t lastPercent = 0) {
  ProgressShown shown{GetDialogItem(recording::Dialog(), 1019),
                      GetDialogItem(recording::Dialog(), 1030), total, quietSpan};
  shown.lastPercent = lastPercent;
  return shown;
}

// A context that shows what it is told, as the jobs' contexts do, and counts the reports.
struct Shower {
  ProgressShown shown;
  WorkReports reports{Show, this};
  uint32_t told = 0;

  static bool Show(void* context, uint32_t done) {
    auto& shower = *static_cast<Shower*>(context);
    shower.reports.quietUntil = ShowProgress(shower.shown, done);
    ++shower.told;
    return true;
  }
};

TEST(ShowProgress, PositionsAndPercentages) {
  for (const Report& r : kReports) {
    SCOPED_TRACE(testing::Message() << r.done << "/" << r.total);
    recording::Clear();
    ProgressShown shown = Fresh(r.total, 1000, r.lastPercentBefore);
    ShowProgress(shown, r.done);
    recording::DeliverPosted();
    EXPECT_EQ(recording::Positions(), std::vector<int32_t>{r.position});
    const std::vector<std::string> texts = recording::PercentTexts();
    if (r.text == nullptr) {
      EXPECT_TRUE(texts.empty());
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{r.text});
    }
    EXPECT_EQ(shown.lastPercent, r.lastPercentAfter);
  }
}

TEST(ShowProgress, AHugeTotalNeverGivesANegativeValue) {
  recording::Clear();
  ProgressShown shown = Fresh(3000000000u);
  for (uint64_t done = 0; done <= 3000000000u; done += 7000000u) {
    ShowProgress(shown, static_cast<uint32_t>(done));
  }
  recording::DeliverPosted();
  for (int32_t position : recording::Positions()) {
    ASSERT_GE(position, 0);
    ASSERT_LE(position, 50000);
  }
  EXPECT_EQ(recording::PercentTexts().size(), 99u);
}

// A job that reports every unit and one that leaves out what the returned bound lets it leave out
// show the same percentages, in the same order, go-backs included; the bar moves in steps, and a
// job posts a few hundred positions at most, whatever its length.
TEST(ShowProgress, ReportsLeftOutChangeNoPercentage) {
  struct Row { uint32_t total, quietSpan; };
  const Row rows[] = {{3, 1000}, {7, 2}, {997, 1000}, {41740, 64}, {1u << 20, 65536}, {0, 10}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    // Forward to the end and a little past it, with a step back now and then.
    std::vector<uint32_t> counts;
    const uint32_t last = row.total + row.total / 10 + 5;
    for (uint32_t done = 0; done <= last; ++done) {
      counts.push_back(done);
      if (done % 997 == 500 && done > 300) {
        for (uint32_t back = done - 300; back <= done; ++back) counts.push_back(back);
      }
    }
    recording::Clear();
    ProgressShown every = Fresh(row.total, row.quietSpan);
    for (uint32_t done : counts) ShowProgress(every, done);
    const std::vector<std::string> texts = recording::PercentTexts();

    recording::Clear();
    Shower some{Fresh(row.total, row.quietSpan)};
    Reporter reporter(some.reports);
    uint32_t longestQuiet = 0, quiet = 0;
    for (uint32_t done : counts) {
      const uint32_t toldBefore = some.told;
      reporter.Tell(done);
      quiet = some.told == toldBefore ? quiet + 1 : 0;
      longestQuiet = std::max(longestQuiet, quiet);
    }
    const uint32_t told = some.told;
    recording::DeliverPosted();
    EXPECT_EQ(recording::PercentTexts(), texts);
    EXPECT_LT(longestQuiet, row.quietSpan);
    const std::vector<int32_t> positions = recording::Positions();
    EXPECT_LE(positions.size(), 400u);
    EXPECT_EQ(positions.front(), 0);
    for (size_t i = 1; i < positions.size(); ++i) ASSERT_NE(positions[i], positions[i - 1]);
    if (row.total >= 1000) {
      EXPECT_LT(told, counts.size() / 10);
    }
  }
}

class JobControlTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;

  // The path of a load that runs until the test stops it.
  std::string HeldLoad() {
    const std::string path = dir.File("held.mp3");
    fixture::WriteBytes(path, fixture::Frames(fixture::kCbr128, 100));
    jobs.HoldUntilStopped(JobKind::Load);
    return path;
  }
};

TEST_F(JobControlTest, StopPressedTwiceEndsTheJobOnce) {
  ASSERT_TRUE(StartLoadJob(jobs.app, HeldLoad().c_str()));
  EXPECT_TRUE(jobs.app.loadRunning);
  RequestStop(jobs.app, JobKind::Load);
  RequestStop(jobs.app, JobKind::Load);
  ASSERT_TRUE(recording::WaitForMessage(WM_LOADDONE));
  EXPECT_STREQ(jobs.app.loadBlock.job.text, "Canceled");
  EXPECT_FALSE(recording::WaitForMessage(WM_LOADDONE, std::chrono::milliseconds(200)));
  jobs.app.loadRunning = false;
}

TEST_F(JobControlTest, ASecondJobNeverStartsWhileOneRuns) {
  const std::string path = HeldLoad();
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
  fixture::WriteBytes(path, fixture::Frames(fixture::kCbr128, 10));
  ASSERT_EQ(jobs.Load(path), "Done");
  ASSERT_NE(jobs.app.frameTable, nullptr);
  ASSERT_TRUE(StartLoadJob(jobs.app, HeldLoad().c_str()));
  ShutdownJobs(jobs.app);
  EXPECT_NE(loadControl & kWorkerStopped, 0u);
  EXPECT_STREQ(jobs.app.loadBlock.job.text, "Canceled");
  EXPECT_EQ(jobs.app.frameTable, nullptr);
  EXPECT_EQ(jobs.app.loadLock.handle, nullptr);
  EXPECT_EQ(jobs.app.cutLock.handle, nullptr);
  EXPECT_TRUE(recording::WaitForMessage(WM_LOADDONE));  // posted, never handled by the window
}

TEST_F(JobControlTest, ShutdownAfterTheJobEndedOnItsOwnDoesNotWait) {
  const std::string path = dir.File("a.mp3");
  fixture::WriteBytes(path, fixture::Frames(fixture::kCbr128, 10));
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
  fixture::WriteBytes(path, fixture::Frames(fixture::kCbr128, 10));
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
    fixture::WriteBytes(path, fixture::Frames(fixture::kCbr128, 10));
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
