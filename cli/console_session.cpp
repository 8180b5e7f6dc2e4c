#include "cli/console_session.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "platform/named_mutex.h"
#include "res/resource_ids.h"
#include "ui/job_starts.h"
#include "ui/main_dialog.h"
#include "ui/window_locks.h"

namespace {

// A file system out of room, or a quota used up (Windows' C runtime has no number for that).
bool NoRoom(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

// Handles what the job posts until its end has been handled; an interrupt presses "Stop".
void WaitForJob(WindowHandle dialog, const bool& running, int stopButton) {
  while (running) {
    if (PumpConsoleDialog(dialog) == kInterruptMessage) SendConsoleCommand(dialog, stopButton);
  }
}

// The result of a job the command started: the first line of the "Infos" box, when one was shown
// (the window's reason follows on a second line; the command line tells its own).
std::string RunJob(WindowHandle dialog, int button, const bool& running, const char* silentResult) {
  SendConsoleCommand(dialog, button);
  std::string shown = TakeConsoleMessageBox(dialog);  // a path refused by the chooser
  if (!shown.empty()) return shown;
  if (!running) return kCantStartJob;
  WaitForJob(dialog, running, button);
  shown = TakeConsoleMessageBox(dialog);
  return shown.empty() ? silentResult : shown.substr(0, shown.find('\n'));
}

// The private directory is new and this process's own, so no other copy holds the names there:
// a lock that cannot be made is the file system's refusal (no inode left, say), told here while
// errno still says why, rather than as jobs that never start. The files stay for the dialog's own
// Creates.
bool LocksCanBeMade() {
  for (const char* name : {kCutLockName, kLoadLockName, kSplitLockName}) {
    NamedMutexHandle handle = nullptr;
    if (CreateNamedMutex(name, handle) != NamedMutexCreate::Created) return false;
    CloseNamedMutex(handle);
  }
  return true;
}

}  // namespace

WindowHandle OpenConsoleSession(DialogProc procedure) {
  if (!UsePrivateNamedMutexDirectory(kLockFolder)) return nullptr;
  if (!LocksCanBeMade()) {
    const int error = errno;
    RemovePrivateNamedMutexDirectory();
    errno = error;
    return nullptr;
  }
  return OpenConsoleDialog(procedure);
}

std::string ConsoleSessionFailure(int error) {
  char directory[PATH_MAX];
  if (!UserNamedMutexDirectory(kLockFolder, directory, sizeof directory)) {
    return std::string("cannot name a directory for its locks: ") + std::strerror(error);
  }
  if (NoRoom(error)) {
    return std::string("no room for its lock files in ") + directory + ": " + std::strerror(error);
  }
  // A link or another user's directory in that place may have been planted there: it is never
  // used, so the user must clear the way or name another place.
  const char* why = error == ELOOP     ? "it is a symbolic link"
                    : error == EPERM   ? "it belongs to another user"
                    : error == ENOTDIR ? "it is not a directory"
                                       : nullptr;
  std::string text = std::string("cannot use ") + directory + " for its locks: ";
  if (why == nullptr) return text + std::strerror(error);
  return text + why + "; remove it, or set XDG_RUNTIME_DIR to a private directory";
}

void CloseConsoleSession(WindowHandle dialog) {
  SendConsoleCommand(dialog, IDC_EXIT);
  RemovePrivateNamedMutexDirectory();
}

std::string LoadThroughDialog(WindowHandle dialog, const std::string& path) {
  SetConsoleChoice(dialog, path.c_str());
  // A successful load shows no box: its statics show what it found.
  return RunJob(dialog, IDC_INPUT_FILE, appRecord.loadRunning, kDone);
}

std::string CutThroughDialog(WindowHandle dialog, const std::string& output,
                             const std::string& begin, const std::string& end, bool byTime) {
  SetControlText(GetDialogItem(dialog, IDC_BEGIN), begin.c_str());
  SetControlText(GetDialogItem(dialog, IDC_END), end.c_str());
  SetCheckState(GetDialogItem(dialog, IDC_BY_FRAME), byTime ? kUnchecked : kChecked);
  SetCheckState(GetDialogItem(dialog, IDC_BY_TIME), byTime ? kChecked : kUnchecked);
  SetConsoleChoice(dialog, output.c_str());
  SendConsoleCommand(dialog, IDC_OUTPUT_FILE);
  const std::string refused = TakeConsoleMessageBox(dialog);
  if (!refused.empty()) return refused;
  // Every cut shows its result in the box, "Done" included.
  return RunJob(dialog, IDC_GO, appRecord.cutRunning, kCantStartJob);
}

std::string SplitThroughDialog(WindowHandle dialog, SplitRequest request,
                               void (*pieceBegins)(void* context, uint32_t piece), void* context) {
  // A copy of the program that held the locks may have ended since, or their folder gone.
  MakeWindowLocks(appRecord);
  if (!StartSplitJob(appRecord, std::move(request))) return kCantStartJob;
  for (uint32_t begun = 0; appRecord.splitRunning;) {
    const uint32_t message = PumpConsoleDialog(dialog);
    if (message == kInterruptMessage) RequestStop(appRecord, JobKind::Split);
    if (message == WM_PIECESTART) pieceBegins(context, begun++);
  }
  return appRecord.splitBlock.job.text;
}
