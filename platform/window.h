#pragma once
// What the jobs and the dialog logic ask of a window system. A front end links exactly one
// implementation: the desktop window, the console, or the tests' recording double.
//
// Workers never wait for the window thread: messages, progress and texts are posted and applied
// by the window thread in the order they were posted; progress positions are coalesced (the
// latest one wins and the window wakes once). Edit texts and check states are mirrored by the
// window layer, so a worker reads them without a call into the window thread.

#include <cstdint>

struct WindowObject;
using WindowHandle = WindowObject*;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

WindowHandle GetDialogItem(WindowHandle dialog, int controlId);

// Queues a message for the window; the window handles it on its own thread.
void PostWindowMessage(WindowHandle window, uint32_t message);
void PostProgressRange(WindowHandle progressBar, int32_t low, int32_t high);
void PostProgressPosition(WindowHandle progressBar, int32_t position);
// Sets a control's text: at once on the window thread, queued from any other thread.
void SetControlText(WindowHandle control, const char* text);

// Copies line 0 of an edit control, at most bufferSize - 1 characters and a terminating zero;
// returns the number of characters copied.
uint32_t ReadEditLine(WindowHandle edit, char* buffer, uint32_t bufferSize);
int ReadCheckState(WindowHandle button);
