#include "cli/split.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <utility>

#include "analysis/frame_level.h"
#include "analysis/pauses.h"
#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "cli/console_session.h"
#include "cli/exit_status.h"
#include "cli/interrupts.h"
#include "cli/output.h"
#include "cli/piece_folder.h"
#include "cutting/cue_sheet.h"
#include "cutting/frame_copy.h"
#include "cutting/id3v2_tag.h"
#include "cutting/piece_lead.h"
#include "cutting/piece_names.h"
#include "cutting/split_job.h"
#include "cutting/split_plan.h"
#include "jobs/result_texts.h"
#include "platform/output_file.h"
#include "platform/console/console_window.h"
#include "ui/app_record.h"
#include "ui/cut_notes.h"
#include "ui/diagnosis.h"
#include "ui/file_probes.h"
#include "ui/split_pieces.h"

namespace {

// A read-only view of the shared record. Its frame table and stream info are used here once
// LoadThroughDialog has returned kDone; the cut options are written through appRecord itself.
const AppRecord& record = appRecord;

// Why a piece's name is refused when a file has it; split replaces such files only when told.
constexpr const char* kPieceExists = "exists; --overwrite replaces it";

// The length of --every's pieces: one time.
bool ReadLength(const std::string& text, uint64_t& ticks, std::string& error) {
  if (text.find(',') != std::string::npos) {
    error = "--every: one time, not a list: '" + text + "'";
    return false;
  }
  if (!ReadTimeText(text, ticks)) {
    error = std::string("--every: not a time (") + kTimeTextForm + "): '" + text + "'";
    return false;
  }
  return true;
}

// What a plan is made of besides its pieces: a CUE sheet read, and the starts of one to write.
struct PlanSources {
  CueSheet sheet;               // --cue's
  std::vector<uint64_t> grid;   // with --write-cue: each piece's start on the sheet's grid
  bool byFrames = false;        // the pieces start at frames, not at times
};

// The pieces' frames, and their tracks' titles with a CUE sheet. False with error empty when an
// interrupt came.
bool PlanPieces(const Options& options, uint32_t first, std::vector<Piece>& pieces,
                PlanSources& sources, std::string& error) {
  CueSheet& sheet = sources.sheet;
  const FrameEntry* table = record.frameTable;
  std::string note;
  const uint32_t end = PieceFrameCount(table, record.streamInfo.frameCount, record.inputStamp, note);
  if (!note.empty()) std::fprintf(stderr, "trimmox-cli: %s: %s\n", options.inputs.front().c_str(), note.c_str());
  const SplitPoints& points = options.points;
  // Times are on the decoded timeline, which starts where the decoders' output does.
  const uint64_t origin = TimelineOrigin(table, record.vbrHeader);
  std::vector<PlannedPiece> planned;
  bool made = false;
  if (!points.at.empty() && !options.byTime) {
    std::vector<uint32_t> frames;
    made = ReadFrameNumbers(points.at, first, end, frames, error);
    if (!made) error = "--at: " + error;
    made = made && PlanPiecesAtFrames(frames, first, end, planned, error);
  } else if (!points.at.empty()) {
    std::vector<uint64_t> ticks;
    std::vector<std::string> names;  // the starts as typed
    made = ReadTimeList(points.at, first, end, ticks, names, error);
    if (!made) error = "--at: " + error;
    made = made && PlanPiecesAtTimes(table, first, end, ticks, names, planned, error, origin);
  } else if (points.parts != 0) {
    made = PlanParts(table, first, end, points.parts, planned, error);
  } else if (points.quiet) {
    const PausePoint point = options.splitAt == "start" ? PausePoint::Start
                             : options.splitAt == "end" ? PausePoint::End
                                                        : PausePoint::Middle;
    const std::vector<Pause> pauses =
        FindPauses(table, FrameLevels(table, record.streamInfo.frameCount), first, end, origin,
                   options.pauses);
    made = PlanAtPauses(table, first, end, pauses, point, planned, error, origin);
    if (made && planned.size() == 1) {
      std::fprintf(stderr, "trimmox-cli: %s: no pause between the stream's start and end: one piece\n",
                   options.inputs.front().c_str());
    }
  } else if (!points.every.empty()) {
    uint64_t length = 0;
    made = ReadLength(points.every, length, error);
    if (made && !PlanEvery(table, first, end, length, planned, error, origin)) {
      error = "--every " + points.every + ": " + error;
      made = false;
    }
  } else {
    std::vector<uint64_t> starts;  // the first track starts with the stream
    std::vector<std::string> names;
    made = ReadCueSheetFile(points.cue, sheet, error);
    for (size_t i = 1; made && i < sheet.tracks.size(); ++i) {
      starts.push_back(sheet.tracks[i].startTicks);
      names.push_back(CueStartName(sheet.tracks[i]));
    }
    if (made && !PlanPiecesAtTimes(table, first, end, starts, names, planned, error, origin)) {
      error = points.cue + ": " + error;
      made = false;
    }
  }
  sources.byFrames = (!points.at.empty() && !options.byTime) || points.parts != 0;
  if (made && !options.writeCue.empty()) {
    // The sheet names its points to a 75th of a second: the pieces are those it reads back to.
    made = PlanOnCueGrid(table, first, end, origin, sources.byFrames, planned, sources.grid, error);
    if (!made) error = "--write-cue " + options.writeCue + ": " + error;
    sources.byFrames = false;
  }
  if (!made) return false;
  return ListPieces(planned, sheet, pieces, [] { return InterruptSignal() == 0; });
}

// Every piece's name and path, each its own, as the system compares names; a name taken already
// refuses the split, unless it is to be replaced. False with error empty when an interrupt came.
bool NamePieces(const Options& options, std::vector<Piece>& pieces, std::string& error) {
  const PieceNaming naming{
      !options.name.empty()
          ? options.name
          : DefaultPieceName(!options.points.cue.empty(), record.streamInfo.layerNumber),
      StemOf(options.inputs.front()), options.folder, options.overwrite ? nullptr : kPieceExists,
      "give --name a field that tells them apart"};
  return ::NamePieces(naming, pieces, error, [] { return InterruptSignal() == 0; });
}

// Its times are its span's on the decoded timeline, the one that its times are read on.
nlohmann::ordered_json PieceJson(const Piece& piece) {
  const FrameEntry* table = record.frameTable;
  const uint64_t start = table[piece.begin].offset;
  const uint64_t from = TimelineTicks(table, record.vbrHeader, piece.from);
  return {{"piece", piece.number},
          {"path", piece.path},
          {"firstFrame", piece.begin},
          {"lastFrame", piece.end - 1},
          {"byteBegin", start},
          {"byteEnd", start + CopiedLength(table, piece.begin, piece.end, Gaps::Kept)},
          {"startMs", Milliseconds(from)},
          {"lengthMs", Milliseconds(TimelineTicks(table, record.vbrHeader, piece.to) - from)},
          {"startSample", TimelineSample(record.vbrHeader, piece.from)},
          {"endSample", TimelineSample(record.vbrHeader, piece.to)}};
}

// Ends early, as any listing does, when an interrupt comes or the output's reader goes away: the
// interrupt breaks the output off, also a write that waits for a reader. (Were the loop to end
// at the interrupt itself, it could end before the output is broken off, and the flush at the
// program's end would wait for the reader.)
void PrintPlan(const std::vector<Piece>& pieces, bool json) {
  BeginBreakableOutput();
  for (const Piece& piece : pieces) {
    const nlohmann::ordered_json plan = PieceJson(piece);
    const bool printed =
        json ? PrintOut("%s\n", plan.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str())
             : PrintOut("%u: frames %u-%u, bytes %llu-%llu, starts %llu ms, lasts %llu ms: %s\n",
                        piece.number, piece.begin, piece.end - 1,
                        static_cast<unsigned long long>(plan["byteBegin"]),
                        static_cast<unsigned long long>(plan["byteEnd"]),
                        static_cast<unsigned long long>(plan["startMs"]),
                        static_cast<unsigned long long>(plan["lengthMs"]), piece.path.c_str());
    if (!printed) break;  // nobody can read the rest
  }
  EndBreakableOutput();
}

// The request for the pieces: their frames, names and tags, each lead planned. False with error
// when a piece cannot be given gapless; asked before anything is written.
bool RequestPieces(File& input, const Options& options, const PlanSources& sources,
                   std::vector<Piece>& pieces, SplitRequest& request, std::string& error) {
  request.form = options.raw || !request.source.isLayer3 ? PieceForm::Raw
                 : options.gapless                      ? PieceForm::Gapless
                                                        : PieceForm::Fresh;
  request.tags = options.tags == "copy" ? PieceTags::Copy
                 : options.tags == "cue" ? PieceTags::Cue
                                         : PieceTags::None;
  request.keepExisting = !options.overwrite;
  request.replaceLinks = true;  // a link at a piece's name never leads outside the folder
  std::vector<size_t> moved;
  if (!::RequestPieces(input, record, sources.sheet, sources.byFrames, pieces, request, moved, error,
                     [] { return InterruptSignal() == 0; })) {
    return false;
  }
  for (size_t i : moved) {
    std::fprintf(stderr, "trimmox-cli: warning: piece %u (%s): %s\n", pieces[i].number,
                 pieces[i].path.c_str(), kSpanMoved);
  }
  return true;
}

// What the pieces' lines need as the job goes: the pieces as planned.
struct PieceLines {
  WindowHandle dialog;
  const Options& options;
  const std::vector<Piece>& pieces;
};

std::string Which(const PieceLines& lines, size_t index) {
  return "piece " + std::to_string(lines.pieces[index].number) + " of " +
         std::to_string(lines.pieces.size());
}

// Piece index is published: its line, or its JSON object.
void TellPiece(PieceLines& lines, size_t index) {
  const Piece& piece = lines.pieces[index];
  const SplitPiece& made = record.splitBlock.request.pieces[index];
  if (lines.options.json) {
    nlohmann::ordered_json done = PieceJson(piece);
    done["result"] = kDone;
    PrintOut("%s\n", done.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
  } else {
    std::fprintf(stderr, "%s: %s: %s%s\n", Which(lines, index).c_str(), piece.path.c_str(),
                 PieceSummary(record.frameTable, record.vbrHeader, piece.begin, piece.end,
                              GapsOf(record.splitBlock.request.form), piece.from, piece.to)
                     .c_str(),
                 LeadText(made.headerLength, made.lead, piece.begin).c_str());
  }
}

// As piece n begins, the one before it is done; the progress line names the piece being cut.
void PieceBegins(void* context, uint32_t n) {
  PieceLines& lines = *static_cast<PieceLines*>(context);
  ClearConsoleProgress(lines.dialog);
  if (n > 0) TellPiece(lines, n - 1);
  if (n < lines.pieces.size()) {
    SetConsoleProgressLabel(lines.dialog, Which(lines, n) + ": " + lines.pieces[n].path);
  }
}

// Cuts the pieces in order, each published whole; a stop keeps the pieces done and leaves the
// one it stopped nothing.
int WritePieces(WindowHandle dialog, const Options& options, const std::vector<Piece>& pieces,
                SplitRequest request) {
  PieceLines lines{dialog, options, pieces};
  const std::string result = SplitThroughDialog(dialog, std::move(request), PieceBegins, &lines);
  ClearConsoleProgress(dialog);
  const SplitJobBlock& split = record.splitBlock;
  if (result == kDone) {
    if (!pieces.empty()) TellPiece(lines, pieces.size() - 1);
    if (InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
    return kExitDone;
  }
  const size_t index = std::min<size_t>(split.piece, pieces.size() - 1);
  Diagnosis diagnosis = DiagnosePieceFailure(record, pieces, result,
                                             options.overwrite ? nullptr : kPieceExists, StopReason());
  if (!split.leadError.empty()) {
    std::fprintf(stderr, "trimmox-cli: %s: %s\n", diagnosis.path.c_str(), diagnosis.reason.c_str());
    return kExitFailed;
  }
  diagnosis.path = Which(lines, index) + ", " + diagnosis.path;
  return Fail(result, diagnosis);
}

// The plan as a CUE sheet at options.writeCue, published whole; an existing file is replaced only
// with --overwrite, and never when it is the input.
bool WriteSheet(const Options& options, const std::vector<uint64_t>& starts, std::string& error) {
  const std::string& path = options.writeCue;
  const std::string text = CueSheetText(FileNameOf(options.inputs.front()), starts);
  if (text.size() > UINT32_MAX) {  // some 70 million tracks
    error = path + ": too many tracks for one CUE sheet";
    return false;
  }
  OutputFile out{};
  FileIdentity target{};
  bool exists = false;
  if (!OpenOutputFile(out, path.c_str())) {
    const std::string why = WhyNotWritable(options.inputs.front(), path);
    error = path + ": cannot be written" + (why.empty() ? "" : " (" + why + ")");
    return false;
  }
  if (GetOutputTargetIdentity(out, target, exists) && exists &&
      target.device == record.inputStamp.identity.device &&
      target.inode == record.inputStamp.identity.inode) {
    DiscardOutputFile(out);
    error = path + ": the input itself; the CUE sheet needs a name of its own";
    return false;
  }
  const bool written =
      WriteFileBytes(out.file, text.data(), static_cast<uint32_t>(text.size())) == text.size();
  if (!written) {
    DiscardOutputFile(out);
    error = path + ": cannot be written";
    return false;
  }
  const Publication published = PublishOutputFile(out, options.overwrite);
  if (published == Publication::Published) return true;
  error = path + (published == Publication::NameTaken ? std::string(": ") + kPieceExists
                                                      : ": cannot be written");
  return false;
}

// What a split stopped before its pieces tells: the stop's reason, and the status of the signal.
int Stopped(const std::string& input) { return Fail(kCanceled, {input, StopReason()}); }

}  // namespace

int Split(WindowHandle dialog, const Options& options) {
  const std::string& input = options.inputs.front();
  std::string error;
  bool folderMissing = false;
  // Told before the load, which may take long; the folder is made once the plan stands.
  if (!ReadyPieceFolder(options.folder, false, folderMissing, error)) {
    std::fprintf(stderr, "trimmox-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!options.writeCue.empty() && !options.overwrite && FileExists(options.writeCue)) {
    std::fprintf(stderr, "trimmox-cli: %s: %s\n", options.writeCue.c_str(), kPieceExists);
    return kExitFailed;
  }
  appRecord.levelsWanted = options.points.quiet;
  const std::string loaded = LoadThroughDialog(dialog, input);
  ClearConsoleProgress(dialog);
  if (loaded != kDone) return Fail(loaded, DiagnoseLoad(input, loaded, StopReason()));
  SplitRequest request{};
  PieceSource& source = request.source;
  // Closed before the pieces are cut: on Windows the job's own open of the input shares nothing.
  File file{};
  if (!OpenFileForReading(file, input.c_str()) ||
      !ReadPieceSource(file, record.streamInfo, record.vbrHeader, source)) {
    CloseFile(file);
    std::fprintf(stderr, "trimmox-cli: %s: cannot be read again\n", input.c_str());
    return kExitFailed;
  }
  if (source.firstAudio >= record.streamInfo.frameCount) {
    CloseFile(file);
    std::fprintf(stderr, "trimmox-cli: %s: no audio frame behind its header frame\n", input.c_str());
    return kExitFailed;
  }
  std::vector<Piece> pieces;
  PlanSources sources;
  // An interrupt is answered between the steps and inside those that go piece by piece.
  const auto going = [] { return InterruptSignal() == 0; };
  const bool planned = PlanPieces(options, source.firstAudio, pieces, sources, error) && going() &&
                       NamePieces(options, pieces, error) && going() &&
                       RequestPieces(file, options, sources, pieces, request, error);
  CloseFile(file);
  if (!going()) return Stopped(input);
  if (!planned) {
    std::fprintf(stderr, "trimmox-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  if (!options.raw && !source.isLayer3) {
    std::fprintf(stderr, "trimmox-cli: %s\n",
                 NoHeaderForLayer(record.streamInfo.layerNumber, options.gapless).c_str());
  }
  for (const Piece& piece : pieces) {
    if (piece.path != options.writeCue) continue;
    std::fprintf(stderr, "trimmox-cli: %s: the name of piece %u too; the CUE sheet needs a name of its own\n",
                 options.writeCue.c_str(), piece.number);
    return kExitFailed;
  }
  if (!options.writeCue.empty() && !WriteSheet(options, sources.grid, error)) {
    std::fprintf(stderr, "trimmox-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  if (options.dryRun) {
    if (folderMissing) {
      std::fprintf(stderr, "trimmox-cli: %s: no such folder yet; the split makes it\n",
                   options.folder.c_str());
    }
    PrintPlan(pieces, options.json);
    return going() ? kExitDone : Stopped(input);
  }
  if (folderMissing && !ReadyPieceFolder(options.folder, true, folderMissing, error)) {
    std::fprintf(stderr, "trimmox-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  return WritePieces(dialog, options, pieces, std::move(request));
}
