#pragma once
// The main dialog opened on the recording window, and the steps to run a job to its end as the
// user would: choose the file, type the range, click, and let the window handle what comes.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/held_job.h"
#include "tests/support/recording_window.h"
#include "ui/app_record.h"
#include "ui/job_starts.h"

struct JobHarness {
  AppRecord& app = appRecord;

  // A fresh record, the main dialog opened with its two locks created; started with the file
  // startFile when one is given, as the program is from its command line.
  explicit JobHarness(const char* startFile = nullptr);
  // Closes the dialog as the Exit button does, unless a test closed it already.
  ~JobHarness();

  // "Input File" with path chosen; returns the load's result text once its end was handled.
  std::string Load(const std::string& path);
  // Types the range, clicks the mode, chooses output with "Output File" and presses "Go !";
  // returns the result text of the cut's "Infos" box (its first line).
  std::string Cut(const std::string& output, const std::string& begin, const std::string& end,
                  bool byFrame = true);
  // The next job of that kind runs until it is stopped (HeldJob), until its end is handled.
  void HoldUntilStopped(JobKind kind);
  // Handles posted messages until the running job's end has been handled.
  void WaitForJob();
  std::vector<FrameEntry> Table() const;
  // Whether the table in memory begins with these entries, whatever the frame count says now: a
  // load that failed or was stopped keeps the last table under a count of 0.
  bool HoldsTable(const std::vector<FrameEntry>& table) const;

 private:
  std::optional<HeldJob> held_;
};
