#pragma once
// The window layer's handles are the system's: a WindowHandle is an HWND under another name.

#include <windows.h>

#include "platform/window.h"

inline HWND Window(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }
inline WindowHandle Handle(HWND window) { return reinterpret_cast<WindowHandle>(window); }

// The program's module: the icon and the dialog templates are its resources.
HINSTANCE ProgramInstance();
