#pragma once
// Runs one job to its end on the console dialog, as the window would: start it, handle what the
// worker posts until its completion message, and leave the running state.

#include <cstdint>
#include <string>

#include "jobs/job_control.h"

struct AppRecord;

// Posted to the dialog when the user asks the running job to stop (Ctrl-C).
constexpr uint32_t kInterruptMessage = WM_USER + 100;

// Returns the job's result text; inputPath is the load job's file and unused for a cut.
std::string RunConsoleJob(AppRecord& app, JobKind kind, const char* inputPath);
