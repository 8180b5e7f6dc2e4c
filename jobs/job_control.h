#pragma once
// The machinery the two background jobs share with the window: starting a worker, the stop
// handshake over a control word guarded by the job's named lock, progress, completion and
// shutdown.

#include <atomic>
#include <cstdint>

#include "analysis/stream_info.h"
#include "jobs/named_lock.h"
#include "platform/window.h"

struct AppRecord;

// Messages posted to the dialog when a job ends.
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_CUTDONE = WM_USER + 1;
constexpr uint32_t WM_LOADDONE = WM_USER + 2;

// Bits of a control word.
constexpr uint32_t JOB_STOP_REQUEST = 1;  // set by the window: the job is asked to stop
constexpr uint32_t JOB_STOPPED = 2;       // set by the worker: it no longer touches shared data

constexpr const char* kLoadLockName = "TrimmoxLoad";
constexpr const char* kCutLockName = "TrimmoxProcess";

constexpr int32_t kProgressRange = 50000;  // a progress bar counts from 0 to this
constexpr uint32_t kLockNameSize = 256;
constexpr uint32_t kJobTextSize = 512;

// One word per job kind, read and changed only under that kind's lock. They are atomic only so
// that a worker whose lock could not be opened can still mark itself stopped (see EndJob).
extern std::atomic<uint32_t> loadControl;
extern std::atomic<uint32_t> cutControl;

// Filled by the window before the worker starts; afterwards the worker writes only `text`, and
// the window reads it only when it handles the completion message.
struct JobBlock {
  WindowHandle dialog;
  WindowHandle progressBar;
  WindowHandle percentText;
  char lockName[kLockNameSize];
  char text[kJobTextSize];        // load: the input path on entry; both: the result on exit
  FrameEntry** frameTableRef;     // the record's frame table member, so it leads to the current table
  AppRecord* app;
  std::atomic<uint32_t>* control;  // the job's control word
};

enum class JobKind { Load, Cut };

// Worker side. Each worker passes a NamedLock of its own.
// Opens the job's lock and makes the first stop check; false when a stop was requested (or the
// lock cannot be opened), and the job then ends at once with "Canceled".
bool BeginJob(JobBlock& block, NamedLock& lock);
// After every unit of work: a 10 ms try of the lock; true when a stop was requested.
bool PollStop(JobBlock& block, NamedLock& lock);
// Posts the progress range 0 to 50000 to the job's progress bar.
void SetUpProgress(const JobBlock& block);
// Posts the bar position for done of total and, when the whole percentage changed, its text.
void ReportProgress(uint32_t done, uint32_t total, int32_t& lastPercent, WindowHandle progressBar,
                    WindowHandle percentText);
// Stores the result text, marks the worker stopped, closes its lock and posts the message.
void EndJob(JobBlock& block, NamedLock& lock, const char* text, uint32_t message);

// Window side, on the window thread.
bool StartLoadJob(AppRecord& app, const char* path);
bool StartCutJob(AppRecord& app);
void RequestStop(AppRecord& app, JobKind kind);
// Stops a running job and waits until it has marked itself stopped, then frees the frame table
// and closes both locks.
void ShutdownJobs(AppRecord& app);
