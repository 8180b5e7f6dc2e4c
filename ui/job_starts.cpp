#include "ui/job_starts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "analysis/playing_time.h"
#include "res/resource_ids.h"

std::atomic<uint32_t> loadControl{0};
std::atomic<uint32_t> cutControl{0};
std::atomic<uint32_t> splitControl{0};

namespace {

// What differs between the kinds of job.
struct JobSlot {
  NamedLock& lock;
  std::atomic<uint32_t>& control;
  JobBlock& block;
  bool& running;
};

JobSlot SlotOf(AppRecord& app, JobKind kind) {
  switch (kind) {
    case JobKind::Load: return {app.loadLock, loadControl, app.loadBlock.job, app.loadRunning};
    case JobKind::Cut: return {app.cutLock, cutControl, app.cutBlock.job, app.cutRunning};
    case JobKind::Split: break;
  }
  return {app.splitLock, splitControl, app.splitBlock.job, app.splitRunning};
}

void CopyText(char* destination, uint32_t size, const char* text) {
  std::snprintf(destination, size, "%s", text);
}

// The part of a block that every job has; the handles are resolved here, on the window thread.
void FillJobBlock(AppRecord& app, JobBlock& block, std::atomic<uint32_t>& control,
                  const char* lockName, uint32_t doneMessage) {
  block.dialog = app.dialogWindow;
  block.progressBar = GetDialogItem(app.dialogWindow, IDC_PROGRESS);
  block.percentText = GetDialogItem(app.dialogWindow, IDC_PERCENT);
  CopyText(block.lockName, kLockNameSize, lockName);
  block.control = &control;
  block.doneMessage = doneMessage;
}

// At most 255 characters of a box, as the range input reads them.
void ReadBox(AppRecord& app, int controlId, char (&text)[kPathSize]) {
  ReadEditLine(GetDialogItem(app.dialogWindow, controlId), text, kPathSize);
}

// One job at a time, whatever the caller; asked before a block is filled, since the block of a
// job still running is its worker's to read.
bool MayStart(const AppRecord& app) {
  return !app.loadRunning && !app.cutRunning && !app.splitRunning && app.threadHandle.value == 0;
}

bool Start(AppRecord& app, JobKind kind, ThreadRoutine routine, void* block) {
  JobSlot slot = SlotOf(app, kind);
  uint32_t& threadId = kind == JobKind::Load  ? app.loadThreadId
                       : kind == JobKind::Cut ? app.cutThreadId
                                              : app.splitThreadId;
  if (!StartJob(slot.lock, slot.control, routine, block, app.threadHandle, threadId)) return false;
  slot.running = true;
  return true;
}

}  // namespace

bool FillLoadJobBlock(AppRecord& app, const char* path) {
  // A path the record cannot hold whole is refused, never cut short.
  if (std::strlen(path) >= kPathSize) return false;
  LoadJobBlock& block = app.loadBlock;
  FillJobBlock(app, block.job, loadControl, kLoadLockName, WM_LOADDONE);
  CopyText(block.job.text, kJobTextSize, path);
  CopyText(app.loadingPath, kPathSize, path);  // the block's text becomes the result
  block.streamInfo = &app.streamInfo;
  block.frameTable = &app.frameTable;
  block.inputPath = app.inputPath;
  block.inputStamp = &app.inputStamp;
  block.vbrHeader = &app.vbrHeader;
  block.withLevels = app.levelsWanted;
  return true;
}

void FillCutJobBlock(AppRecord& app) {
  CutJobBlock& block = app.cutBlock;
  // The result text stays as the previous cut left it until this one ends.
  FillJobBlock(app, block.job, cutControl, kCutLockName, WM_CUTDONE);
  CopyText(block.inputPath, kPathSize, app.inputPath);
  CopyText(block.outputPath, kPathSize, app.outputPath);
  ReadBox(app, IDC_BEGIN, block.beginText);
  ReadBox(app, IDC_END, block.endText);
  block.byFrame = ReadCheckState(GetDialogItem(app.dialogWindow, IDC_BY_FRAME)) == kChecked;
  block.frameCount = app.streamInfo.frameCount;
  block.firstAudio = FirstAudioFrame(app.vbrHeader);
  block.frameTableRef = &app.frameTable;
  block.inputStamp = app.inputStamp;
  block.options = app.cutOptions;
}

void FillSplitJobBlock(AppRecord& app, SplitRequest request) {
  SplitJobBlock& block = app.splitBlock;
  FillJobBlock(app, block.job, splitControl, kSplitLockName, WM_SPLITDONE);
  CopyText(block.inputPath, kPathSize, app.inputPath);
  block.inputStamp = app.inputStamp;
  block.frameTableRef = &app.frameTable;
  block.request = std::move(request);
  block.pieceMessage = WM_PIECESTART;
}

bool StartLoadJob(AppRecord& app, const char* path) {
  if (!MayStart(app) || !FillLoadJobBlock(app, path)) return false;
  return Start(app, JobKind::Load, LoadJob, &app.loadBlock);
}

bool StartCutJob(AppRecord& app) {
  if (!MayStart(app)) return false;
  FillCutJobBlock(app);
  return Start(app, JobKind::Cut, CutJob, &app.cutBlock);
}

bool StartSplitJob(AppRecord& app, SplitRequest request) {
  if (!MayStart(app)) return false;
  FillSplitJobBlock(app, std::move(request));
  return Start(app, JobKind::Split, SplitJob, &app.splitBlock);
}

void RequestStop(AppRecord& app, JobKind kind) {
  JobSlot slot = SlotOf(app, kind);
  RequestStop(slot.lock, slot.control);
}

void JoinEndedJob(AppRecord& app, JobKind kind) {
  SlotOf(app, kind).running = false;
  JoinThread(app.threadHandle);
}

void ShutdownJobs(AppRecord& app) {
  for (JobKind kind : {JobKind::Load, JobKind::Cut, JobKind::Split}) {
    JobSlot slot = SlotOf(app, kind);
    if (slot.running) StopAndWait(slot.lock, slot.control);
  }
  // Nothing is posted to a window that is gone: the worker has ended once it is joined.
  JoinThread(app.threadHandle);
  std::free(app.frameTable);
  app.frameTable = nullptr;
  app.cutLock.Close();
  app.loadLock.Close();
  app.splitLock.Close();
}
