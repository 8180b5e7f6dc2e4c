// The desktop program: the main dialog, run until it is closed. A file named on the command line
// (as the desktop names it for "Open with") is loaded once the window shows; the exit status is
// the dialog's result, 1 after every close.

#include "platform/named_mutex.h"
#include "platform/window.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/main_dialog.h"

int main(int argc, char** argv) {
  // Where that fails the locks cannot be made, and no job starts; the window says so.
  UseUserNamedMutexDirectory(kLockFolder);
  // Linux hands a program its arguments as the bytes of the names.
  if (argc > 1) OpenWhenShown(appRecord, ChooserResult::Chosen, argv[1]);
  return static_cast<int>(RunDialog(IDD_MAIN, nullptr, MainDialogProc));
}
