#include "ui/result_box.h"

#include <algorithm>
#include <cctype>

#include "jobs/result_texts.h"
#include "ui/cut_notes.h"
#include "ui/diagnosis.h"

namespace {

// The window's user stops a job only with "Stop" or by closing the window: nothing to explain.
constexpr const char* kNoStopReason = "";

// What the window asks for before "Go !", which the command line always has.
constexpr const char* kNoInput = "No file is loaded: load one with \"Input File\"";
constexpr const char* kNoOutput = "No output file is chosen: choose one with \"Output File\"";

std::string WithReason(const char* result, const std::string& reason) {
  return reason.empty() ? result : std::string(result) + "\n" + reason;
}

std::string FileName(const std::string& path) {
  const size_t folderEnd = path.find_last_of("/\\");
  return folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
}

// Why the cut's range was refused, read again from the texts the cut was given.
std::string RangeReason(const AppRecord& app) {
  const CutJobBlock& block = app.cutBlock;
  uint32_t begin = 0, end = 0;
  std::string why;
  ReadCutRange(block.beginText, block.endText, !block.byFrame, block.options.timeFractions,
               app.streamInfo, *block.frameTableRef, block.firstAudio, begin, end, why);
  return why;
}

}  // namespace

std::string Capitalised(std::string reason) {
  if (!reason.empty()) reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
  return reason;
}

std::string LoadResultBox(const AppRecord& app) {
  const char* result = app.loadBlock.job.text;
  return WithReason(result, Capitalised(DiagnoseLoad(app.loadingPath, result, kNoStopReason).reason));
}

std::string CutResultBox(const AppRecord& app) {
  const CutJobBlock& block = app.cutBlock;
  const std::string result = block.job.text;
  if (result == kInvalidInputFile) return WithReason(kInvalidInputFile, kNoInput);
  if (result == kInvalidOutputFile) return WithReason(kInvalidOutputFile, kNoOutput);
  // The window's cuts replace an output that exists: its cut options are zero.
  const CutCase cut{block.inputPath, block.outputPath,
                    result == kInvalidRange ? RangeReason(app) : "", nullptr, block.inputStamp,
                    kNoStopReason, *block.frameTableRef, block.frameCount, block.end};
  const Diagnosis diagnosis = DiagnoseCut(cut, result);
  const std::string reason = Capitalised(diagnosis.reason);
  if (reason.empty() || diagnosis.path.empty()) return WithReason(block.job.text, reason);
  // A cut concerns two files, whose paths the window shows: the line names the one it is about.
  return WithReason(block.job.text, FileName(diagnosis.path) + ": " + reason);
}

std::string SplitResultBox(const AppRecord& app) {
  const std::string result = app.splitBlock.job.text;
  const SplitDialogState& plan = app.splitDialog;
  const size_t count = plan.pieces.size();
  const auto written = [&plan](size_t pieces) {
    return std::to_string(pieces) + (pieces == 1 ? " piece" : " pieces") + " written into " +
           plan.folder;
  };
  if (result == kDone) return WithReason(kDone, written(count));
  const size_t done = std::min<size_t>(app.splitBlock.piece, count);
  if (result == kCanceled) return WithReason(kCanceled, written(done));
  const Diagnosis diagnosis =
      DiagnosePieceFailure(app, plan.pieces, result, kPieceNameTaken, kNoStopReason);
  const Piece& piece = plan.pieces[std::min(done, count - 1)];
  std::string line = "Piece " + std::to_string(piece.number) + " of " + std::to_string(count) +
                     " (" + piece.name + ")";
  if (!diagnosis.reason.empty()) line += ": " + Capitalised(diagnosis.reason);
  return WithReason(result.c_str(), line + "\n" + written(done));
}
