/*
 * Fills a PlayJobBlock from a PlayedFile, starts PlayJob on a thread under a named lock, and polls
 * the control word for its end. The block points into the runner and the played file, so both must
 * outlive the thread.
 */
#include "tests/support/play_runner.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/recording_window.h"

namespace fixture {

namespace {

constexpr const char* kLockName = "TrimmoxPlayTest";
constexpr uint32_t kPlayEnded = 0x8101;

}  // namespace

PlayRunner::PlayRunner(PlayedFile& played) : table(played.table()) {
  lock.Create(kLockName);
  block.job.dialog = recording::Dialog();
  std::snprintf(block.job.lockName, kLockNameSize, "%s", kLockName);
  block.job.control = &control;
  block.job.doneMessage = kPlayEnded;
  std::snprintf(block.inputPath, kPathSize, "%s", played.path.c_str());
  GetFileStamp(played.scan.file, block.inputStamp);
  block.frameTableRef = &table;
  block.frameCount = played.frames();
  block.vbr = played.source.vbr;
  block.layer = played.format.layer;
}

PlayRunner::~PlayRunner() {
  // The thread must be finished before the lock closes and the members its block points to go
  // away.
  if (thread.value != 0) Wait();
  lock.Close();
}

void PlayRunner::Start(uint32_t begin, uint32_t end, PlayChoice choice) {
  block.begin = begin;
  block.end = end;
  block.choice = choice;
  uint32_t id = 0;
  ASSERT_TRUE(StartJob(lock, control, PlayJob, &block, thread, id));
}

std::string PlayRunner::Wait() {
  while (!Ended()) SleepMilliseconds(10);
  // Joined before the text is read, so the worker can no longer be writing it.
  JoinThread(thread);
  return block.job.text;
}

}  // namespace fixture
