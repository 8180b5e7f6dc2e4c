#pragma once
// The play job started on a sample file as the window starts it, and waited for.

#include <atomic>
#include <string>

#include "cutting/play_job.h"
#include "tests/support/played_file.h"

namespace fixture {

struct PlayRunner {
  explicit PlayRunner(PlayedFile& played);
  ~PlayRunner();
  PlayRunner(const PlayRunner&) = delete;
  PlayRunner& operator=(const PlayRunner&) = delete;

  void Start(uint32_t begin, uint32_t end, PlayChoice choice);
  bool Ended() const { return (control.load() & kWorkerStopped) != 0; }
  // Waits for the job's end: its result text.
  std::string Wait();

  FrameEntry* table;
  NamedLock lock{};
  std::atomic<uint32_t> control{0};
  PlayJobBlock block{};
  ThreadHandle thread{};
};

}  // namespace fixture
