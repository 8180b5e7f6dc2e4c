#pragma once
// The command line runs the program's one dialog procedure on the console window, as a user runs
// the window: it chooses the files, types the range, clicks the buttons, and reads the outcome
// from the "Infos" box and the record.

#include <string>

#include "cutting/split_job.h"
#include "platform/window.h"
#include "ui/main_dialog.h"

// Posted to the dialog when the user asks the running job to stop (Ctrl-C, a termination request).
constexpr uint32_t kInterruptMessage = kMessageUser + 100;

// Opens the main dialog on the console, its locks named in a directory private to this process so
// that copies of the command line run side by side. Null when that directory cannot be made;
// errno says why. A benchmark may run its own procedure, which hands every message on to the
// main dialog's.
WindowHandle OpenConsoleSession(DialogProc procedure = MainDialogProc);
// What a failed OpenConsoleSession tells the user, from the errno it left: the directory it could
// not use, and why.
std::string ConsoleSessionFailure(int error);
// Closes the dialog as the Exit button does, and removes the private directory.
void CloseConsoleSession(WindowHandle dialog);

// Input File with path chosen; returns the load's result text once its end has been handled.
std::string LoadThroughDialog(WindowHandle dialog, const std::string& path);
// Types Begin and End, clicks Frame or Time, chooses the output with Output File and presses
// Go !; returns the cut's result text.
std::string CutThroughDialog(WindowHandle dialog, const std::string& output,
                             const std::string& begin, const std::string& end, bool byTime);
// Starts the split job with the request and handles what it posts until its end has been
// handled; pieceBegins(context, n) is called on this thread as piece n (from 0) begins, once the
// pieces before it are published. An interrupt asks the job to stop. Returns its result text.
std::string SplitThroughDialog(WindowHandle dialog, SplitRequest request,
                               void (*pieceBegins)(void* context, uint32_t piece), void* context);
