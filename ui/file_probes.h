#pragma once
// What the system tells of a file the job could not open, asked without changing anything.

#include <string>

// Why the input cannot be opened for reading, or "" when it can.
std::string WhyNotReadable(const std::string& path);
// Why the output cannot be created or replaced, or "" when it can. Nothing is created here.
// kStandardOutputPath stands for the standard output.
std::string WhyNotWritable(const std::string& input, const std::string& output);
// Why the last publish of an output could not give it its name once it was written (the system's
// text for the rename's or the link's error), or "" when it did not fail so.
std::string WhyNotNamed();
// Whether the standard output is a pipe or socket whose reader has gone, so that a write to it
// failed for that alone. Nothing is written.
bool StandardOutputReaderGone();
