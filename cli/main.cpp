// trimmox-cli: the jobs of Trimmox from a terminal. It runs the program's one dialog procedure on
// the console window, as a user runs the window, and adds what a command line owes its users.

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/bit_reservoir.h"
#include "analysis/frame_header.h"
#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "analysis/vbr_header.h"
#include "cli/argument_names.h"
#include "cli/command_line.h"
#include "cli/console_session.h"
#include "cli/exit_status.h"
#include "cli/interrupts.h"
#include "cli/levels.h"
#include "cli/quiet.h"
#include "cli/output.h"
#include "cli/split.h"
#include "cutting/piece_lead.h"
#include "cutting/split_job.h"
#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "platform/file.h"
#include "res/resource_ids.h"
#include "ui/app_record.h"
#include "ui/cut_notes.h"
#include "ui/diagnosis.h"
#include "ui/file_probes.h"
#include "ui/stream_info_text.h"

namespace {

const AppRecord& record = appRecord;

// The names of the channel modes by the header's coding (two bits).
constexpr std::array<const char*, 4> kChannelModeNames = {"Stereo", "Joint Stereo",
                                                          "Dual Channel", "Mono"};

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
  // The window has no row for the APEv2 tag; the command line names it all the same.
  PrintOut("\nAPEv2: %s\nVBR header: %s\n", record.streamInfo.hasApe == 1 ? "Yes" : "No",
           VbrHeaderText(record.vbrHeader).c_str());
}

