#include "ui/result_box.h"

#include "ui/diagnosis.h"

namespace {

// The window's user stops a job only with "Stop" or by closing the window: nothing to explain.
constexpr const char* kNoStopReason = "";

std::string WithReason(const char* result, const std::string& reason) {
  return reason.empty() ? result : std::string(result) + "\n" + reason;
}

std::string FileName(const std::string& path) {
  const size_t folderEnd = path.find_last_of("/\\");
  return folderEnd == std::string::npos ? path : path.substr(folderEnd + 1);
}

}  // namespace

std::string LoadResultBox(const AppRecord& app) {
  const char* result = app.loadBlock.job.text;
  return WithReason(result, DiagnoseLoad(app.loadingPath, result, kNoStopReason).reason);
}

std::string CutResultBox(const AppRecord& app) {
  const CutJobBlock& block = app.cutBlock;
  const char* result = block.job.text;
  // The window's cuts replace an output that exists: its cut options are zero.
  const CutCase cut{block.inputPath, block.outputPath, "", nullptr, block.inputStamp,
                    kNoStopReason, *block.frameTableRef, block.frameCount, block.end};
  const Diagnosis diagnosis = DiagnoseCut(cut, result);
  if (diagnosis.reason.empty() || diagnosis.path.empty()) return WithReason(result, diagnosis.reason);
  // A cut concerns two files, whose paths the window shows: the line names the one it is about.
  return WithReason(result, FileName(diagnosis.path) + ": " + diagnosis.reason);
}
