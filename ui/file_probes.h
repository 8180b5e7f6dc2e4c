#pragma once
// What the system tells of a file the job could not open, asked without changing anything.

#include <cstdint>
#include <string>

// Why the input cannot be opened for reading, or "" when it can.
std::string WhyNotReadable(const std::string& path);
// Why the output cannot be created or replaced, or "" when it can. Nothing is created here.
// kStandardOutputPath stands for the standard output.
std::string WhyNotWritable(const std::string& input, const std::string& output);
// The system's text for an error code it gave (File::readErrorCode).
std::string SystemErrorText(uint32_t code);
// Whether the standard output is a pipe or socket whose reader has gone, so that a write to it
// failed for that alone. Nothing is written.
bool StandardOutputReaderGone();
