/*
 * Sorts the arguments from left to right into options and one file name. The result either has the
 * window run, with or without a file, or carries an exit status once the answer is printed. The
 * first argument that settles the matter ends the reading, so an unknown option before --help
 * gives the refusal and not the help.
 */
#include "ui/window_command_line.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "res/version.h"

namespace {

constexpr int kExitUsage = 2;

constexpr const char* kHelp = R"(Usage: trimmox [FILE]
Open the Trimmox window: scan an MPEG audio file frame by frame and cut a range of its frames
byte for byte. FILE is loaded once the window shows.

  --help     show this help and exit
  --version  show the version and exit
  --         end of the options: a FILE that begins with - follows

The command line: trimmox-cli(1). See trimmox(1).
)";

WindowCommandLine Ends(int status) { return WindowCommandLine{false, status, ""}; }

// The file as the choosers and the drops give one: from the root, without "." and ".." steps.
// Where the working folder cannot be read, the name stays as it was given.
std::string FromTheRoot(const char* name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(name, error);
  // Only the text of the path is worked on: links are not followed, and the file need not exist.
  return error ? name : absolute.lexically_normal().string();
}

WindowCommandLine Refused(const std::string& problem) {
  std::fprintf(stderr, "trimmox: %s; try 'trimmox --help'\n", problem.c_str());
  return Ends(kExitUsage);
}

}  // namespace

WindowCommandLine ReadWindowCommandLine(int argc, char** argv) {
  WindowCommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone - counts as a file name, and so does whatever follows the first --, even a second --.
    const bool isOption = !optionsEnded && arg[0] == '-' && arg[1] != '\0';
    if (isOption && std::strcmp(arg, "--") == 0) {
      optionsEnded = true;
    } else if (isOption && std::strcmp(arg, "--help") == 0) {
      std::fputs(kHelp, stdout);
      return Ends(0);
    } else if (isOption && std::strcmp(arg, "--version") == 0) {
      std::printf("trimmox %s\n", kRelease);
      return Ends(0);
    } else if (isOption) {
      return Refused(std::string("unknown option '") + arg + "'");
    } else if (!line.file.empty()) {
      return Refused(std::string("one FILE only: '") + arg + "' is a second");
    } else {
      line.file = FromTheRoot(arg);
    }
  }
  return line;
}
