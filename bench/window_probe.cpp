// Measures the window's side of a load and a cut: runs both through the console window with the
// progress drawn (on stderr), while another thread posts the window a message every millisecond,
// and prints for each job the longest time that anything posted waited before the window handled
// it, and how many progress positions and percentage texts the window applied.
// Usage: bench_window_probe FILE OUT BEGIN END

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "cli/console_session.h"
#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "res/resource_ids.h"

namespace {

// Posted to the window while a job runs; the dialog procedure lets it pass.
constexpr uint32_t kTickMessage = kMessageUser + 200;

void Print(const char* job, const std::string& result, const ConsoleWindowStats& stats) {
  std::printf("%s %.3f %u %u %s\n", job, stats.longestWaitSeconds * 1000, stats.positionsShown,
              stats.textsShown, result.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_window_probe FILE OUT BEGIN END\n");
    return 2;
  }
  WindowHandle dialog = OpenConsoleSession();
  if (dialog == nullptr) return 1;
  ShowConsoleProgress(dialog, IDC_PROGRESS, IDC_PERCENT);
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done) {
      PostWindowMessage(dialog, kTickMessage);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  TakeConsoleWindowStats(dialog);
  const std::string loaded = LoadThroughDialog(dialog, argv[1]);
  Print("load", loaded, TakeConsoleWindowStats(dialog));
  if (loaded == kDone) {
    const std::string cut = CutThroughDialog(dialog, argv[2], argv[3], argv[4], false);
    Print("cut", cut, TakeConsoleWindowStats(dialog));
  }
  done = true;
  ticker.join();
  ClearConsoleProgress(dialog);
  CloseConsoleSession(dialog);
  return loaded == kDone ? 0 : 1;
}
