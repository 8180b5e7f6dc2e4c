#pragma once
// What other threads hand to the window thread: messages for a dialog's procedure, control texts
// and progress updates. One queue keeps them in posting order; the window thread is woken once
// per batch through a file descriptor that its event loop watches, so a worker never calls into
// Qt, and every modal loop (a message box, a chooser, the About box) goes on handling them.

#include <cstdint>

struct WindowObject;

// Once, on the window thread, when the application exists.
void StartPostedEvents();
// Any thread: the text is shown on the control when the window thread comes to it.
void PostControlText(WindowObject* control, const char* text);
// On the window thread: forgets what is queued for the dialog and its controls, which are about
// to be destroyed.
void DropPostedEvents(const WindowObject* dialog);
