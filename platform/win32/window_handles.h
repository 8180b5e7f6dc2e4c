#pragma once
// What the files of the window layer share. Its handles are the system's: a WindowHandle is an
// HWND under another name.

#include <windows.h>

#include <string>

#include "platform/window.h"

inline HWND Window(WindowHandle handle) { return reinterpret_cast<HWND>(handle); }
inline WindowHandle Handle(HWND window) { return reinterpret_cast<WindowHandle>(window); }

// The program's module: the icon and the dialog templates are its resources.
HINSTANCE ProgramInstance();

// The class of the templates' picture controls (picture_control.cpp), registered once a process.
void RegisterPictureClass();

// A path that the system gave in its wide form (a chooser's, a drop's) into the buffer, as the
// 8-bit calls that open it will read it: Chosen, TooLong, or OutsideCodePage where a character has
// no exact form there. The buffer is empty unless Chosen.
ChooserResult NarrowedPath(const std::wstring& path, char* buffer, uint32_t bufferSize);
