// The desktop program: the main dialog, run until it is closed. The command line is not used;
// the exit status is the dialog's result, 1 after every close.

#include "platform/named_mutex.h"
#include "platform/window.h"
#include "res/resource_ids.h"
#include "ui/main_dialog.h"

int main() {
  // Where that fails the locks cannot be made, and no job starts.
  UseUserNamedMutexDirectory(kLockFolder);
  return static_cast<int>(RunDialog(IDD_MAIN, nullptr, MainDialogProc));
}
