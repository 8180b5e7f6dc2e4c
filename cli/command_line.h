#pragma once
// The words of trimmox-cli's command line: its commands and their options, the help and the
// version, and what a command line that cannot be run tells its user.

#include <string>
#include <vector>

enum class Command { Info, Frames, Cut };

struct Options {
  Command command = Command::Info;
  std::vector<std::string> inputs;  // one for frames and cut
  std::string output, begin, end;
  bool json = false, byTime = false, reservoir = false, noClobber = false;
};

constexpr int kExitUsage = 2;

// OUT that names the standard output, as other tools of the field read it.
constexpr char kStandardStreamName[] = "-";

// Reads the arguments into options; true when a job is to run. Otherwise the help or the version
// went to stdout, or the problem with the command line to stderr, and status is the one to end
// with.
bool ReadCommandLine(int argc, char** argv, Options& options, int& status);
