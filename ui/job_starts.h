#pragma once
// The window's side of the two background jobs: it fills each worker's parameter block on the
// window thread, starts the worker, asks it to stop, and stops and joins it at shutdown.

#include <atomic>
#include <cstdint>

#include "platform/window.h"
#include "ui/app_record.h"

enum class JobKind { Load, Cut };

// Posted to the dialog when a job ends.
constexpr uint32_t WM_CUTDONE = kMessageUser + 1;
constexpr uint32_t WM_LOADDONE = kMessageUser + 2;

constexpr const char* kLoadLockName = "TrimmoxLoad";
constexpr const char* kCutLockName = "TrimmoxProcess";
// The folder the lock names live in, in the user's own directory (platform/named_mutex.h).
constexpr const char* kLockFolder = "trimmox";

// One control word per job kind, read and changed as jobs/job_control.h says.
extern std::atomic<uint32_t> loadControl;
extern std::atomic<uint32_t> cutControl;

// True when a worker was started. The load job scans path (refused when longer than a path
// buffer holds); the cut job takes the paths, the Begin and End texts and the mode as they are now.
bool StartLoadJob(AppRecord& app, const char* path);
bool StartCutJob(AppRecord& app);
// Fill the worker's parameter block as the starts above do, without starting the worker, so that
// a test can run the routine itself; false for a path the record cannot hold.
bool FillLoadJobBlock(AppRecord& app, const char* path);
void FillCutJobBlock(AppRecord& app);
void RequestStop(AppRecord& app, JobKind kind);
// The job's completion message is being handled: it no longer runs, and its worker, which posted
// that message last, is joined.
void JoinEndedJob(AppRecord& app, JobKind kind);
// Stops a running job and waits until it has marked itself stopped, joins its worker, then frees
// the frame table and closes both locks.
void ShutdownJobs(AppRecord& app);
