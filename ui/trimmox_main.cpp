// The desktop program: the main dialog, run until it is closed. A file named on the command line
// (as the desktop names it for "Open with") is loaded once the window shows; the exit status is
// the dialog's result, 1 after every close. --help and --version answer without a window.

#include "cutting/play_job.h"
#include "platform/named_mutex.h"
#include "platform/window.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/main_dialog.h"
#include "ui/play_control.h"
#include "ui/window_command_line.h"

int main(int argc, char** argv) {
  const WindowCommandLine line = ReadWindowCommandLine(argc, argv);
  if (!line.runWindow) return line.status;
  // Where that fails the locks cannot be made, and no job starts; the window says so.
  UseUserNamedMutexDirectory(kLockFolder);
  appRecord.levelsWanted = true;  // the overview strip draws them
  playRoutine = PlayJob;          // this program carries the decoder and the output
  // Linux hands a program its arguments as the bytes of the names.
  if (!line.file.empty()) OpenWhenShown(appRecord, ChooserResult::Chosen, line.file.c_str());
  return static_cast<int>(RunDialog(IDD_MAIN, nullptr, MainDialogProc));
}
