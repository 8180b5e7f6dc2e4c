/*
 * Drives the main dialog through recorded commands and reads the outcome from the message boxes it
 * shows. Load and Cut set their inputs, send the command, then pump messages in WaitForJob until
 * the running flags of the application record clear. The harness works on the global appRecord, so
 * two harnesses cannot be used side by side.
 */
#include "tests/support/job_harness.h"

#include <gtest/gtest.h>

#include <cstring>

#include "res/resource_ids.h"
#include "ui/main_dialog.h"

JobHarness::JobHarness(const char* startFile) {
  recording::Reset();
  // Made anew before the dialog opens, so that no state of an earlier test's record carries over.
  appRecord = AppRecord{};
  if (startFile != nullptr) OpenWhenShown(appRecord, ChooserResult::Chosen, startFile);
  recording::Open(MainDialogProc);
}

namespace {

// The box's first line is the result text; a second tells why it failed.
std::string ResultText(const std::string& box) { return box.substr(0, box.find('\n')); }

}  // namespace

JobHarness::~JobHarness() {
  if (!recording::Ended()) recording::Command(IDC_EXIT);
}

void JobHarness::HoldUntilStopped(JobKind kind) {
  held_.emplace(kind == JobKind::Load ? loadControl : cutControl);
}

void JobHarness::WaitForJob() {
  while (app.loadRunning || app.cutRunning || app.splitRunning) {
    if (recording::Pump() == 0) {
      ADD_FAILURE() << "the job did not end";
      return;
    }
  }
  // Let go only after the job's end was handled, so the next job runs freely unless held again.
  held_.reset();
}

std::string JobHarness::Load(const std::string& path) {
  // Boxes of earlier jobs stay in the list; a longer list afterwards shows that this step brought
  // one of its own.
  const size_t boxes = recording::MessageBoxes().size();
  recording::SetChoice(path);
  recording::Command(IDC_INPUT_FILE);
  if (app.loadRunning) WaitForJob();
  const std::vector<std::string> shown = recording::MessageBoxes();
  if (shown.size() > boxes) return ResultText(shown.back());
  // Without a new box, the path in the record tells a finished load from one that never began.
  return app.inputPath == path ? "Done" : "<not started>";
}

std::string JobHarness::Cut(const std::string& output, const std::string& begin,
                            const std::string& end, bool byFrame) {
  const size_t boxes = recording::MessageBoxes().size();
  recording::SetEditText(IDC_BEGIN, begin);
  recording::SetEditText(IDC_END, end);
  recording::SetCheckState(IDC_BY_FRAME, byFrame ? kChecked : kUnchecked);
  recording::SetCheckState(IDC_BY_TIME, byFrame ? kUnchecked : kChecked);
  recording::SetChoice(output);
  recording::Command(IDC_OUTPUT_FILE);
  recording::Command(IDC_GO);
  if (app.cutRunning) WaitForJob();
  const std::vector<std::string> shown = recording::MessageBoxes();
  return shown.size() > boxes ? ResultText(shown.back()) : "<not started>";
}

std::vector<FrameEntry> JobHarness::Table() const {
  if (app.frameTable == nullptr) return {};
  return std::vector<FrameEntry>(app.frameTable, app.frameTable + app.streamInfo.frameCount);
}

bool JobHarness::HoldsTable(const std::vector<FrameEntry>& table) const {
  // Compares table.size() entries whatever the frame count, so the table in memory must hold at
  // least that many.
  return app.frameTable != nullptr &&
         std::memcmp(app.frameTable, table.data(), table.size() * sizeof(FrameEntry)) == 0;
}
