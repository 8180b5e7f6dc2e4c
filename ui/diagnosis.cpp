#include "ui/diagnosis.h"

#include <filesystem>

#include "jobs/result_texts.h"
#include "platform/file.h"
#include "ui/file_probes.h"

namespace {

// The output as the user knows it.
std::string Named(const std::string& output) {
  return output == kStandardOutputPath ? "standard output" : output;
}

// Whether the file at path is still the one that the load scanned.
bool StillAsLoaded(const std::string& path, const FileStamp& loaded) {
  File file{};
  FileStamp now{};
  const bool same = OpenFileForReading(file, path.c_str()) && GetFileStamp(file, now) &&
                    SameFileStamp(now, loaded);
  CloseFile(file);
  return same;
}

// A failure of the job's lock: the folder of the locks is gone or does not take them.
constexpr const char* kLockLost = "its lock could not be opened: was the lock folder removed?";

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

Diagnosis DiagnoseLoad(const std::string& input, const std::string& result,
                       const std::string& stopReason) {
  if (result == kCanceled) return {input, stopReason};
  if (result == kCantStartJob) return {"", kLockLost};
  if (result == kCantOpenFile) return {input, WhyNotReadable(input)};
  if (result == kCantReadFile) {
    // A file of 0 bytes ends before anything could be read; /proc files say so of themselves too.
    std::error_code error;
    if (std::filesystem::file_size(input, error) == 0 && !error) {
      return {input, "its size is 0 bytes"};
    }
    return {input, "its ID3v2 tag or WAVE header is cut short or malformed, or reading failed"};
  }
  if (result == kNoFrameFound) return {input, "no MPEG audio frame found"};
  if (result == kFileTooLarge) return {input, "files of 4 GiB or more cannot be addressed"};
  return {input, ""};
}

Diagnosis DiagnoseCut(const CutCase& cut, const std::string& result) {
  const std::string& input = cut.input;
  const std::string& output = cut.output;
  if (result == kCantOpenFile) {
    const std::string why = WhyNotReadable(input);
    if (!why.empty()) return {input, why};
    if (cut.keptOutput != nullptr && FileExists(output)) return {output, cut.keptOutput};
    return {Named(output), WhyNotWritable(input, output)};
  }
  if (result == kCanceled) return {Named(output), cut.stopReason};
  if (result == kCantStartJob) return {"", kLockLost};
  if (result == kInvalidRange) return {input, cut.rangeReason};
  if (result == kCantReadFile) {
    if (!StillAsLoaded(input, cut.loaded)) return {input, "it changed since it was loaded"};
    return {input, "reading failed"};
  }
  if (result == kCantWriteFile) {
    // A file is put in place by a rename once it is written, which Windows refuses while another
    // program has the file at that name open: the probe says so, as it would of an open. Else a
    // rename that failed says why; else the writing failed.
    if (output == kStandardOutputPath) return {Named(output), "the disk is full, or writing failed"};
    std::string why = WhyNotWritable(input, output);
    if (why.empty()) why = WhyNotNamed();
    return {Named(output), why.empty() ? "the disk is full, or writing failed" : why};
  }
  return {Named(output), ""};
}
