#pragma once
// What a front end adds to a job's result text: the file it concerns and why, as far as the
// program can tell. The result text itself stays as the job gave it, since scripts match it.

#include <string>

#include "analysis/stream_info.h"
#include "platform/file.h"

struct Diagnosis {
  std::string path;    // the file the failure concerns, as the user named it; "" for none
  std::string reason;  // "" when nothing more is known
};

// A load that did not end with "Done". stopReason is why a job that ended "Canceled" was stopped,
// as the front end knows it.
Diagnosis DiagnoseLoad(const std::string& input, const std::string& result,
                       const std::string& stopReason);
// What a cut was asked to do, as far as its diagnosis needs it.
struct CutCase {
  std::string input, output;
  std::string rangeReason;  // what ReadCutRange said of the range; "" when it was read
  // Why an output that stood at its name was left alone, in the front end's own words; null
  // when the cut replaces one.
  const char* keptOutput;
  FileStamp loaded;         // the input as the load found it
  std::string stopReason;   // as for a load
  // The loaded file's frames, and the end of the range as the cut read it: a range that reaches
  // a last frame that the file cuts short is told so.
  const FrameEntry* table;
  uint32_t frameCount;
  uint32_t end;
};

// Whether anything stands at path; a link counts, also one that leads nowhere.
bool FileExists(const std::string& path);

// A cut that did not end with "Done".
Diagnosis DiagnoseCut(const CutCase& cut, const std::string& result);

// "the file ends 120 bytes into frame 99" when the last of the count frames of the loaded file
// (loaded as it was) runs past its end, else "".
std::string CutShortText(const FrameEntry* table, uint32_t count, const FileStamp& loaded);
// Why the loaded file at path could not be read again, through file, for frames up to end - 1:
// it cannot be opened, it changed since it was loaded, the range reaches a last frame that the
// file cuts short, or the system's text for the read that failed; "" when nothing more is known.
std::string WhyNotReadAgain(const std::string& path, const File& file, const FileStamp& loaded,
                            const FrameEntry* table, uint32_t count, uint32_t end);
