// The Windows program: the main dialog, run until it is closed. A file named on the command line
// (as Explorer names it for "Open with") is loaded once the window shows; the exit status is the
// dialog's result, 1 after every close.

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "cutting/play_job.h"
#include "platform/win32/code_page.h"
#include "platform/window.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/main_dialog.h"
#include "ui/play_control.h"

namespace {

// The name is read in its wide form, which the system keeps as it was given: the 8-bit command
// line puts look-alikes in place of what the code page cannot hold, the name of another file.
void OpenNamedFile() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return;
  if (count > 1) {
    std::string path;
    const bool held = ToCodePage(arguments[1], GetACP(), path);
    OpenWhenShown(appRecord, held ? ChooserResult::Chosen : ChooserResult::OutsideCodePage,
                  path.c_str());
  }
  LocalFree(arguments);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  OpenNamedFile();
  appRecord.levelsWanted = true;  // the overview strip draws them
  playRoutine = PlayJob;          // this program carries the decoder and the output
  return static_cast<int>(RunDialog(IDD_MAIN, nullptr, MainDialogProc));
}
