#include "tests/support/job_harness.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "res/resource_ids.h"

JobHarness::JobHarness() {
  recording::Clear();
  app.dialogWindow = recording::Dialog();
  app.cutLock.Reset();
  app.loadLock.Reset();
  EXPECT_TRUE(app.cutLock.Create(kCutLockName));
  EXPECT_TRUE(app.loadLock.Create(kLoadLockName));
}

JobHarness::~JobHarness() { ShutdownJobs(app); }

std::string JobHarness::Load(const std::string& path) {
  if (!StartLoadJob(app, path.c_str())) return "<not started>";
  EXPECT_TRUE(recording::WaitForMessage(WM_LOADDONE));
  app.loadRunning = false;
  return app.loadBlock.text;
}

std::string JobHarness::Cut(const std::string& output, const std::string& begin,
                            const std::string& end, bool byFrame) {
  std::snprintf(app.outputPath, kPathSize, "%s", output.c_str());
  recording::SetEditText(IDC_BEGIN, begin);
  recording::SetEditText(IDC_END, end);
  recording::SetCheckState(IDC_BY_FRAME, byFrame ? BST_CHECKED : BST_UNCHECKED);
  if (!StartCutJob(app)) return "<not started>";
  EXPECT_TRUE(recording::WaitForMessage(WM_CUTDONE));
  app.cutRunning = false;
  return app.cutBlock.text;
}

std::vector<FrameEntry> JobHarness::Table() const {
  if (app.frameTable == nullptr) return {};
  return std::vector<FrameEntry>(app.frameTable, app.frameTable + app.streamInfo.frameCount);
}
