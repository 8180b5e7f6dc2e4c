#pragma once
// A program state record wired to the recording window, with its two locks created, and the
// steps to run a job to its end as the window would.

#include <string>

#include "tests/support/recording_window.h"
#include "ui/app_record.h"

struct JobHarness {
  AppRecord app{};

  JobHarness();
  ~JobHarness();

  // Starts the load job and waits for its completion; returns its result text.
  std::string Load(const std::string& path);
  // Sets the range boxes and the mode, starts the cut job and waits; returns its result text.
  std::string Cut(const std::string& output, const std::string& begin, const std::string& end,
                  bool byFrame = true);
  std::vector<FrameEntry> Table() const;
};
