#pragma once
// What the command line adds to a job's result text: the file it concerns and why, as far as the
// program can tell. The result text itself stays as the job gave it, since scripts match it.

#include <string>

struct Diagnosis {
  std::string path;    // the file the failure concerns, as the user named it; "" for none
  std::string reason;  // "" when nothing more is known
};

// A load that did not end with "Done".
Diagnosis DiagnoseLoad(const std::string& input, const std::string& result);
// A cut that did not end with "Done". rangeReason: what ReadRangeReason said of the range.
Diagnosis DiagnoseCut(const std::string& input, const std::string& output,
                      const std::string& result, const std::string& rangeReason);

// "trimmox-cli: PATH: RESULT (REASON)", without the parts that are empty.
std::string FailureLine(const std::string& result, const Diagnosis& diagnosis);
