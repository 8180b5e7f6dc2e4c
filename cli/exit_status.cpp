/*
 * Maps a job's result text to the process's exit status and words its failure for stderr, with the
 * first signal received deciding a canceled job's status.
 */
#include "cli/exit_status.h"

#include <csignal>
#include <cstdio>

#include "cli/interrupts.h"
#include "jobs/result_texts.h"

int StatusOf(const std::string& result) {
  if (result == kDone) return kExitDone;
  // SIGINT is 2, so Ctrl-C gives 128 + 2 = 130; a cancel without a signal falls through to 1.
  if (result == kCanceled && InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
  return kExitFailed;
}

int Fail(const std::string& result, const Diagnosis& diagnosis) {
  std::string line = "trimmox-cli: ";
  if (!diagnosis.path.empty()) line += diagnosis.path + ": ";
  line += result;
  if (!diagnosis.reason.empty()) line += " (" + diagnosis.reason + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  return StatusOf(result);
}

std::string StopReason() {
  switch (InterruptSignal()) {
    case SIGINT: return "stopped by Ctrl-C";
    case SIGTERM: return "stopped by SIGTERM";
#ifndef _WIN32
    // Windows' C runtime defines none of these signals.
    case SIGHUP: return "stopped by SIGHUP";
    case SIGUSR1: return "stopped by SIGUSR1";
    case SIGUSR2: return "stopped by SIGUSR2";
    case SIGALRM: return "stopped by SIGALRM";
    case SIGXFSZ: return "stopped by SIGXFSZ";
#endif
    // Also reached with 0, when no signal came.
    default: return "stopped before it was done";
  }
}
