#pragma once
// The main window's dialog procedure: the user's commands become job starts and stops, chooser
// runs and the close; the jobs' completion messages restore the window and show their outcome.

#include <cstdint>

#include "platform/window.h"
#include "ui/app_record.h"
#include "ui/job_starts.h"

// The procedure of IDD_MAIN, acting on the one record.
intptr_t MainDialogProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The set-up at the dialog's creation: icon, controls, the record's start values and the locks.
void InitMainDialog(AppRecord& app, WindowHandle dialog);
void EnterBusyState(AppRecord& app, JobKind job);
void LeaveBusyState(AppRecord& app, JobKind job);
void ShowStreamInfo(AppRecord& app);
