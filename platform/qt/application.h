#pragma once
// The one QApplication of the process, made when the first dialog runs.

// Creates it unless one exists (a test makes its own); the thread of the first call is the window
// thread. Without a usable display the program
// cannot show a window: it prints the platform's reason in one line and ends with the status of a
// dialog that could not be created.
void EnsureApplication();
// True on the thread that runs the dialogs.
bool IsWindowThread();
