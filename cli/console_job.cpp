/*
 * Carries a load or cut job from setup to result text without a window, keeping its state in the
 * caller's AppRecord. The record is opened first and closed last. A cut takes its path and range
 * from what ChooseCut leaves in the record and the dialog controls, so that call comes before
 * RunConsoleJob.
 */
#include "cli/console_job.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/console/console_window.h"
#include "platform/named_mutex.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"

bool OpenConsoleRecord(AppRecord& app) {
  if (!UsePrivateNamedMutexDirectory()) return false;
  app.dialogWindow = CreateConsoleDialog();
  app.cutLock.Reset();
  app.loadLock.Reset();
  if (app.cutLock.Create(kCutLockName)) app.loadLock.Create(kLoadLockName);
  return true;
}

std::string OpenConsoleRecordFailure(int error) {
  char directory[PATH_MAX];
  if (!UserNamedMutexDirectory(directory, sizeof directory)) {
    return std::string("cannot name a directory for its locks: ") + std::strerror(error);
  }
  // A link or another user's directory in that place may have been planted there: it is never
  // used, so the user must clear the way or name another place.
  const char* why = error == ELOOP     ? "it is a symbolic link"
                    : error == EPERM   ? "it belongs to another user"
                    : error == ENOTDIR ? "it is not a directory"
                                       : nullptr;
  std::string text = std::string("cannot use ") + directory + " for its locks: ";
  // Other errors get the system's text alone, since removing the directory may not cure them.
  if (why == nullptr) return text + std::strerror(error);
  return text + why + "; remove it, or set XDG_RUNTIME_DIR to a private directory";
}

void CloseConsoleRecord(AppRecord& app) {
  // The jobs end before the directory that holds their locks' names goes.
  ShutdownJobs(app);
  RemovePrivateNamedMutexDirectory();
}

void ChooseCut(AppRecord& app, const char* outputPath, const char* begin, const char* end,
               bool byTime) {
  // A path of kPathSize bytes or more would be cut short here, so its length must be checked
  // beforehand.
  std::snprintf(app.outputPath, kPathSize, "%s", outputPath);
  SetControlText(GetDialogItem(app.dialogWindow, IDC_BEGIN), begin);
  SetControlText(GetDialogItem(app.dialogWindow, IDC_END), end);
  SetConsoleCheckState(app.dialogWindow, IDC_BY_FRAME, byTime ? BST_UNCHECKED : BST_CHECKED);
  SetConsoleCheckState(app.dialogWindow, IDC_BY_TIME, byTime ? BST_CHECKED : BST_UNCHECKED);
}

std::string RunConsoleJob(AppRecord& app, JobKind kind, const char* inputPath) {
  const bool load = kind == JobKind::Load;
  const bool started = load ? StartLoadJob(app, inputPath) : StartCutJob(app);
  if (!started) return "Can't start the job";
  const uint32_t done = load ? WM_LOADDONE : WM_CUTDONE;
  for (;;) {
    const uint32_t message = WaitConsoleMessage(app.dialogWindow);
    // This only asks: the loop still waits for the completion message, so a stopped job also ends
    // through the steps below.
    if (message == kInterruptMessage) RequestStop(app, kind);
    if (message == done) break;
  }
  ClearConsoleProgress(app.dialogWindow);
  (load ? app.loadRunning : app.cutRunning) = false;
  return load ? app.loadBlock.text : app.cutBlock.text;
}
