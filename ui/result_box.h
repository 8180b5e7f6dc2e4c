#pragma once
// The text of the "Infos" box that a job ends with: its result text exactly as the job gave it
// and, after a failure, the reason on a second line, as the diagnosis finds it. A success and a
// stop that the user asked for need no reason.

#include <string>

#include "ui/app_record.h"

// On the window thread, while the job's completion message is handled.
std::string LoadResultBox(const AppRecord& app);
std::string CutResultBox(const AppRecord& app);
// The result box of a split the window started: how many pieces were written and where, or the
// piece and the reason of the failure.
std::string SplitResultBox(const AppRecord& app);

// A reason line begins with a capital letter, as the system's own texts ("Permission denied")
// that stand on the same line do.
std::string Capitalised(std::string reason);
