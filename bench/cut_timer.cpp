// Times the cut job alone: loads FILE as the program does, then cuts frames BEGIN to END into
// OUT and prints the seconds the cut took (from the press of "Go !" to the handling of its end).
// Usage: bench_cut_timer FILE OUT BEGIN END

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/console_session.h"
#include "jobs/result_texts.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_cut_timer FILE OUT BEGIN END\n");
    return 2;
  }
  WindowHandle dialog = OpenConsoleSession();
  if (dialog == nullptr) return 1;
  std::string result = LoadThroughDialog(dialog, argv[1]);
  if (result == kDone) {
    const auto start = std::chrono::steady_clock::now();
    result = CutThroughDialog(dialog, argv[2], argv[3], argv[4], false);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result == kDone) std::printf("%.3f\n", took.count());
  }
  CloseConsoleSession(dialog);
  if (result != kDone) std::fprintf(stderr, "%s\n", result.c_str());
  return result == kDone ? 0 : 1;
}
