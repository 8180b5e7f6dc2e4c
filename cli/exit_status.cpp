#include "cli/exit_status.h"

#include <cstdio>

#include "cli/interrupts.h"
#include "jobs/result_texts.h"

int StatusOf(const std::string& result) {
  if (result == kDone) return kExitDone;
  if (result == kCanceled && InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
  return kExitFailed;
}

int Fail(const std::string& result, const Diagnosis& diagnosis) {
  std::fprintf(stderr, "%s\n", FailureLine(result, diagnosis).c_str());
  return StatusOf(result);
}
