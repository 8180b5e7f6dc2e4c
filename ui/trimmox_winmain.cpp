// The Windows program: the main dialog, run until it is closed. The command line is not used;
// the exit status is the dialog's result, 1 after every close.

#include <windows.h>

#include "platform/window.h"
#include "res/resource_ids.h"
#include "ui/main_dialog.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return static_cast<int>(RunDialog(IDD_MAIN, nullptr, MainDialogProc));
}
