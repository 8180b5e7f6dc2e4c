#pragma once
// The texts a job ends with. The window shows them as they stand; "Done" is the one success.

constexpr const char* kDone = "Done";
constexpr const char* kCanceled = "Canceled";
constexpr const char* kCantOpenFile = "Can't open file";
// A stream start that fails, a frame that cannot be read whole, a read that fails with an error.
constexpr const char* kCantReadFile = "Can't read file";
// The scan: the file ends before a frame sync, or the walk accepts no frame.
constexpr const char* kNoFrameFound = "Can't read File";
// Offsets are 32-bit: files of 4 GiB or more cannot be addressed.
constexpr const char* kFileTooLarge = "File too large";
constexpr const char* kCantWriteFile = "Can't write file";
constexpr const char* kNotEnoughMemory = "Not enough memory";
constexpr const char* kInvalidOutputFile = "Invalid output file";
constexpr const char* kInvalidInputFile = "Invalid input file";
constexpr const char* kInvalidRange = "Invalid parameter for cutting";
