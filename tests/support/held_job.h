#pragma once
// A job that runs until the test stops it, whatever the speed of the scan and the copy: while a
// HeldJob lives, the worker that posts the second progress position since it was made waits
// there until a stop has been asked of its job (by Stop, a close, a shutdown), then goes on to
// the stop poll that follows every report. The window layer the test links tells each position
// posted (PositionPosted).

#include <atomic>
#include <cstdint>

class HeldJob {
 public:
  // control: the control word of the job to be held.
  explicit HeldJob(const std::atomic<uint32_t>& control);
  ~HeldJob();
  HeldJob(const HeldJob&) = delete;
  HeldJob& operator=(const HeldJob&) = delete;

  // Whether the worker has come to its hold: it waits there, or went on once stopped. A test
  // that waits for it before stopping the job knows that the job was held.
  bool Reached() const;
};

// On the posting thread, after each progress position posted.
void PositionPosted();
