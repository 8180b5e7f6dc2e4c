#include "ui/diagnosis.h"

#include <filesystem>

#include "cutting/frame_copy.h"
#include "jobs/result_texts.h"
#include "platform/file.h"
#include "platform/output_file.h"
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

// What stands in the way of reading frames up to end - 1 of the loaded file again, "" when
// nothing does that the program can see.
std::string ReadAgainProblem(const std::string& path, const FileStamp& loaded,
                             const FrameEntry* table, uint32_t count, uint32_t end) {
  if (!StillAsLoaded(path, loaded)) return "it changed since it was loaded";
  return end == count ? CutShortText(table, count, loaded) : "";
}

// A failure of the job's lock: the folder of the locks is gone or does not take them.
constexpr const char* kLockLost = "its lock could not be opened";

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
  if (result == kReadFailed) {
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
    std::string whyNot = WhyNotWritable(input, output);
    // What the probe cannot see without making a file (a folder that takes none) the cut's open
    // of the output said.
    if (whyNot.empty() && OutputOpeningError() != 0) {
      whyNot = SystemErrorText(static_cast<uint32_t>(OutputOpeningError()));
    }
    return {Named(output), whyNot};
  }
  if (result == kCanceled) return {Named(output), cut.stopReason};
  if (result == kCantStartJob) return {"", kLockLost};
  if (result == kInvalidRange) return {input, cut.rangeReason};
  if (result == kReadFailed) {
    const std::string why = ReadAgainProblem(input, cut.loaded, cut.table, cut.frameCount, cut.end);
    return {input, why.empty() ? "reading failed" : why};
  }
  if (result == kCantWriteFile) {
    // A file is put in place by a rename once it is written, which Windows refuses while another
    // program has the file at that name open: the probe says so, as it would of an open. Else a
    // rename that failed says why; else the writing failed.
    if (output == kStandardOutputPath) return {Named(output), "the disk is full, or writing failed"};
    std::string why = WhyNotWritable(input, output);
    if (why.empty() && OutputNamingError() != 0) {
      why = SystemErrorText(static_cast<uint32_t>(OutputNamingError()));
    }
    return {Named(output), why.empty() ? "the disk is full, or writing failed" : why};
  }
  return {Named(output), ""};
}

std::string CutShortText(const FrameEntry* table, uint32_t count, const FileStamp& loaded) {
  uint64_t held = 0;
  if (count == 0 || !LastFrameCutShort(table, count, loaded.size, held)) return "";
  return "the file ends " + std::to_string(held) + " bytes into frame " + std::to_string(count - 1);
}

std::string WhyNotReadAgain(const std::string& path, const File& file, const FileStamp& loaded,
                            const FrameEntry* table, uint32_t count, uint32_t end) {
  if (!IsFileOpen(file)) {
    const std::string why = WhyNotReadable(path);
    if (!why.empty()) return why;
  }
  const std::string why = ReadAgainProblem(path, loaded, table, count, end);
  if (!why.empty()) return why;
  return file.readError ? SystemErrorText(file.readErrorCode) : "";
}