// One JSON object on one line, so that several files give JSON Lines.
void PrintInfoJson(const std::string& path, const std::string& result, const Diagnosis& failure) {
  nlohmann::ordered_json out;
  out["result"] = result;
  out["path"] = path;
  if (result != kDone) {
    out["reason"] = failure.reason;
  } else {
    const StreamInfo& info = record.streamInfo;
    out["mpegVersion"] = static_cast<double>(info.mpegVersion);
    out["layerNumber"] = info.layerNumber;
    out["durationSeconds"] = info.durationSeconds;
    out["durationMs"] = PlayingMilliseconds(record.frameTable, 0, info.frameCount);
    out["frameCount"] = info.frameCount;
    out["averageBitrate"] = info.averageBitrate;
    out["sampleRate"] = info.sampleRate;
    out["badFrameCount"] = info.badFrameCount;
    out["channelMode"] = info.channelMode;
    out["channelModeName"] = kChannelModeNames[static_cast<size_t>(info.channelMode) & 3];
    out["hasId3v1"] = info.hasId3v1 == 1;
    out["hasId3v2"] = info.hasId3v2 == 1;
    out["hasApe"] = info.hasApe == 1;
    out["isWaveEmbedded"] = info.isWaveEmbedded == 1;
    out["isVbr"] = info.isVbr == 1;
    const VbrHeader& vbr = record.vbrHeader;
    if (vbr.kind == VbrHeader::None) {
      out["vbrHeader"] = nullptr;
    } else {
      out["vbrHeader"] = {{"kind", VbrTagText(vbr.kind)},
                          {"frame", 0},  // the only frame looked at
                          {"frames", vbr.hasFrames ? nlohmann::json(vbr.frames) : nlohmann::json()},
                          {"bytes", vbr.hasBytes ? nlohmann::json(vbr.bytes) : nlohmann::json()}};
    }
  }
  PrintOut("%s\n", out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
}

// Index, offset, length and header of every frame; with the reservoir, the bytes each borrows.
// Stops at the first write that fails: the rest could not be read by anyone.
void PrintFrames(const std::string& path, bool reservoir) {
  File file{};
  if (reservoir && !OpenFileForReading(file, path.c_str())) reservoir = false;
  BeginBreakableOutput();
  for (uint32_t i = 0; i < record.streamInfo.frameCount; ++i) {
    const FrameEntry& entry = record.frameTable[i];
    FrameHeader header{};
    DecodeFrameHeader(header, entry.rawHeader);
    ValidateFrameHeader(header);
    bool printed = PrintOut("%u %u %d %02x%02x%02x%02x", i, entry.offset, header.frameLength,
                            entry.rawHeader[0], entry.rawHeader[1], entry.rawHeader[2],
                            entry.rawHeader[3]);
    uint32_t borrowed = 0;
    if (reservoir) printed = printed && PrintOut(" %u", ReadMainDataBegin(file, entry, borrowed) ? borrowed : 0);
    if (!printed || !PrintOut("\n")) break;
  }
  EndBreakableOutput();
  CloseFile(file);
}

int Info(WindowHandle dialog, const Options& options) {
  int worst = kExitDone;
  const bool several = options.inputs.size() > 1;
  for (size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    const std::string loaded = LoadThroughDialog(dialog, path);
    ClearConsoleProgress(dialog);
    const Diagnosis failure =
        loaded == kDone ? Diagnosis{} : DiagnoseLoad(path, loaded, StopReason());
    int status = kExitDone;
    if (loaded != kDone) status = Fail(loaded, failure);
    if (options.json) {
      PrintInfoJson(path, loaded, failure);
    } else if (loaded == kDone) {
      if (several) PrintOut("%s%s:\n", i > 0 ? "\n" : "", path.c_str());
      PrintInfo(dialog);
    }
    worst = std::max(worst, status);
    if (InterruptSignal() != 0) break;  // the user asked the whole run to stop
  }
  return worst;
}

int Frames(WindowHandle dialog, const Options& options) {
  const std::string& path = options.inputs.front();
  const std::string loaded = LoadThroughDialog(dialog, path);
  ClearConsoleProgress(dialog);
  if (loaded != kDone) return Fail(loaded, DiagnoseLoad(path, loaded, StopReason()));
  PrintFrames(path, options.reservoir);
  if (InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
  return kExitDone;
}

// The reason the command line gives for an output that exists and is left as it is.
constexpr const char* kKeptOutput = "exists; --no-clobber leaves it as it is";

// The range as a piece: a fresh header frame, and for a gapless piece the frames before it that
// prime the decoder; without the source's own header frame. Layers I and II take their length
// from the frame headers, and no decoder honours a delay there: the cut goes on plain, and the
// user is told. A piece ends at the last frame that the file holds whole, and the user is told
// when that leaves one out. False, told, when the range holds the source's header frame alone or
// no whole frame, cannot be given gapless, or the input cannot be read again.
bool PlanCutPiece(const Options& options, const std::string& output, uint32_t begin, uint32_t end,
                  uint64_t from, uint64_t to, SplitRequest& request) {
  const std::string& input = options.inputs.front();
  const uint32_t count = record.streamInfo.frameCount;
  std::string note;
  const uint32_t whole = PieceFrameCount(record.frameTable, count, record.inputStamp, note);
  if (end > whole) {
    std::fprintf(stderr, "trimmox-cli: %s: %s\n", input.c_str(), note.c_str());
    end = whole;
    if (begin >= end) {
      std::fprintf(stderr, "trimmox-cli: %s: the range holds no whole frame\n", input.c_str());
      return false;
    }
  }
  request.form = options.gapless ? PieceForm::Gapless : PieceForm::Fresh;
  // Closed before the job runs: on Windows the job's own open of the input shares nothing.
  File file{};
  std::string error = kNotReadAgain;
  bool made = OpenFileForReading(file, input.c_str()) &&
              ReadPieceSource(file, record.streamInfo, record.vbrHeader, request.source);
  if (made && !request.source.isLayer3) {
    std::fprintf(stderr, "trimmox-cli: %s\n", NoHeaderForLayer(record.streamInfo.layerNumber, options.gapless).c_str());
    request.form = PieceForm::Raw;
  } else if (made) {
    begin = std::max(begin, request.source.firstAudio);
    if (begin >= end) error = "the range holds the source's header frame alone";
    made = begin < end;
  }
  request.pieces = {SplitPiece{begin, end, from, to, Priming{}, output, PieceTag{}, 0}};
  size_t failed = 0;
  made = made && PlanPieceLeads(file, record.frameTable, count, request, failed, error);
  if (!made && error == kNotReadAgain) {
    const std::string why = WhyNotReadAgain(input, file, record.inputStamp, record.frameTable, count, end);
    if (!why.empty()) error += ": " + why;
  }
  CloseFile(file);
  if (!made) std::fprintf(stderr, "trimmox-cli: %s: %s\n", input.c_str(), error.c_str());
  if (made && request.pieces.front().lead.snapped) {
    std::fprintf(stderr, "trimmox-cli: warning: %s: %s\n", output.c_str(), kSpanMoved);
  }
  return made;
}

// What a cut tells when it is done: its summary (the range it copied, for a piece also the frames
// that prime the decoder), and the warnings for a plain start.
void TellCut(const Options& options, uint32_t begin, uint32_t end, const std::string& summary) {
  std::fprintf(stderr, "%s\n", summary.c_str());
  File file{};
  if (!options.gapless && OpenFileForReading(file, options.inputs.front().c_str())) {
    for (const std::string& warning :
         CutWarnings(file, record.frameTable, record.streamInfo.frameCount, record.vbrHeader, begin,
                     end)) {
      std::fprintf(stderr, "trimmox-cli: warning: %s\n", warning.c_str());
    }
    CloseFile(file);
  }
}

void NoPieceLine(void*, uint32_t) {}

int Cut(WindowHandle dialog, const Options& options) {
  const std::string& input = options.inputs.front();
  const std::string output =
      options.output == kStandardStreamName ? kStandardOutputPath : options.output;
  const bool toStandardOutput = output == kStandardOutputPath;
  if (toStandardOutput && isatty(STDOUT_FILENO)) {
    // The frames' bytes would garble the terminal.
    std::fprintf(stderr, "trimmox-cli: standard output is a terminal: redirect it to a file or a "
                         "pipe\n");
    return kExitUsage;
  }
  // Told before the load, which may take long; the cut itself never replaces a file that comes
  // to that name meanwhile.
  if (options.noClobber && !toStandardOutput && FileExists(output)) {
    std::fprintf(stderr, "trimmox-cli: %s: %s\n", output.c_str(), kKeptOutput);
    return kExitFailed;
  }
  const std::string loaded = LoadThroughDialog(dialog, input);
  ClearConsoleProgress(dialog);
  if (loaded != kDone) return Fail(loaded, DiagnoseLoad(input, loaded, StopReason()));

  CutCase cut{input,
              output,
              "",
              options.noClobber ? kKeptOutput : nullptr,
              record.inputStamp,
              "",
              record.frameTable,
              record.streamInfo.frameCount,
              0};
  const bool piece = options.freshHeader || options.gapless;
  uint32_t begin = 0, end = 0;
  std::string result;
  std::string summary;
  if (!piece) {
    appRecord.cutOptions.keepExisting = options.noClobber;
    appRecord.cutOptions.timeFractions = true;
    result = CutThroughDialog(dialog, output, options.begin, options.end, options.byTime);
    begin = record.cutBlock.begin;
    end = record.cutBlock.end;
    if (result == kInvalidRange) {
      ReadCutRange(options.begin, options.end, options.byTime, true, record.streamInfo,
                   record.frameTable, FirstAudioFrame(record.vbrHeader), begin, end,
                   cut.rangeReason);
    }
  } else {
    // A piece's header frame, written first, states the whole range: a stopped piece that holds
    // less is not what was asked for, and goes (as a split's does). Its times are on the decoded
    // timeline; a gapless one gives the samples nearest to them.
    const uint64_t origin = options.byTime ? TimelineOrigin(record.frameTable, record.vbrHeader) : 0;
    if (!ReadCutRange(options.begin, options.end, options.byTime, true, record.streamInfo,
                      record.frameTable, FirstAudioFrame(record.vbrHeader), begin, end,
                      cut.rangeReason, origin)) {
      return Fail(kInvalidRange, DiagnoseCut(cut, kInvalidRange));
    }
    uint64_t from = 0, to = 0;  // the frames' own span
    uint64_t beginTicks = 0, endTicks = 0;
    if (options.byTime && ReadTimeText(options.begin, beginTicks) &&
        ReadTimeText(options.end, endTicks)) {
      from = NearestSample(record.frameTable, record.vbrHeader, beginTicks + origin);
      to = NearestSample(record.frameTable, record.vbrHeader, endTicks + origin);
    }
    SplitRequest request{};
    request.keepExisting = options.noClobber;
    if (!PlanCutPiece(options, output, begin, end, from, to, request)) return kExitFailed;
    result = SplitThroughDialog(dialog, std::move(request), NoPieceLine, nullptr);
    const SplitJobBlock& split = record.splitBlock;
    const SplitPiece& made = split.request.pieces.front();
    begin = made.begin;
    end = made.end;
    if (!split.leadError.empty()) {
      std::fprintf(stderr, "trimmox-cli: %s: %s\n", input.c_str(),
                   LeadFailureText(input, split.leadError, split.readErrorCode, record.inputStamp,
                                   record.frameTable, record.streamInfo.frameCount, end).c_str());
      return kExitFailed;
    }
    summary = PieceSummary(record.frameTable, record.vbrHeader, begin, end,
                           GapsOf(split.request.form), made.lead.from, made.lead.to) +
              LeadText(made.headerLength, made.lead, begin);
  }
  ClearConsoleProgress(dialog);
  if (result == kCantWriteFile && toStandardOutput && StandardOutputReaderGone()) {
    return StatusOf(kCanceled);  // quietly, as a listing ends when its reader goes away
  }
  if (result != kDone) {
    cut.stopReason = StopReason();
    cut.end = end;
    return Fail(result, DiagnoseCut(cut, result));
  }
  if (!piece) {
    // A plain cut's times count from the first audio frame, as its range is read.
    ElapsedTime elapsed(record.frameTable, FirstAudioFrame(record.vbrHeader));
    summary = CutSummary(record.frameTable, begin, end, Gaps::Kept, elapsed.Before(begin),
                         elapsed.Before(end));
  }
  TellCut(options, begin, end, summary);
  return kExitDone;
}

int Run(int argc, char** argv) {
  Options options;
  int status = kExitDone;
  if (!ArgumentsFitCodePage()) return kExitUsage;
  if (!ReadCommandLine(argc, argv, options, status)) return status;
  WindowHandle dialog = OpenConsoleSession();
  if (dialog == nullptr) {
    std::fprintf(stderr, "trimmox-cli: %s\n", ConsoleSessionFailure(errno).c_str());
    return kExitFailed;
  }
  if (isatty(STDERR_FILENO)) ShowConsoleProgress(dialog, IDC_PROGRESS, IDC_PERCENT);
  WatchInterrupts(dialog);
  switch (options.command) {
    case Command::Info: status = Info(dialog, options); break;
    case Command::Frames: status = Frames(dialog, options); break;
    case Command::Cut: status = Cut(dialog, options); break;
    case Command::Split: status = Split(dialog, options); break;
    case Command::Levels: status = Levels(dialog, options); break;
    case Command::Quiet: status = Quiet(dialog, options); break;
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
