#include "cli/split.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

#include "cli/console_session.h"
#include "cli/cut_notes.h"
#include "cli/exit_status.h"
#include "cli/interrupts.h"
#include "cli/output.h"
#include "cli/piece_folder.h"
#include "cli/piece_parts.h"
#include "cutting/cue_sheet.h"
#include "cutting/id3v2_tag.h"
#include "cutting/piece_names.h"
#include "cutting/playing_time.h"
#include "cutting/split_plan.h"
#include "jobs/result_texts.h"
#include "platform/console/console_window.h"
#include "ui/app_record.h"
#include "ui/diagnosis.h"
#include "ui/file_probes.h"

namespace {

const AppRecord& record = appRecord;

// Why a piece's name is refused when a file has it; split replaces such files only when told.
constexpr const char* kPieceExists = "exists; --overwrite replaces it";

// A CUE sheet is text of a few kilobytes; anything larger than this is no sheet.
constexpr uint32_t kLargestSheet = 1 << 20;

struct Piece {
  uint32_t number;
  uint32_t begin, end;  // frames of the table
  std::string title, performer;
  std::string name, path;
};

// The length of --every's pieces: one time.
bool ReadLength(const std::string& text, uint64_t& ticks, std::string& error) {
  if (text.find(',') != std::string::npos) {
    error = "--every: one time, not a list: '" + text + "'";
    return false;
  }
  if (!ParseSplitTime(text, ticks)) {
    error = "--every: not a time (seconds, m:ss or h:mm:ss, with a fraction if wanted): '" + text + "'";
    return false;
  }
  return true;
}

// Only a regular file is read: its open never waits (a FIFO with no writer, a terminal), and a
// directory or a device is refused at once, with the system's reason.
bool ReadSheet(const std::string& path, CueSheet& sheet, std::string& error) {
  File in{};
  if (!OpenFileForReading(in, path.c_str())) {
    const std::string why = WhyNotReadable(path);
    error = path + ": cannot be read" + (why.empty() ? "" : " (" + why + ")");
    return false;
  }
  // One byte more than a sheet may have tells one that is too large, also one that grows.
  std::string text(kLargestSheet + 1, '\0');
  const uint32_t got = ReadFileBytes(in, text.data(), kLargestSheet + 1);
  const bool failed = in.readError;
  CloseFile(in);
  if (failed) {
    error = path + ": cannot be read";
    return false;
  }
  if (got > kLargestSheet) {
    error = path + ": too large for a CUE sheet (more than 1 MiB)";
    return false;
  }
  text.resize(got);
  if (!ReadCueSheet(text, sheet, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// The pieces' frames, and their tracks' titles with a CUE sheet. False with error empty when an
// interrupt came.
bool PlanPieces(const Options& options, uint32_t first, std::vector<Piece>& pieces,
                CueSheet& sheet, std::string& error) {
  const FrameEntry* table = record.frameTable;
  std::string note;
  const uint32_t end = PieceFrameCount(table, record.streamInfo.frameCount, record.inputStamp, note);
  if (!note.empty()) std::fprintf(stderr, "trimmox-cli: %s: %s\n", options.inputs.front().c_str(), note.c_str());
  const SplitPoints& points = options.points;
  std::vector<PlannedPiece> planned;
  bool made = false;
  if (!points.at.empty() && !options.byTime) {
    std::vector<uint32_t> frames;
    made = ReadFrameList(points.at, first, end, frames, error);
    if (!made) error = "--at: " + error;
    made = made && PlanPiecesAtFrames(frames, first, end, planned, error);
  } else if (!points.at.empty()) {
    std::vector<uint64_t> ticks;
    std::vector<std::string> names;  // the starts as typed
    made = ReadTimeList(points.at, first, end, ticks, names, error);
    if (!made) error = "--at: " + error;
    made = made && PlanPiecesAtTimes(table, first, end, ticks, names, planned, error);
  } else if (points.parts != 0) {
    made = PlanParts(table, first, end, points.parts, planned, error);
  } else if (!points.every.empty()) {
    uint64_t length = 0;
    made = ReadLength(points.every, length, error);
    if (made && !PlanEvery(table, first, end, length, planned, error)) {
      error = "--every " + points.every + ": " + error;
      made = false;
    }
  } else {
    std::vector<uint64_t> starts;  // the first track starts with the stream
    std::vector<std::string> names;
    made = ReadSheet(points.cue, sheet, error);
    for (size_t i = 1; made && i < sheet.tracks.size(); ++i) {
      starts.push_back(sheet.tracks[i].startTicks);
      names.push_back(CueStartName(sheet.tracks[i]));
    }
    if (made && !PlanPiecesAtTimes(table, first, end, starts, names, planned, error)) {
      error = points.cue + ": " + error;
      made = false;
    }
  }
  if (!made) return false;
  pieces.reserve(planned.size());
  for (size_t i = 0; i < planned.size(); ++i) {
    if (InterruptSignal() != 0) return false;
    Piece piece{static_cast<uint32_t>(i + 1), planned[i].begin, planned[i].end, "", "", "", ""};
    if (i < sheet.tracks.size()) {
      piece.number = sheet.tracks[i].number;
      piece.title = sheet.tracks[i].title;
      piece.performer = sheet.tracks[i].performer;
    }
    pieces.push_back(piece);
  }
  return true;
}

// Every piece's name and path, each its own, as the system compares names; a name taken already
// refuses the split, unless it is to be replaced. False with error empty when an interrupt came.
bool NamePieces(const Options& options, std::vector<Piece>& pieces, std::string& error) {
  const std::string pattern =
      !options.name.empty() ? options.name
      : options.points.cue.empty() ? "{stem}-{n:02}.mp3"
                                   : "{n:02} {performer} - {title}.mp3";
  const std::string stem = StemOf(options.inputs.front());
  std::map<std::u32string, const Piece*> taken;
  for (Piece& piece : pieces) {
    if (InterruptSignal() != 0) return false;
    if (!ExpandPieceName(pattern, {stem, piece.number, piece.title, piece.performer}, piece.name,
                         error)) {
      return false;
    }
    piece.path = PiecePath(options.folder, piece.name);
    const std::string which = "piece " + std::to_string(piece.number) + " (" + piece.path + ")";
    if (piece.path.size() >= kPathSize) {
      error = which + ": a path longer than " + std::to_string(kPathSize - 1) + " bytes";
      return false;
    }
    const auto [other, added] = taken.emplace(NameKey(piece.name, kSystemNameComparison), &piece);
    if (!added) {
      const Piece& first = *other->second;
      error = which + ": " +
              (first.name == piece.name
                   ? std::string("another piece has that name too")
                   : "this system takes it for the name of piece " + std::to_string(first.number) +
                         ", " + first.name + ", as it tells no letter case apart") +
              "; give --name a field that tells them apart";
      return false;
    }
    if (!options.overwrite && FileExists(piece.path)) {
      error = which + ": " + kPieceExists;
      return false;
    }
  }
  return true;
}

// startMs: where the piece starts after the first audio frame.
nlohmann::ordered_json PieceJson(const Piece& piece, uint64_t startMs) {
  const FrameEntry* table = record.frameTable;
  const uint64_t start = table[piece.begin].offset;
  return {{"piece", piece.number},
          {"path", piece.path},
          {"firstFrame", piece.begin},
          {"lastFrame", piece.end - 1},
          {"byteBegin", start},
          {"byteEnd", start + CopiedBytes(table, piece.begin, piece.end)},
          {"startMs", startMs},
          {"lengthMs", PlayingMilliseconds(table, piece.begin, piece.end)}};
}

// Ends early, as any listing does, when an interrupt comes or the output's reader goes away: the
// interrupt breaks the output off, also a write that waits for a reader. (Were the loop to end
// at the interrupt itself, it could end before the output is broken off, and the flush at the
// program's end would wait for the reader.)
void PrintPlan(const std::vector<Piece>& pieces, uint32_t first, bool json) {
  ElapsedTime sinceFirst(record.frameTable, first);
  BeginBreakableOutput();
  for (const Piece& piece : pieces) {
    const nlohmann::ordered_json plan =
        PieceJson(piece, Milliseconds(sinceFirst.Before(piece.begin)));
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

// What goes before and after a piece's frames: its tag, its lead (header frame, carrier); the
// source's tags at the end. copyFrom is the first frame copied. False with the reason when the lead cannot
// be made.
bool PieceBytes(const Options& options, const PieceSource& source, const CueSheet& sheet,
                const Piece& piece, ByteString& before, ByteString& after, uint32_t& copyFrom,
                std::string& leadText, std::string& error) {
  before.clear();
  after.clear();
  copyFrom = piece.begin;
  leadText.clear();
  if (options.tags == "copy") {
    before = source.id3v2;
    after = source.endTags;
  } else if (options.tags == "cue") {
    before = MakeId3v24Tag({piece.title, piece.performer, sheet.title, piece.number,
                            sheet.tracks.empty() ? 0 : sheet.tracks.back().number});
  }
  if (options.raw || !source.isLayer3) return true;
  File input{};
  PieceLead lead{};
  error = kNotReadAgain;
  const std::string& path = options.inputs.front();
  const uint32_t count = record.streamInfo.frameCount;
  const bool made = OpenFileForReading(input, path.c_str()) &&
                    MakePieceLead(input, record.frameTable, count, source, piece.begin, piece.end,
                                  options.gapless, lead, error);
  if (!made && error == kNotReadAgain) {
    const std::string why = WhyNotReadAgain(path, input, record.inputStamp, record.frameTable, count, piece.end);
    if (!why.empty()) error += ": " + why;
  }
  CloseFile(input);
  before.insert(before.end(), lead.bytes.begin(), lead.bytes.end());
  copyFrom = lead.copyFrom;
  leadText = LeadText(lead, piece.begin);
  return made;
}

// Every piece can be given gapless, asked before anything is written. False with error empty
// when an interrupt came.
bool GaplessPlans(File& input, const Options& options, const PieceSource& source,
                  const std::vector<Piece>& pieces, std::string& error) {
  if (!options.gapless || !source.isLayer3) return true;
  for (const Piece& piece : pieces) {
    if (InterruptSignal() != 0) return false;
    Priming priming{};
    if (!PlanPieceLead(input, record.frameTable, record.streamInfo.frameCount, source, piece.begin,
                       piece.end, true, priming, error)) {
      error = "piece " + std::to_string(piece.number) + " (" + piece.path + "): " + error;
      return false;
    }
  }
  return true;
}

// Cuts the pieces in order, each published whole; a stop keeps the pieces done and leaves the
// one it stopped nothing.
int WritePieces(WindowHandle dialog, const Options& options, const PieceSource& source,
                const CueSheet& sheet, const std::vector<Piece>& pieces) {
  appRecord.cutOptions = CutOptions{};
  appRecord.cutOptions.keepExisting = !options.overwrite;
  appRecord.cutOptions.discardWhenStopped = true;
  appRecord.cutOptions.replaceLinks = true;  // a link at a piece's name never leads outside the folder
  ByteString before, after;
  ElapsedTime sinceStart(record.frameTable, 0), sinceFirst(record.frameTable, source.firstAudio);
  for (const Piece& piece : pieces) {
    const std::string which = "piece " + std::to_string(piece.number) + " of " +
                              std::to_string(pieces.size());
    uint32_t copyFrom = piece.begin;
    std::string leadText, error;
    if (!PieceBytes(options, source, sheet, piece, before, after, copyFrom, leadText, error)) {
      std::fprintf(stderr, "trimmox-cli: %s: %s\n", options.inputs.front().c_str(), error.c_str());
      return kExitFailed;
    }
    appRecord.cutOptions.leadIn = before.data();
    appRecord.cutOptions.leadInSize = static_cast<uint32_t>(before.size());
    appRecord.cutOptions.leadOut = after.data();
    appRecord.cutOptions.leadOutSize = static_cast<uint32_t>(after.size());
    SetConsoleProgressLabel(dialog, which + ": " + piece.path);
    const std::string result = CutThroughDialog(dialog, piece.path, std::to_string(copyFrom),
                                                std::to_string(piece.end), false);
    ClearConsoleProgress(dialog);
    if (result != kDone) {
      CutCase cut{options.inputs.front(), piece.path, "", options.overwrite ? nullptr : kPieceExists,
                  record.inputStamp, StopReason(), record.frameTable, record.streamInfo.frameCount,
                  record.cutBlock.end};
      Diagnosis diagnosis = DiagnoseCut(cut, result);
      diagnosis.path = which + ", " + diagnosis.path;
      return Fail(result, diagnosis);
    }
    if (options.json) {
      nlohmann::ordered_json done =
          PieceJson(piece, Milliseconds(sinceFirst.Before(piece.begin)));
      done["result"] = result;
      PrintOut("%s\n", done.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    } else {
      std::fprintf(stderr, "%s: %s: %s%s\n", which.c_str(), piece.path.c_str(),
                   CutSummary(record.frameTable, piece.begin, piece.end,
                              sinceStart.Before(piece.begin)).c_str(),
                   leadText.c_str());
    }
    if (InterruptSignal() != 0) return kExitSignalled + InterruptSignal();
  }
  return kExitDone;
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
  const std::string loaded = LoadThroughDialog(dialog, input);
  ClearConsoleProgress(dialog);
  if (loaded != kDone) return Fail(loaded, DiagnoseLoad(input, loaded, StopReason()));
  PieceSource source{};
  // Closed before the pieces are cut: on Windows the cut's own open of the input shares nothing.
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
  CueSheet sheet;
  // An interrupt is answered between the steps and inside those that go piece by piece.
  const auto going = [] { return InterruptSignal() == 0; };
  const bool planned = PlanPieces(options, source.firstAudio, pieces, sheet, error) && going() &&
                       NamePieces(options, pieces, error) && going() &&
                       GaplessPlans(file, options, source, pieces, error);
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
  if (options.dryRun) {
    if (folderMissing) {
      std::fprintf(stderr, "trimmox-cli: %s: no such folder yet; the split makes it\n",
                   options.folder.c_str());
    }
    PrintPlan(pieces, source.firstAudio, options.json);
    return going() ? kExitDone : Stopped(input);
  }
  if (folderMissing && !ReadyPieceFolder(options.folder, true, folderMissing, error)) {
    std::fprintf(stderr, "trimmox-cli: %s\n", error.c_str());
    return kExitFailed;
  }
  return WritePieces(dialog, options, source, sheet, pieces);
}
