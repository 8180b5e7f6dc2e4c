#pragma once
// The words of trimmox-cli's command line: its commands and their options, the help and the
// version, and what a command line that cannot be run tells its user.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/pauses.h"
#include "analysis/playing_time.h"

enum class Command { Info, Frames, Cut, Split, Levels, Quiet };

// Where split's pieces start: one of these is given.
struct SplitPoints {
  std::string at;      // --at: frame numbers, or times with --time, comma-separated
  uint32_t parts = 0;  // --parts
  std::string every;   // --every: a time
  std::string cue;     // --cue: a CUE sheet's path
  bool quiet = false;  // --quiet: the pauses
};

struct Options {
  Command command = Command::Info;
  std::vector<std::string> inputs;  // one for frames, cut and split
  std::string output, begin, end;
  bool json = false, byTime = false, reservoir = false, noClobber = false, freshHeader = false;
  bool gapless = false;
  SplitPoints points;
  std::string name, folder = ".", tags = "none";
  bool overwrite = false, raw = false, dryRun = false;
  std::string step = "1";  // levels --step: a time; 0 for a step of one frame
  // quiet and split --quiet: what makes a pause (--below, --for), and split's point in each
  PauseRule pauses{-50, 2 * kTicksPerSecond};
  std::string splitAt = "middle";
  std::string writeCue;  // split --write-cue: where the plan goes as a CUE sheet; empty for none
};

constexpr int kExitUsage = 2;

// OUT that names the standard output, as other tools of the field read it.
constexpr char kStandardStreamName[] = "-";

// Reads the arguments into options; true when a job is to run. Otherwise the help or the version
// went to stdout, or the problem with the command line to stderr, and status is the one to end
// with.
bool ReadCommandLine(int argc, char** argv, Options& options, int& status);
