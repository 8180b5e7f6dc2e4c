#pragma once
// The About box: the program's name and version, a credits line and the icon.

#include <cstdint>

#include "platform/window.h"

// The procedure of IDD_ABOUT: OK, Enter and the close box end it; Esc does nothing.
intptr_t AboutDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);
