#pragma once
// The machinery that every background job shares with the window: starting a worker, the stop
// handshake over a control word guarded by the job's named lock, progress, completion and the
// wait at shutdown. It names no job: the window passes the worker routine and its parameter
// block, and each block begins with the JobBlock below.

#include <atomic>
#include <cstdint>

#include "jobs/job_progress.h"
#include "jobs/named_lock.h"
#include "platform/thread.h"
#include "platform/window.h"

// Bits of a control word. The word is changed under its job's lock, but for the stop mark of a
// worker whose lock could not be opened (EndJob); it is read without the lock only to see whether
// a request may be there (PollStop, NoStopRequested), and under it to take one.
constexpr uint32_t kStopRequested = 1;  // set by the window: the job is asked to stop
constexpr uint32_t kWorkerStopped = 2;  // set by the worker: it no longer touches shared data

constexpr int32_t kProgressRange = 50000;  // a progress bar counts from 0 to this
constexpr uint32_t kLockNameSize = 256;
constexpr uint32_t kJobTextSize = 512;

// What a worker needs of the window and of its job's control, whatever the job: the window
// handles it posts to, resolved on the window thread, the name of the lock it opens, its control
// word, and its result text. Filled by the window before the worker starts; afterwards the worker
// writes only `text`, and the window reads it only when it handles the completion message.
struct JobBlock {
  WindowHandle dialog;
  WindowHandle progressBar;
  WindowHandle percentText;
  char lockName[kLockNameSize];
  char text[kJobTextSize];
  std::atomic<uint32_t>* control;  // the job's control word
  uint32_t doneMessage;            // posted to the dialog when the worker ends
};

// Window side, on the window thread.
// Clears the control word under the lock and starts routine(block) on a new thread. False when
// the lock is empty (Create failed), when the worker started before has not been joined yet (one
// job at a time), or when no thread could be made.
bool StartJob(NamedLock& lock, std::atomic<uint32_t>& control, ThreadRoutine routine, void* block,
              ThreadHandle& thread, uint32_t& threadId);
void RequestStop(NamedLock& lock, std::atomic<uint32_t>& control);
// Requests a stop and waits, testing every 50 ms, until the worker has marked itself stopped.
void StopAndWait(NamedLock& lock, std::atomic<uint32_t>& control);

// Worker side. Each worker passes a NamedLock of its own.
// Opens the job's lock and makes the first stop check. Null when the job may go on; else the text
// it ends with at once: "Canceled" when a stop was requested, "Can't start the job" when the lock
// cannot be opened (its folder gone, say).
const char* BeginJob(JobBlock& block, NamedLock& lock);
// After every unit of work: true when a stop was requested. The window sets the request under
// the lock; a look at the word without it tells whether there is anything to see, and only then
// is the lock tried (10 ms) and the request acknowledged under it.
bool PollStop(JobBlock& block, NamedLock& lock);
// Whether a stop may have been requested: a look at the word without the lock, for a wait in the
// system (a write to a pipe that nobody reads) that must end when a stop comes; PollStop then
// takes the request. The parameter is the JobBlock, so that it serves as such a wait's test.
bool NoStopRequested(const void* jobBlock);
// Posts the progress range 0 to 50000 to the job's progress bar.
void SetUpProgressBar(const JobBlock& block);

constexpr int32_t kNothingPosted = -1;

// What a worker has shown of its progress: a count of done units toward a total, as the bar
// position done x 50000 / total and the whole percentage. Made afresh for each job.
struct ProgressShown {
  WindowHandle progressBar;
  WindowHandle percentText;
  uint32_t total;      // 0 counts as 1: a file that reports no size stands at the end of the bar
  uint32_t quietSpan;  // the longest run of units, forward, between two reports that are due
  int32_t lastPercent = 0;  // no text before the first whole percent
  int32_t postedPosition = kNothingPosted;  // the bar position posted last
  // The counts from percentFrom up to percentUntil all give lastPercent: worked out at the last
  // change, so that most counts shown need no search.
  uint32_t percentFrom = 0;
  uint32_t percentUntil = 0;
};
// Every whole percentage is posted; in between, the bar moves in steps of this many positions at
// least, so that a job paints at most a few hundred updates whatever its length.
constexpr int32_t kProgressStep = kProgressRange / 200;

// Shows done: sets the percentage text when the whole percentage changed, and posts the bar
// position with it, or when the bar moved by kProgressStep or more since the last post, or when
// nothing was posted yet. Returns the count below which reports that move forward may be left
// out (WorkReports::quietUntil): the first count above done that gives another percentage, and
// at most quietSpan above done.
uint32_t ShowProgress(ProgressShown& shown, uint32_t done);
// Stores the result text, marks the worker stopped, closes its lock and posts block.doneMessage.
void EndJob(JobBlock& block, NamedLock& lock, const char* text);
