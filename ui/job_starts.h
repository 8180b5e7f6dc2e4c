#pragma once
// The window's side of the background jobs: it fills each worker's parameter block on the window
// thread, starts the worker, asks it to stop, and stops and joins it at shutdown.

#include <atomic>
#include <cstdint>

#include "platform/window.h"
#include "ui/app_record.h"

enum class JobKind { Load, Cut, Split };

// Posted to the dialog when a job ends.
constexpr uint32_t WM_CUTDONE = kMessageUser + 1;
constexpr uint32_t WM_LOADDONE = kMessageUser + 2;
constexpr uint32_t WM_SPLITDONE = kMessageUser + 4;
// Posted to the dialog as each piece of a split begins: the n-th one posted, the n-th piece.
constexpr uint32_t WM_PIECESTART = kMessageUser + 5;

constexpr const char* kLoadLockName = "TrimmoxLoad";
constexpr const char* kCutLockName = "TrimmoxProcess";
constexpr const char* kSplitLockName = "TrimmoxSplit";
// The folder the lock names live in, in the user's own directory (platform/named_mutex.h).
constexpr const char* kLockFolder = "trimmox";

// One control word per job kind, read and changed as jobs/job_control.h says.
extern std::atomic<uint32_t> loadControl;
extern std::atomic<uint32_t> cutControl;
extern std::atomic<uint32_t> splitControl;

// True when a worker was started. The load job scans path (refused when longer than a path
// buffer holds); the cut job takes the paths, the Begin and End texts and the mode as they are now.
bool StartLoadJob(AppRecord& app, const char* path);
bool StartCutJob(AppRecord& app);
// The split job takes the loaded file's path, stamp and table, and the request as it is given:
// its pieces planned (PlanPieceLeads), named, and free or to be replaced as it says.
bool StartSplitJob(AppRecord& app, SplitRequest request);
// Fill the worker's parameter block as the starts above do, without starting the worker, so that
// a test can run the routine itself; false for a path the record cannot hold.
bool FillLoadJobBlock(AppRecord& app, const char* path);
void FillCutJobBlock(AppRecord& app);
void FillSplitJobBlock(AppRecord& app, SplitRequest request);
void RequestStop(AppRecord& app, JobKind kind);
// The job's completion message is being handled: it no longer runs, and its worker, which posted
// that message last, is joined.
void JoinEndedJob(AppRecord& app, JobKind kind);
// Stops a running job and waits until it has marked itself stopped, joins its worker, then frees
// the frame table and closes the locks.
void ShutdownJobs(AppRecord& app);
