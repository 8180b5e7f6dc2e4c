// trimmox-cli: the jobs of Trimmox from a terminal, over the same state record, job starts,
// completion messages and texts as the window.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/frame_header.h"
#include "cli/console_session.h"
#include "cli/interrupts.h"
#include "cli/output.h"
#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/stream_info_text.h"

namespace {

constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// Plus the number of the signal that ended the run, as a shell reports it.
constexpr int kExitSignalled = 128;

const AppRecord& record = appRecord;

// The value statics as the window shows them, each with its label; the two durations share a line.
void PrintInfo(WindowHandle dialog) {
  const char* previousLabel = nullptr;
  for (const StreamInfoRow& row : kStreamInfoRows) {
    char text[kPathSize];
    ReadEditLine(GetDialogItem(dialog, row.controlId), text, sizeof text);
    const bool continues = previousLabel != nullptr && std::strcmp(row.label, previousLabel) == 0;
    if (continues) {
      PrintOut("  %s", text);
    } else {
      PrintOut("%s%s: %s", previousLabel != nullptr ? "\n" : "", row.label, text);
    }
    previousLabel = row.label;
  }
  PrintOut("\n");
}

void PrintInfoJson(const std::string& result) {
  nlohmann::ordered_json out;
  out["result"] = result;
  if (result == kDone) {
    const StreamInfo& info = record.streamInfo;
    out["mpegVersion"] = static_cast<double>(info.mpegVersion);
    out["layerNumber"] = info.layerNumber;
    out["durationSeconds"] = info.durationSeconds;
    out["frameCount"] = info.frameCount;
    out["averageBitrate"] = info.averageBitrate;
    out["sampleRate"] = info.sampleRate;
    out["badFrameCount"] = info.badFrameCount;
    out["channelMode"] = info.channelMode;
    out["hasId3v1"] = info.hasId3v1 == 1;
    out["hasId3v2"] = info.hasId3v2 == 1;
    out["isWaveEmbedded"] = info.isWaveEmbedded == 1;
    out["isVbr"] = info.isVbr == 1;
  }
  PrintOut("%s\n", out.dump(2).c_str());
}

// Stops at the first write that fails: the rest could not be read by anyone.
void PrintFrames() {
  BeginBreakableOutput();
  for (uint32_t i = 0; i < record.streamInfo.frameCount; ++i) {
    const FrameEntry& entry = record.frameTable[i];
    FrameHeader header{};
    DecodeFrameHeader(header, entry.rawHeader);
    ValidateFrameHeader(header);
    if (!PrintOut("%u %u %d %02x%02x%02x%02x\n", i, entry.offset, header.frameLength,
                  entry.rawHeader[0], entry.rawHeader[1], entry.rawHeader[2], entry.rawHeader[3])) {
      break;
    }
  }
  EndBreakableOutput();
}

// The record holds paths of at most 255 bytes; a longer one is refused, never cut short.
bool FitsRecord(const std::string& path) {
  if (path.size() < kPathSize) return true;
  std::fprintf(stderr, "trimmox-cli: path longer than %u bytes: %s\n", kPathSize - 1, path.c_str());
  return false;
}

int Failed(const std::string& result) {
  std::fprintf(stderr, "%s\n", result.c_str());
  return kExitFailed;
}

int Run(int argc, char** argv) {
  CLI::App app{"Trimmox: MPEG audio files, scanned frame by frame and cut byte for byte."};
  app.name("trimmox-cli");
  app.require_subcommand(1);
  app.failure_message(CLI::FailureMessage::help);  // bad usage shows the error and the usage

  std::string input, output, begin, end;
  bool json = false, byTime = false;
  CLI::App* info = app.add_subcommand("info", "Show the stream information of FILE");
  info->add_flag("--json", json, "Print one JSON object");
  info->add_option("FILE", input, "MPEG audio file")->required();
  CLI::App* frames = app.add_subcommand("frames", "List every frame: index, offset, length, header");
  frames->add_option("FILE", input, "MPEG audio file")->required();
  CLI::App* cut = app.add_subcommand("cut", "Copy a range of frames of FILE into OUT");
  cut->add_option("FILE", input, "MPEG audio file")->required();
  cut->add_option("OUT", output, "Output file (replaced)")->required();
  cut->add_option("--begin", begin, "First frame, or start time with --time (empty: the start)");
  cut->add_option("--end", end, "One past the last frame, or the end time with --time")->required();
  cut->add_flag("--time", byTime, "Read --begin and --end as times: seconds, m:s or h:m:s");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::ParseError& error) {
    app.exit(error);
    return kExitUsage;
  }
  if (!FitsRecord(input) || !FitsRecord(output)) return kExitUsage;

  WindowHandle dialog = OpenConsoleSession();
  if (dialog == nullptr) {
    std::fprintf(stderr, "trimmox-cli: %s\n", ConsoleSessionFailure(errno).c_str());
    return kExitFailed;
  }
  if (isatty(STDERR_FILENO)) ShowConsoleProgress(dialog, IDC_PROGRESS, IDC_PERCENT);
  WatchInterrupts(dialog);

  int status = kExitDone;
  const std::string loaded = LoadThroughDialog(dialog, input);
  ClearConsoleProgress(dialog);
  if (*info && json) {
    PrintInfoJson(loaded);
    if (loaded != kDone) status = Failed(loaded);
  } else if (loaded != kDone) {
    status = Failed(loaded);
  } else if (*info) {
    PrintInfo(dialog);
  } else if (*frames) {
    PrintFrames();
    if (InterruptSignal() != 0) status = kExitSignalled + InterruptSignal();
  } else {
    const std::string result = CutThroughDialog(dialog, output, begin, end, byTime);
    ClearConsoleProgress(dialog);
    if (result != kDone) status = Failed(result);
  }
  CloseConsoleSession(dialog);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  HoldInterrupts();
  PrepareStandardStreams();
  const int status = Run(argc, argv);
  // A result that could not be written is no success.
  return FinishOutput() || status != kExitDone ? status : kExitFailed;
}
