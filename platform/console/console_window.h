#pragma once
// The window layer of the command-line front end: a dialog without a screen. Its thread is the
// one that created it; it handles what the workers posted while it waits for a message, and it
// draws the progress bar and the percentage on stderr when asked to.

#include <cstdint>

#include "platform/window.h"

WindowHandle CreateConsoleDialog();
// Draws the bar control and the percentage control next to it on stderr from now on.
void ShowConsoleProgress(WindowHandle dialog, int progressBarId, int percentId);
// Erases the drawn progress line, so that what is printed next starts on a clean line.
void ClearConsoleProgress(WindowHandle dialog);
void SetConsoleCheckState(WindowHandle dialog, int controlId, int state);
// Applies what was posted, in order, until a message for the dialog comes; returns it.
uint32_t WaitConsoleMessage(WindowHandle dialog);
