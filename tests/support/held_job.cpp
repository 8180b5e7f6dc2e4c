/*
 * Holds a worker inside PositionPosted by polling the control word that the living HeldJob has put
 * in held. There is one such pointer, so one HeldJob may live at a time.
 */
#include "tests/support/held_job.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "jobs/job_control.h"

namespace {

std::atomic<const std::atomic<uint32_t>*> held{nullptr};
std::atomic<uint32_t> positions{0};
constexpr uint32_t kHeldAtPosition = 2;

}  // namespace

HeldJob::HeldJob(const std::atomic<uint32_t>& control) {
  // Cleared before held is set, so that a post which sees the new control word counts from zero.
  positions = 0;
  held = &control;
}

HeldJob::~HeldJob() { held = nullptr; }

bool HeldJob::Reached() const { return positions >= kHeldAtPosition; }

void PositionPosted() {
  const std::atomic<uint32_t>* control = held;
  // Equality lets just the second post wait; later ones return at once.
  if (control == nullptr || ++positions != kHeldAtPosition) return;
  // Bounded, so that a test that never stops the job fails instead of hanging.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((*control & kStopRequested) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the held job was never stopped";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
