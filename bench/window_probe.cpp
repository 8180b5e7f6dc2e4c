// Measures the window's side of a load and a cut: runs both through the console window with the
// progress drawn (on stderr), while another thread posts the window a message every millisecond,
// and prints for each job the longest time that one of those messages waited before the window
// handled it (how long its loop was blocked, behind what the job posted), and how many progress
// positions and percentage texts the window applied.
// Usage: bench_window_probe FILE OUT BEGIN END

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "cli/console_session.h"
#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "res/resource_ids.h"
#include "ui/main_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Posted to the window while a job runs; the main dialog's procedure lets it pass.
constexpr uint32_t kTickMessage = kMessageUser + 200;

// When each tick still waiting was posted, oldest first: messages from one thread arrive in order.
std::mutex ticksMutex;
std::deque<Clock::time_point> ticksPosted;
double longestWaitSeconds = 0;  // window thread only

void PostTick(WindowHandle dialog) {
  {
    std::lock_guard<std::mutex> guard(ticksMutex);
    ticksPosted.push_back(Clock::now());
  }
  PostWindowMessage(dialog, kTickMessage);
}

// The main dialog's procedure, with the ticks timed as the window handles them.
intptr_t ProbeProc(WindowHandle dialog, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == kTickMessage) {
    std::lock_guard<std::mutex> guard(ticksMutex);
    const std::chrono::duration<double> waited = Clock::now() - ticksPosted.front();
    ticksPosted.pop_front();
    if (waited.count() > longestWaitSeconds) longestWaitSeconds = waited.count();
  }
  return MainDialogProc(dialog, message, wParam, lParam);
}

// What the window did during one job; starts the next job's count.
void Print(WindowHandle dialog, const char* job, const std::string& result) {
  const ConsoleWindowStats stats = TakeConsoleWindowStats(dialog);
  std::printf("%s %.3f %u %u %s\n", job, longestWaitSeconds * 1000, stats.positionsShown,
              stats.textsShown, result.c_str());
  longestWaitSeconds = 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_window_probe FILE OUT BEGIN END\n");
    return 2;
  }
  WindowHandle dialog = OpenConsoleSession(ProbeProc);
  if (dialog == nullptr) return 1;
  ShowConsoleProgress(dialog, IDC_PROGRESS, IDC_PERCENT);
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) {
      PostTick(dialog);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  TakeConsoleWindowStats(dialog);
  const std::string loaded = LoadThroughDialog(dialog, argv[1]);
  Print(dialog, "load", loaded);
  if (loaded == kDone) {
    const std::string cut = CutThroughDialog(dialog, argv[2], argv[3], argv[4], false);
    Print(dialog, "cut", cut);
  }
  done = true;
  ticker.join();
  ClearConsoleProgress(dialog);
  CloseConsoleSession(dialog);
  return loaded == kDone ? 0 : 1;
}
