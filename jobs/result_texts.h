#pragma once
// The texts a job ends with. The window shows them as they stand; "Done" is the one success.
// Routines hand them on as pointers and compare them by address: as inline arrays each has one
// address in the whole program.

inline constexpr char kDone[] = "Done";
inline constexpr char kCanceled[] = "Canceled";
// The job's lock cannot be opened: the job does not start.
inline constexpr char kCantStartJob[] = "Can't start the job";
inline constexpr char kCantOpenFile[] = "Can't open file";
// The next two texts differ only in the capital F. The window shows either as it stands; the
// command line tells them apart (ui/diagnosis), so each is named for what happened.
// A stream start that fails, a frame that cannot be read whole, a read that fails with an error,
// an input that changed since it was loaded.
inline constexpr char kReadFailed[] = "Can't read file";
// The scan: the file ends before a frame sync, or the walk accepts no frame.
inline constexpr char kNoFrameFound[] = "Can't read File";
// Offsets are 32-bit: files of 4 GiB or more cannot be addressed.
inline constexpr char kFileTooLarge[] = "File too large";
inline constexpr char kCantWriteFile[] = "Can't write file";
inline constexpr char kNotEnoughMemory[] = "Not enough memory";
inline constexpr char kInvalidOutputFile[] = "Invalid output file";
inline constexpr char kInvalidInputFile[] = "Invalid input file";
inline constexpr char kInvalidRange[] = "Invalid parameter for cutting";
