#include "cli/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "cli/console_session.h"
#include "cli/output.h"
#include "platform/output_file.h"

namespace {

std::atomic<int> g_signal{0};
pthread_t g_mainThread;

// Sent to the main thread after every interrupt. It is held everywhere but in the main thread
// while a listing runs, so the handler breaks off only a listing, and an interrupt that came
// before the listing breaks it off at its start.
int BreakSignal() { return SIGRTMIN; }

// Every signal that by default ends the process without a core and that a user, a closed
// terminal, a timer or a file size limit sends. Held, SIGXFSZ no longer kills the program at a
// write past the limit: the write fails with EFBIG and the cut fails cleanly.
constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGXFSZ};

sigset_t Interrupts() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : kInterrupts) sigaddset(&signals, signal);
  return signals;
}

sigset_t Break() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, BreakSignal());
  return signals;
}

// The dead end goes in before the handler returns, so a write that the signal came too early to
// interrupt fails as soon as it starts.
void OnBreak(int) { BreakOffOutput(); }

}  // namespace

void HoldInterrupts() {
  sigset_t held = Interrupts();
  sigaddset(&held, BreakSignal());
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  g_mainThread = pthread_self();
}

void WatchInterrupts(WindowHandle dialog) {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // without SA_RESTART, a write that waits for a reader returns
  sigaction(BreakSignal(), &action, nullptr);
  std::thread([dialog] {
    const sigset_t interrupts = Interrupts();
    for (;;) {
      int signal = 0;
      if (sigwait(&interrupts, &signal) != 0) continue;
      int none = 0;
      // A second interrupt: the first was not answered (a job or a lock that never lets go), so
      // the program ends at once, taking the named new file it was writing with it; the next run
      // takes its private lock directory away.
      if (!g_signal.compare_exchange_strong(none, signal)) {
        RemoveUnfinishedOutputs();
        _exit(128 + signal);
      }
      PostWindowMessage(dialog, kInterruptMessage);
      pthread_kill(g_mainThread, BreakSignal());
    }
  }).detach();
}

int InterruptSignal() { return g_signal.load(); }

void BeginBreakableOutput() {
  const sigset_t signals = Break();
  pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

void EndBreakableOutput() {
  const sigset_t signals = Break();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}
