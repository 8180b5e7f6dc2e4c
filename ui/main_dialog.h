#pragma once
// The main window's dialog procedure: the user's commands become job starts and stops, chooser
// runs and the close; the jobs' completion messages restore the window and show their outcome.

#include <cstdint>

#include "platform/window.h"
#include "ui/app_record.h"
#include "ui/job_starts.h"

// Posted to the dialog by its set-up when it has something to do once the window shows: tell why
// its locks are missing, load the file it was started with.
constexpr uint32_t WM_WINDOWSHOWN = kMessageUser + 3;

// The procedure of IDD_MAIN, acting on the one record.
intptr_t MainDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Before the dialog runs: the file that the program was started with, which the window loads as
// soon as it shows, as if "Input File" had chosen it. result says what the front end made of the
// name: Chosen, or OutsideCodePage where the system's 8-bit encoding cannot hold it.
void OpenWhenShown(AppRecord& app, ChooserResult result, const char* path);

// The set-up at the dialog's creation: icon, controls, the record's start values and the locks.
void InitMainDialog(AppRecord& app, WindowHandle dialog);
void EnterBusyState(AppRecord& app, JobKind job);
void LeaveBusyState(AppRecord& app, JobKind job);
void ShowStreamInfo(AppRecord& app);
