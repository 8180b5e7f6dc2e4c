#pragma once
// The window layer of the command-line front end: a dialog without a screen, driven by the
// program as a user drives the window. The program opens the dialog with its procedure, says what
// the next chooser returns, sends commands as clicks, and handles what the workers posted until
// the message it waits for has been handled. Message boxes are kept for the program to read;
// other dialogs (the About box) cannot be shown and end at once. The thread that opens the dialog
// is its window thread. The progress bar and the percentage are drawn on stderr when asked to.

#include <cstdint>
#include <string>

#include "platform/window.h"

// Creates the dialog and sends its procedure kMessageInitDialog.
WindowHandle OpenConsoleDialog(DialogProc procedure);
// What the next open or save chooser returns, as if the user had chosen that path.
void SetConsoleChoice(WindowHandle dialog, const char* path);
// A click on the control: the procedure gets kMessageCommand with its id.
void SendConsoleCommand(WindowHandle dialog, int controlId);
// Handles what was posted, in order, until the procedure has handled one posted message; returns
// that message.
uint32_t PumpConsoleDialog(WindowHandle dialog);
// The text of the last message box shown since the last call, and empties it; "" when none.
std::string TakeConsoleMessageBox(WindowHandle dialog);

// Draws the bar control and the percentage control next to it on stderr from now on.
void ShowConsoleProgress(WindowHandle dialog, int progressBarId, int percentId);
// A text drawn after the percentage from now on ("piece 3 of 10"), for a run of several jobs.
void SetConsoleProgressLabel(WindowHandle dialog, const std::string& label);
// Erases the drawn progress line, so that what is printed next starts on a clean line.
void ClearConsoleProgress(WindowHandle dialog);

// For a benchmark of the window's side: since the last call, the progress positions and
// percentage texts the window applied to the drawn controls.
struct ConsoleWindowStats {
  uint32_t positionsShown;
  uint32_t textsShown;
};
ConsoleWindowStats TakeConsoleWindowStats(WindowHandle dialog);
