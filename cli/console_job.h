#pragma once
// Runs one job to its end on the console dialog, as the window would: start it, handle what the
// worker posts until its completion message, and leave the running state.

#include <cstdint>
#include <string>

#include "jobs/job_control.h"

struct AppRecord;

// Posted to the dialog when the user asks the running job to stop (Ctrl-C).
constexpr uint32_t kInterruptMessage = WM_USER + 100;

// Sets the record up as the window does at its start: the console dialog and the two locks, named
// in a directory private to this process so that copies of the front end run side by side.
// False when the private directory cannot be made; errno says why.
bool OpenConsoleRecord(AppRecord& app);
// What a failed OpenConsoleRecord tells the user, from the errno it left: the directory it could
// not use, and why.
std::string OpenConsoleRecordFailure(int error);
// Stops what runs, frees the table, closes the locks and removes the private directory.
void CloseConsoleRecord(AppRecord& app);

// What the user would choose and type for a cut: the output file, the Begin and End boxes, and
// Frame or Time.
void ChooseCut(AppRecord& app, const char* outputPath, const char* begin, const char* end,
               bool byTime);

// Returns the job's result text; inputPath is the load job's file and unused for a cut.
std::string RunConsoleJob(AppRecord& app, JobKind kind, const char* inputPath);
