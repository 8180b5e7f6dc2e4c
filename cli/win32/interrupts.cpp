// Ctrl-C and Ctrl-Break in a console window. The system runs the handler on a thread of its own,
// as the Linux layer's watcher thread runs, so it does the same: it asks the dialog to stop the
// running job and breaks off a listing.

#include "cli/interrupts.h"

#include <windows.h>

#include <atomic>
#include <csignal>

#include "cli/console_session.h"
#include "cli/output.h"

namespace {

std::atomic<int> g_signal{0};
std::atomic<WindowHandle> g_dialog{nullptr};
std::atomic<bool> g_breakable{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;  // the system's way
  int none = 0;
  // Both read as the interrupt key does on Linux: the exit status is 128 + SIGINT. A second one:
  // the first was not answered (a write to a pipe whose reader stalls blocks here), so the
  // program ends at once, as on Linux. The new file of an output it was writing is marked for
  // deletion until it is published, so the system removes it as the process's handles close; so
  // too when the console window is closed, which is left to the system's way.
  if (!g_signal.compare_exchange_strong(none, SIGINT)) ExitProcess(128 + SIGINT);
  if (WindowHandle dialog = g_dialog.load()) PostWindowMessage(dialog, kInterruptMessage);
  if (g_breakable) BreakOffOutput();
  return TRUE;  // the process goes on and ends through its own tear-down
}

}  // namespace

// From the start the handler takes the keys; what comes before the dialog exists is kept and
// answered once it does.
void HoldInterrupts() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void WatchInterrupts(WindowHandle dialog) {
  g_dialog = dialog;
  if (g_signal != 0) PostWindowMessage(dialog, kInterruptMessage);
}

int InterruptSignal() { return g_signal.load(); }

void BeginBreakableOutput() {
  g_breakable = true;
  if (g_signal != 0) BreakOffOutput();
}

void EndBreakableOutput() { g_breakable = false; }
