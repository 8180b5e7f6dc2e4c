/*
 * Ends the dialog on OK or its close box, and returns 0 for every message, which leaves the
 * default handling to the system.
 */
#include "ui/about_box.h"

intptr_t AboutDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t) {
  if ((message == kMessageCommand && CommandId(wParam) == kCommandOk) || message == kMessageClose) {
    EndDialogWindow(dialog, 1);
  }
  return 0;
}
