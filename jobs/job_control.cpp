#include "jobs/job_control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/frame_scanner.h"
#include "cutting/cut_job.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"

std::atomic<uint32_t> loadControl{0};
std::atomic<uint32_t> cutControl{0};

namespace {

constexpr int32_t kWaitWithoutLimit = -1;
constexpr int32_t kStopPollMs = 10;
constexpr uint32_t kShutdownPollMs = 50;

// What differs between the two kinds of job.
struct JobSlot {
  NamedLock& lock;
  std::atomic<uint32_t>& control;
  JobBlock& block;
  const char* lockName;
  ThreadRoutine routine;
  uint32_t& threadId;
  bool& running;
};

JobSlot SlotOf(AppRecord& app, JobKind kind) {
  if (kind == JobKind::Load) {
    return {app.loadLock, loadControl, app.loadBlock, kLoadLockName, LoadJob, app.loadThreadId,
            app.loadRunning};
  }
  return {app.cutLock, cutControl, app.cutBlock, kCutLockName, CutJob, app.cutThreadId,
          app.cutRunning};
}

void CopyText(char* destination, uint32_t size, const char* text) {
  std::snprintf(destination, size, "%s", text);
}

// The steps both starts share; the load job's input path goes into the block's text first.
bool StartJob(AppRecord& app, JobKind kind, const char* inputPath) {
  JobSlot slot = SlotOf(app, kind);
  if (!slot.lock.Acquire(kWaitWithoutLimit)) return false;
  slot.control = 0;
  slot.lock.Release();

  JobBlock& block = slot.block;
  block.dialog = app.dialogWindow;
  block.progressBar = GetDialogItem(app.dialogWindow, IDC_PROGRESS);
  block.percentText = GetDialogItem(app.dialogWindow, IDC_PERCENT);
  CopyText(block.lockName, kLockNameSize, slot.lockName);
  if (inputPath != nullptr) CopyText(block.text, kJobTextSize, inputPath);
  block.frameTableRef = &app.frameTable;
  block.app = &app;
  block.control = &slot.control;

  // The worker started before has posted its end; it is gone or just returning.
  JoinThread(app.threadHandle);
  if (!StartThread(slot.routine, &block, app.threadHandle, slot.threadId)) return false;
  slot.running = true;
  return true;
}

void SetBits(NamedLock& lock, std::atomic<uint32_t>& control, uint32_t bits) {
  if (!lock.Acquire(kWaitWithoutLimit)) return;
  control |= bits;
  lock.Release();
}

void StopAndWait(AppRecord& app, JobKind kind) {
  JobSlot slot = SlotOf(app, kind);
  if (!slot.running) return;
  SetBits(slot.lock, slot.control, JOB_STOP_REQUEST);
  for (;;) {
    if (!slot.lock.Acquire(kWaitWithoutLimit)) return;
    const bool stopped = (slot.control & JOB_STOPPED) != 0;
    slot.lock.Release();
    if (stopped) return;
    SleepMilliseconds(kShutdownPollMs);
  }
}

// Under the job's lock: a requested stop is seen and acknowledged.
bool TakeStopRequest(JobBlock& block) {
  const bool stopRequested = (*block.control & JOB_STOP_REQUEST) != 0;
  if (stopRequested) *block.control |= JOB_STOPPED;
  return stopRequested;
}

}  // namespace

bool BeginJob(JobBlock& block, NamedLock& lock) {
  lock.Reset();
  if (!lock.Open(block.lockName) || !lock.Acquire(kWaitWithoutLimit)) return false;
  const bool stopRequested = TakeStopRequest(block);
  lock.Release();
  return !stopRequested;
}

bool PollStop(JobBlock& block, NamedLock& lock) {
  if (!lock.Acquire(kStopPollMs)) return false;
  const bool stopRequested = TakeStopRequest(block);
  lock.Release();
  return stopRequested;
}

void SetUpProgress(const JobBlock& block) { PostProgressRange(block.progressBar, 0, kProgressRange); }

void ReportProgress(uint32_t done, uint32_t total, int32_t& lastPercent, WindowHandle progressBar,
                    WindowHandle percentText) {
  // A file that reports no size but gives bytes all the same (as under /proc) would divide by
  // zero, or pass the end of the bar by far and leave the int range; such a job stands at its end.
  const uint32_t whole = total == 0 ? 1 : total;
  const uint32_t part = done < whole ? done : whole;
  const float position =
      static_cast<float>(static_cast<double>(part) * kProgressRange / static_cast<double>(whole));
  const int32_t percent = static_cast<int32_t>(position * 0.002f);
  if (percent != lastPercent) {
    char text[16];
    std::snprintf(text, sizeof text, "%d %%", percent);
    SetControlText(percentText, text);
    lastPercent = percent;
  }
  PostProgressPosition(progressBar, static_cast<int32_t>(position));
}

void EndJob(JobBlock& block, NamedLock& lock, const char* text, uint32_t message) {
  CopyText(block.text, kJobTextSize, text);
  // A worker whose lock could not be opened marks its end all the same, or the window's shutdown
  // would wait for it for ever.
  const bool locked = lock.Acquire(kWaitWithoutLimit);
  *block.control |= JOB_STOPPED;
  if (locked) lock.Release();
  lock.Close();
  PostWindowMessage(block.dialog, message);
}

bool StartLoadJob(AppRecord& app, const char* path) {
  // A path the record cannot hold whole is refused, never cut short.
  if (std::strlen(path) >= kPathSize) return false;
  return StartJob(app, JobKind::Load, path);
}

bool StartCutJob(AppRecord& app) { return StartJob(app, JobKind::Cut, nullptr); }

void RequestStop(AppRecord& app, JobKind kind) {
  JobSlot slot = SlotOf(app, kind);
  SetBits(slot.lock, slot.control, JOB_STOP_REQUEST);
}

void ShutdownJobs(AppRecord& app) {
  StopAndWait(app, JobKind::Load);
  StopAndWait(app, JobKind::Cut);
  JoinThread(app.threadHandle);
  std::free(app.frameTable);
  app.frameTable = nullptr;
  app.cutLock.Close();
  app.loadLock.Close();
}
