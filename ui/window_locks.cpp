#include "ui/window_locks.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/named_mutex.h"
#include "ui/file_choosers.h"
#include "ui/job_starts.h"
#include "ui/play_control.h"

namespace {

constexpr const char* kHeldByAnotherCopy =
    "Another Trimmox is running: this window cannot load or cut a file until that one is closed.";

// Whether some process holds the name, which no other program uses.
bool HeldElsewhere(const char* name) {
  NamedLock probe{};
  if (!probe.Open(name)) return false;
  probe.Close();
  return true;
}

// Where the names are kept (nowhere on Windows, whose names are the system's own) and the
// system's word for the error, where it gave one.
std::string Refused(int error) {
  std::string text = "Trimmox cannot make its locks";
  char directory[PATH_MAX];
  if (UserNamedMutexDirectory(kLockFolder, directory, sizeof directory)) {
    text += std::string(" in ") + directory;
  }
  if (error != 0) text += std::string(" (") + std::strerror(error) + ")";
  return text + ": this window cannot load or cut a file.";
}

}  // namespace

std::string MakeWindowLocks(AppRecord& app) {
  const std::pair<NamedLock*, const char*> locks[] = {{&app.cutLock, kCutLockName},
                                                      {&app.loadLock, kLoadLockName},
                                                      {&app.splitLock, kSplitLockName},
                                                      {&app.playLock, kPlayLockName}};
  for (const auto& [lock, name] : locks) {
    if (lock->handle != nullptr) continue;
    errno = 0;
    if (lock->Create(name)) continue;
    const int error = errno;
    return HeldElsewhere(name) ? kHeldByAnotherCopy : Refused(error);
  }
  return "";
}

bool HasLocks(AppRecord& app) {
  const std::string missingLocks = MakeWindowLocks(app);
  if (missingLocks.empty()) return true;
  ShowMessageBox(app.dialogWindow, missingLocks.c_str(), kInfosCaption);
  return false;
}
