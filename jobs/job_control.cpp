#include "jobs/job_control.h"

#include "jobs/result_texts.h"

#include <cstdio>

namespace {

constexpr int32_t kWaitWithoutLimit = -1;
constexpr int32_t kStopPollMs = 10;
constexpr uint32_t kShutdownPollMs = 50;

void SetBits(NamedLock& lock, std::atomic<uint32_t>& control, uint32_t bits) {
  if (!lock.Acquire(kWaitWithoutLimit)) return;
  control |= bits;
  lock.Release();
}

// Under the job's lock: a requested stop is seen and acknowledged.
bool TakeStopRequest(JobBlock& block) {
  const bool stopRequested = (*block.control & kStopRequested) != 0;
  if (stopRequested) *block.control |= kWorkerStopped;
  return stopRequested;
}

// The bar position of done units of total, and its whole percentage. A file that reports no size
// but gives bytes all the same (as under /proc) would divide by zero, or pass the end of the bar
// by far and leave the int range; such a job stands at its end.
float BarPosition(uint32_t done, uint32_t total) {
  const uint32_t whole = total == 0 ? 1 : total;
  const uint32_t part = done < whole ? done : whole;
  return static_cast<float>(static_cast<double>(part) * kProgressRange / static_cast<double>(whole));
}

int32_t Percent(float position) { return static_cast<int32_t>(position * 0.002f); }

int32_t PercentOf(uint32_t done, uint32_t total) { return Percent(BarPosition(done, total)); }

// The first count above done whose percentage differs from done's; UINT32_MAX when none does.
// The percentage never falls as the count grows, so the change is found by halving.
uint32_t NextPercentChange(uint32_t done, uint32_t total) {
  const int32_t percent = PercentOf(done, total);
  if (PercentOf(UINT32_MAX, total) == percent) return UINT32_MAX;
  uint32_t same = done, other = UINT32_MAX;
  while (other - same > 1) {
    const uint32_t middle = same + (other - same) / 2;
    (PercentOf(middle, total) == percent ? same : other) = middle;
  }
  return other;
}

}  // namespace

bool StartJob(NamedLock& lock, std::atomic<uint32_t>& control, ThreadRoutine routine, void* block,
              ThreadHandle& thread, uint32_t& threadId) {
  if (thread.value != 0) return false;
  if (!lock.Acquire(kWaitWithoutLimit)) return false;
  control = 0;
  lock.Release();
  return StartThread(routine, block, thread, threadId);
}

void RequestStop(NamedLock& lock, std::atomic<uint32_t>& control) {
  SetBits(lock, control, kStopRequested);
}

void StopAndWait(NamedLock& lock, std::atomic<uint32_t>& control) {
  SetBits(lock, control, kStopRequested);
  for (;;) {
    if (!lock.Acquire(kWaitWithoutLimit)) return;
    const bool stopped = (control & kWorkerStopped) != 0;
    lock.Release();
    if (stopped) return;
    SleepMilliseconds(kShutdownPollMs);
  }
}

const char* BeginJob(JobBlock& block, NamedLock& lock) {
  lock.Reset();
  if (!lock.Open(block.lockName) || !lock.Acquire(kWaitWithoutLimit)) return kCantStartJob;
  const bool stopRequested = TakeStopRequest(block);
  lock.Release();
  return stopRequested ? kCanceled : nullptr;
}

bool NoStopRequested(const void* jobBlock) {
  const auto& block = *static_cast<const JobBlock*>(jobBlock);
  return (block.control->load(std::memory_order_relaxed) & kStopRequested) == 0;
}

bool PollStop(JobBlock& block, NamedLock& lock) {
  if (NoStopRequested(&block)) return false;
  if (!lock.Acquire(kStopPollMs)) return false;
  const bool stopRequested = TakeStopRequest(block);
  lock.Release();
  return stopRequested;
}

void SetUpProgressBar(const JobBlock& block) {
  PostProgressRange(block.progressBar, 0, kProgressRange);
}

uint32_t ShowProgress(ProgressShown& shown, uint32_t done) {
  const float position = BarPosition(done, shown.total);
  if (done < shown.percentFrom || done >= shown.percentUntil) {
    const int32_t percent = Percent(position);
    shown.percentFrom = done;
    shown.percentUntil = NextPercentChange(done, shown.total);
    if (percent != shown.lastPercent) {
      char text[16];
      std::snprintf(text, sizeof text, "%d %%", percent);
      SetControlText(shown.percentText, text);
      shown.lastPercent = percent;
      shown.postedPosition = kNothingPosted;  // the bar goes with the text
    }
  }
  const auto bar = static_cast<int32_t>(position);
  const int32_t moved = bar - shown.postedPosition;
  if (shown.postedPosition == kNothingPosted || moved >= kProgressStep ||
      moved <= -kProgressStep) {
    PostProgressPosition(shown.progressBar, bar);
    shown.postedPosition = bar;
  }
  const uint32_t spanEnd =
      done > UINT32_MAX - shown.quietSpan ? UINT32_MAX : done + shown.quietSpan;
  return shown.percentUntil < spanEnd ? shown.percentUntil : spanEnd;
}

void EndJob(JobBlock& block, NamedLock& lock, const char* text) {
  std::snprintf(block.text, kJobTextSize, "%s", text);
  // A worker whose lock could not be opened marks its end all the same, or the window's shutdown
  // would wait for it for ever.
  const bool locked = lock.Acquire(kWaitWithoutLimit);
  *block.control |= kWorkerStopped;
  if (locked) lock.Release();
  lock.Close();
  PostWindowMessage(block.dialog, block.doneMessage);
}
