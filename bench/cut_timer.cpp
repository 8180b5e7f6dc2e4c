// Times the cut job alone: loads FILE as the program does, then cuts frames BEGIN to END into
// OUT and prints the seconds the cut took (from its start to its completion message).
// Usage: bench_cut_timer FILE OUT BEGIN END

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/console_job.h"
#include "jobs/result_texts.h"
#include "ui/app_record.h"

namespace {

AppRecord record;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_cut_timer FILE OUT BEGIN END\n");
    return 2;
  }
  if (!OpenConsoleRecord(record)) return 1;
  std::string result = RunConsoleJob(record, JobKind::Load, argv[1]);
  if (result == kDone) {
    ChooseCut(record, argv[2], argv[3], argv[4], false);
    const auto start = std::chrono::steady_clock::now();
    result = RunConsoleJob(record, JobKind::Cut, nullptr);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result == kDone) std::printf("%.3f\n", took.count());
  }
  CloseConsoleRecord(record);
  if (result != kDone) std::fprintf(stderr, "%s\n", result.c_str());
  return result == kDone ? 0 : 1;
}
