/*
 * Turns the program's arguments into an Options record for one of six commands, or into one line
 * on stderr and an exit status. ReadCommandLine declares the commands to CLI11, whose parse writes
 * straight into options and a few local strings. When the parse throws, Problem looks at the state
 * it left behind and words the message. When it succeeds, a second round of checks covers what
 * CLI11 lets through: swallowed option names, paths and ranges too long for the job, and
 * combinations that make no sense. The checks run in a fixed order and stop at the first problem,
 * so the user reads one message.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "analysis/stream_info.h"
#include "analysis/time_texts.h"
#include "cutting/split_plan.h"
#include "res/version.h"

namespace {

constexpr const char* kProgram = "trimmox-cli";
const std::string kVersionLine = std::string("trimmox-cli ") + kRelease;

// CLI11 prints this below the help. Scripts rely on the statuses it lists, so kExitUsage has to
// agree with the 2 given here for bad usage.
constexpr const char* kFooter = R"(Examples:
  trimmox-cli info song.mp3
  trimmox-cli info --json *.mp3          one JSON object per line
  trimmox-cli frames --reservoir song.mp3
  trimmox-cli cut song.mp3 part.mp3 --begin 1 --end 1000
  trimmox-cli cut song.mp3 part.mp3 --begin 1:30 --end 2:00 --time
  trimmox-cli cut song.mp3 - --end 1000 | mpg123 -      the cut to standard output
  trimmox-cli levels --step 0.5 song.mp3   the loudest level of each half second
  trimmox-cli quiet album.mp3              its pauses: 2 s or more below -50 dB
  trimmox-cli split album.mp3 --quiet --dry-run --write-cue album.cue   its plan as a sheet

Exit status: 0 when the job ends with "Done", 1 for any other result (told on stderr), 2 for bad
usage, 130 when Ctrl-C stopped the job (128 + the signal for SIGTERM, SIGHUP and the like). With
several files, the worst of them.
See trimmox-cli(1).)";

// The command the arguments chose; null when none was recognised.
const CLI::App* Chosen(const CLI::App& app) {
  // Without an argument, get_subcommands returns the subcommands that the parse met, not those
  // declared. At most one is accepted, so the first is the chosen one.
  const std::vector<CLI::App*> chosen = app.get_subcommands();
  return chosen.empty() ? nullptr : chosen.front();
}

// The problem in one line, and where to read how the command is given.
int Usage(const CLI::App* command, const std::string& problem) {
  // The inner parentheses make a std::string first; kProgram + " " would add two pointers and not
  // compile. For cut the hint reads 'trimmox-cli cut --help', without a command 'trimmox-cli
  // --help'.
  const std::string help = command == nullptr ? kProgram : kProgram + (" " + command->get_name());
  std::fprintf(stderr, "%s: %s; try '%s --help'\n", kProgram, problem.c_str(), help.c_str());
  return kExitUsage;
}

// A problem with an argument itself, which the help does not solve.
int Refuse(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n", kProgram, problem.c_str());
  return kExitUsage;
}

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes in front of each name but the first. With three names, i = 1 puts ", "
    // and i = 2, the last, puts " and ": "FILE, OUT and --end".
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// CLI11 tells a missing command as a missing subcommand, also when the first word is an unknown
// command or option.
std::string NoCommand(const std::vector<std::string>& args) {
  if (args.empty()) return "no command given";
  if (args.front().starts_with('-')) return "unknown option " + Quoted(args.front());
  return "unknown command " + Quoted(args.front());
}

std::string Unexpected(const std::string& extra) {
  // A lone "-" is the name of a standard stream, not an option, so it is told as an unexpected
  // argument.
  if (extra.size() > 1 && extra.starts_with('-')) return "unknown option " + Quoted(extra);
  return "unexpected argument " + Quoted(extra);
}

// Every argument and option that the command requires and was not given, in the order of the
// usage line.
std::string Missing(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    // get_options keeps the order of declaration, so the declarations in ReadCommandLine decide
    // the order told. A bare cut gives "missing FILE, OUT and --end".
    if (option->get_required() && option->count() == 0) names.push_back(option->get_name());
  }
  return "missing " + Listed(names);
}

// An option given without the value it takes, or a flag given one; "" when neither is among the
// arguments. CLI11 takes the word after an option as its value even when that word is another
// option: such a value is no value either.
std::string BadValue(const CLI::App& command, const std::vector<std::string>& args) {
  for (const CLI::Option* option : command.get_options()) {
    // Positional arguments have no option name that could stand without a value.
    if (!option->nonpositional()) continue;
    const std::string name = option->get_name();
    // An expected maximum of 0 marks a flag. CLI11 itself would accept "--json=false", so the raw
    // arguments are searched for the "=" form.
    if (option->get_expected_max() == 0) {
      for (const std::string& arg : args) {
        if (arg.starts_with(name + "=")) return name + " takes no value";
      }
      continue;
    }
    // An option that was not given has no results either, so the arguments must show that its name
    // was there before an empty result counts as a mistake.
    const bool given = std::find(args.begin(), args.end(), name) != args.end() ||
                       std::find(args.begin(), args.end(), name + "=") != args.end();
    const std::vector<std::string>& values = option->results();
    // A leading '-' alone proves nothing: "--below -50" is a proper value, as no option is called
    // -50. In "--begin --end 5" the value "--end" is an option of the command, so --begin is told
    // to need a value.
    const bool optionTaken = !values.empty() && values.front().starts_with('-') &&
                             command.get_option_no_throw(values.front()) != nullptr;
    if ((given && values.empty()) || optionTaken) return name + " needs a value";
  }
  return "";
}

// CLI11's exceptions carry only their texts: what went wrong is found again from the state the
// parse left, in the user's words.
std::string Problem(const CLI::App& app, const CLI::ParseError& error,
                    const std::vector<std::string>& args) {
  const CLI::App* command = Chosen(app);
  const bool missing = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr;
  if (command == nullptr && missing) return NoCommand(args);
  // A swallowed option comes before leftovers and missing options because it causes them. In "cut
  // a.mp3 b.mp3 --begin --end 5" CLI11 misses --end, though the user typed it; the message that
  // helps is "--begin needs a value".
  const std::string bad = command == nullptr ? "" : BadValue(*command, args);
  if (!bad.empty()) return bad;
  const std::vector<std::string> extras = app.remaining(true);
  if (!extras.empty()) return Unexpected(extras.front());
  if (command != nullptr && missing) return Missing(*command);
  // What is left keeps CLI11's own text, such as two options that exclude each other or a value
  // outside a fixed list.
  return error.what();
}

// A path that the job cannot take: refused here with its reason, before anything starts. The
// record holds paths of at most 255 bytes; a longer one is refused, never cut short.
bool Acceptable(const std::string& path, const char* role, bool input) {
  if (path.empty()) {
    Refuse(std::string("empty path for ") + role);
    return false;
  }
  // Only an input is refused here: "-" as cut's OUT means standard output and has to pass.
  if (input && path == kStandardStreamName) {
    Refuse("standard input ('-') cannot be scanned: the scan needs a file it can seek; for a file "
           "named -, write ./-");
    return false;
  }
  if (path.size() >= kPathSize) {
    Refuse("path longer than " + std::to_string(kPathSize - 1) + " bytes: " + path);
    return false;
  }
  return true;
}

// The job reads at most 255 characters of a box: a longer range text is refused, never cut short.
bool AcceptableRange(const std::string& text, const char* option) {
  if (text.size() < kPathSize) return true;
  Refuse(std::string(option) + " longer than " + std::to_string(kPathSize - 1) + " characters");
  return false;
}

// A value given to split that can only be a mistake, in one line that names its option: an
// empty one, an empty item of --at's list, no pieces at all. "" when there is none.
std::string SplitValueProblem(const CLI::App* split, const Options& options) {
  const SplitPoints& points = options.points;
  // Asks whether the option was on the command line. The stored value cannot tell: an empty --at
  // and no --at both leave an empty string, and --parts 0 looks like no --parts.
  const auto given = [&](const char* option) { return split->count(option) > 0; };
  size_t items = 0;
  std::string error;
  // Only the error text matters here; the number of items is dropped.
  if (given("--at") && !CountListItems(points.at, items, error)) return "--at: " + error;
  if (given("--every") && points.every.empty()) return "--every: an empty time";
  if (given("--cue") && points.cue.empty()) return "empty path for --cue";
  if (given("--parts") && points.parts == 0) return "--parts 0: a split makes 1 piece at least";
  if (given("--name") && options.name.empty()) return "--name: an empty name";
  if (given("--write-cue") && options.writeCue.empty()) return "empty path for --write-cue";
  return "";
}

// One way of placing the pieces; tags from a CUE sheet only with one.
bool AcceptableSplit(const CLI::App* split, const Options& options) {
  const SplitPoints& points = options.points;
  // This has to run first: once it has refused values that were given but empty, an empty or zero
  // field below means that the option was not given.
  const std::string problem = SplitValueProblem(split, options);
  if (!problem.empty()) {
    Refuse(problem);
    return false;
  }
  if (points.at.empty() && points.parts == 0 && points.every.empty() && points.cue.empty() &&
      !points.quiet) {
    Usage(split, "where the pieces start is missing: give --at, --parts, --every, --cue or --quiet");
    return false;
  }
  // Their variables hold defaults, so only the count shows that the user gave one. Without --quiet
  // it would have no effect, and the user is told so.
  for (const char* pauseOption : {"--below", "--for", "--split-at"}) {
    if (split->count(pauseOption) > 0 && !points.quiet) {
      Usage(split, std::string(pauseOption) + " tells where the pauses are: it goes with --quiet");
      return false;
    }
  }
  if (options.byTime && points.at.empty()) {
    Usage(split, "--time reads the times of --at");
    return false;
  }
  if (options.gapless && options.raw) {
    Usage(split, "--gapless needs the pieces' header frames: it cannot go with --raw");
    return false;
  }
  if (options.tags == "cue" && points.cue.empty()) {
    Usage(split, "--tags cue needs --cue");
    return false;
  }
  return true;
}

// The level and the length that make a pause, as quiet and split --quiet are given them.
bool ReadPauseRule(const CLI::App* command, const std::string& below, const std::string& length,
                   PauseRule& rule) {
  char* end = nullptr;
  const double decibels = std::strtod(below.c_str(), &end);
  // strtod reads "" as 0 and leaves end on the terminator, hence the separate test for empty text.
  // "-50dB" stops at the 'd' and is refused; "inf" and "nan" are read whole and fall to isfinite.
  if (below.empty() || *end != '\0' || !std::isfinite(decibels)) {
    Usage(command, "--below " + Quoted(below) + " is no level (decibels, such as -50)");
    return false;
  }
  // Catches a forgotten minus sign: "--below 50" is answered with "such as -50". Exactly 0 passes.
  if (decibels > 0) {
    Usage(command, "--below " + below + ": a level in dBFS is 0 or less, such as -" + below);
    return false;
  }
  if (length.empty() || !ReadTimeText(length, rule.minimumTicks)) {
    Usage(command, "--for " + Quoted(length) + " is no time (" + kTimeTextForm + ")");
    return false;
  }
  rule.belowDecibels = decibels;
  return true;
}

// "--begin=" gives its option an empty value; CLI11 would take the next argument for it.
std::vector<std::string> WithEmptyValuesSpelledOut(const std::vector<std::string>& args) {
  // "--begin=" becomes the two arguments "--begin" and "", so the option gets its empty value and
  // the next word stays an argument of its own. "--begin=5" passes unchanged.
  std::vector<std::string> spelled;
  for (const std::string& arg : args) {
    if (arg == "--begin=" || arg == "--end=") {
      spelled.push_back(arg.substr(0, arg.size() - 1));
      spelled.emplace_back();
    } else {
      spelled.push_back(arg);
    }
  }
  return spelled;
}

}  // namespace

// On true, options is ready for the job. On false the message has been printed and status is the
// exit status; status means nothing on true, where it holds kExitUsage as well. Options that are
// not given keep the values the caller passed in, so the defaults of Options apply.
bool ReadCommandLine(int argc, char** argv, Options& options, int& status) {
  CLI::App app{"Trimmox: MPEG audio files, scanned frame by frame and cut byte for byte."};
  app.name(kProgram);
  app.footer(kFooter);
  app.set_version_flag("--version", kVersionLine);
  // Exactly one command: the later code relies on Chosen being non-null after a parse that
  // succeeded.
  app.require_subcommand(1);

  CLI::App* info = app.add_subcommand("info", "Show the stream information of each FILE");
  info->add_flag("--json", options.json, "One JSON object per file, one per line");
  info->add_option("FILE", options.inputs, "MPEG audio files")->required();
  CLI::App* frames = app.add_subcommand("frames", "List every frame: index, offset, length, header");
  frames->add_flag("--reservoir", options.reservoir,
                   "Add the bytes each frame borrows from the frames before it");
  // split, levels and quiet bind this string too. They can share it because one run parses one
  // command; it moves to options.inputs after the parse.
  std::string single;  // the one input of frames and cut
  frames->add_option("FILE", single, "MPEG audio file")->required();
  CLI::App* cut = app.add_subcommand("cut", "Copy a range of frames of FILE into OUT");
  cut->add_option("FILE", single, "MPEG audio file")->required();
  cut->add_option("OUT", options.output, "Output file (replaced); - for standard output")->required();
  cut->add_option("--begin", options.begin,
                  "First frame, or start time with --time (empty: the start)");
  cut->add_option("--end", options.end, "One past the last frame, or the end time with --time")
      ->required();
  cut->add_flag("--time", options.byTime, "Read --begin and --end as times: seconds, m:s or h:m:s");
  cut->add_flag("--no-clobber", options.noClobber, "Leave an existing OUT alone: do not cut");
  cut->add_flag("--fresh-header", options.freshHeader,
                "Begin OUT with a new VBR header frame that states its own length (Layer III)");
  cut->add_flag("--gapless", options.gapless,
                "A fresh header, and the frames that prime the decoder: OUT decodes to exactly the "
                "source's samples of its span (Layer III)");

  CLI::App* split = app.add_subcommand("split", "Cut FILE into pieces that follow each other");
  split->add_option("FILE", single, "MPEG audio file")->required();
  CLI::Option* at = split->add_option("--at", options.points.at,
                                      "Frames (or times with --time) that start pieces, a,b,c");
  split->add_flag("--time", options.byTime, "Read --at as times: seconds, m:ss or h:mm:ss[.fff]");
  CLI::Option* parts = split->add_option("--parts", options.points.parts,
                                         "N pieces of equal playing time");
  CLI::Option* every = split->add_option("--every", options.points.every,
                                         "Pieces of this playing time, the last one shorter");
  CLI::Option* cue = split->add_option("--cue", options.points.cue, "A CUE sheet's tracks");
  CLI::Option* quietWay = split->add_flag("--quiet", options.points.quiet,
                                          "A piece for each passage between the pauses");
  // Kept as text so that ReadPauseRule can quote what the user typed. split and quiet share both
  // strings and so the same defaults.
  std::string below = "-50", pauseLength = "2";  // read into options.pauses once given
  const auto pauseOptions = [&](CLI::App* command) {
    command->add_option("--below", below, "The level a pause stays below, in dBFS (default -50)");
    command->add_option("--for", pauseLength,
                        "The least playing time of a pause: seconds, m:ss or h:mm:ss[.fff] "
                        "(default 2)");
  };
  pauseOptions(split);
  split->add_option("--split-at", options.splitAt,
                    "Where in each pause a piece starts: start, middle (default) or end")
      ->check(CLI::IsMember({"start", "middle", "end"}));
  split->add_option("--write-cue", options.writeCue,
                    "Write the plan as a CUE sheet, its points on the sheet's grid of 1/75 s");
  // Excludes each of the five ways from the other four, so two of them together fail in the parse.
  // The test for equality keeps an option from excluding itself.
  for (CLI::Option* way : {at, parts, every, cue, quietWay}) {
    for (CLI::Option* other : {at, parts, every, cue, quietWay}) {
      if (way != other) way->excludes(other);
    }
  }
  split->add_option("--name", options.name,
                    "The pieces' names: {stem} {n} {n:02} {title} {performer} (default "
                    "{stem}-{n:02}.mp3; with --cue {n:02} {performer} - {title}.mp3; .mp2 and "
                    ".mp1 for Layers II and I); an empty field goes with the text behind it");
  split->add_option("--folder", options.folder,
                    "Where the pieces go, made when missing (default: here)");
  split->add_flag("--overwrite", options.overwrite, "Replace pieces that exist already");
  split->add_flag("--raw", options.raw, "Plain byte runs, as cut writes them, with no new header");
  split->add_flag("--gapless", options.gapless,
                  "Pieces that decode to exactly the source's samples, one after the other "
                  "(Layer III)");
  split->add_option("--tags", options.tags, "none, copy (the source's tags), or cue (from --cue)")
      ->check(CLI::IsMember({"none", "copy", "cue"}));
  split->add_flag("--dry-run", options.dryRun,
                  "Print the plan and write no piece (the sheet of --write-cue all the same)");
  split->add_flag("--json", options.json, "The plan or the results as JSON Lines");

  CLI::App* levels = app.add_subcommand("levels", "The loudest level of each step of FILE, in dBFS");
  levels->add_option("FILE", single, "MPEG audio file")->required();
  levels->add_option("--step", options.step,
                     "Playing time of each step: seconds, m:ss or h:mm:ss[.fff] (default 1; 0 for "
                     "one frame a step)");
  levels->add_flag("--json", options.json,
                   "JSON Lines {\"startMs\", \"db\"}: db null when unknown, -144 for silence");

  CLI::App* quiet = app.add_subcommand("quiet", "List the pauses of FILE, read from its frames' levels");
  quiet->add_option("FILE", single, "MPEG audio file")->required();
  pauseOptions(quiet);
  quiet->add_flag("--json", options.json,
                  "JSON Lines {\"startMs\", \"endMs\", \"middleMs\", \"firstFrame\", \"lastFrame\"}");

  // Skips the program's name. The min covers an argc of 0, where argv + 1 would lie past argv +
  // argc.
  const std::vector<std::string> args =
      WithEmptyValuesSpelledOut(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  try {
    // CLI11 takes a vector from its back, so the first argument must stand last. The parse also
    // consumes the vector it is given, while args is still needed in order by Problem and
    // BadValue.
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
    app.parse(reversed);
  } catch (const CLI::Success& asked) {  // --help or --version
    // Success derives from ParseError, so its handler must come first, or --help would end as bad
    // usage. exit prints the help or the version and returns 0.
    status = app.exit(asked);
    return false;
  } catch (const CLI::ParseError& error) {
    status = Usage(Chosen(app), Problem(app, error, args));
    return false;
  }
  // Holds for each return of false below, whose checks print their message and drop the value that
  // Usage or Refuse returns.
  status = kExitUsage;
  // A parse can succeed with a bad value: "cut a.mp3 b.mp3 --end 5 --begin --time" stores "--time"
  // as the begin. Without this second look the job would get it as a range text.
  const std::string bad = BadValue(*Chosen(app), args);
  if (!bad.empty()) {
    Usage(Chosen(app), bad);
    return false;
  }
  // An App converts to true when the parse met it. Since exactly one command was required, split
  // is what remains when the other five are false.
  options.command = *info     ? Command::Info
                    : *frames ? Command::Frames
                    : *cut    ? Command::Cut
                    : *levels ? Command::Levels
                    : *quiet  ? Command::Quiet
                              : Command::Split;
  // info fills options.inputs itself, as it takes several files; the other commands hand over
  // their one file, so the loop below checks both kinds alike.
  if (!*info) options.inputs = {single};
  for (const std::string& path : options.inputs) {
    if (!Acceptable(path, "FILE", true)) return false;
  }
  if (options.command == Command::Quiet) return ReadPauseRule(quiet, below, pauseLength, options.pauses);
  if (options.command == Command::Split) {
    // The folder is checked even when --folder is not given, so its default in Options must not be
    // empty. An empty writeCue means no sheet here, as AcceptableSplit has refused one given
    // empty. Without --quiet, options.pauses stays as the caller passed it.
    return Acceptable(options.folder, "--folder", false) && AcceptableSplit(split, options) &&
           (options.writeCue.empty() || Acceptable(options.writeCue, "--write-cue", false)) &&
           (!options.points.quiet || ReadPauseRule(split, below, pauseLength, options.pauses));
  }
  if (options.command == Command::Levels) {
    uint64_t ticks = 0;
    // Only tests that the step can be read: the ticks are dropped and options.step goes on as
    // text. Its default in Options has to pass this test too.
    if (!options.step.empty() && ReadTimeText(options.step, ticks)) return true;
    Usage(levels, options.step.empty() ? std::string("--step: an empty time")
                                       : "--step " + Quoted(options.step) + " is no time (" +
                                             kTimeTextForm + ")");
    return false;
  }
  // info and frames need no more than the checks of their input paths.
  if (options.command != Command::Cut) return true;
  return Acceptable(options.output, "OUT", false) && AcceptableRange(options.begin, "--begin") &&
         AcceptableRange(options.end, "--end");
}
