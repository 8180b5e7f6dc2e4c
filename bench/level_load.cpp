// A load of FILE as the program makes it, with each frame's level read (levels) or without
// (plain), and nothing after it: run side by side, the two say what reading the levels adds to
// the scan, without what a command does with them.
// Usage: bench_level_load FILE levels|plain

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/console_session.h"
#include "jobs/result_texts.h"
#include "ui/app_record.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[2], "levels") != 0 && std::strcmp(argv[2], "plain") != 0)) {
    std::fprintf(stderr, "usage: bench_level_load FILE levels|plain\n");
    return 2;
  }
  WindowHandle dialog = OpenConsoleSession();
  if (dialog == nullptr) return 1;
  appRecord.levelsWanted = std::strcmp(argv[2], "levels") == 0;
  const std::string result = LoadThroughDialog(dialog, argv[1]);
  CloseConsoleSession(dialog);
  if (result != kDone) std::fprintf(stderr, "%s\n", result.c_str());
  return result == kDone ? 0 : 1;
}
