#pragma once
// An output that must be whole or not at all. A regular file (or a name where none is yet) is
// written into a new file beside it, created exclusively with the mode a plain create gives, and
// takes the name only when it is published: an existing file stays exactly as it was until then,
// and is replaced whole (its hard links and owner are not kept, as when an editor saves). A device,
// a FIFO or the standard output is written directly. A name that is a symbolic link publishes onto
// the file it leads to.

#include <cstddef>

#include "platform/file.h"

constexpr size_t kOutputPathSize = 4096;

struct OutputFile {
  File file;
  char path[kOutputPathSize];     // the name it is published under
  char newPath[kOutputPathSize];  // the new file beside it; empty when written directly
};

// Opens the output for writing: the new file beside path, or path itself when it is written
// directly. Fails as OpenFileForWriting does, and when no new file can be made in the folder.
bool OpenOutputFile(OutputFile& output, const char* path);

// The file that the output's name leads to now, for a comparison with the input: the open file
// when it is written directly, else what stands at its name (exists false when nothing does).
bool GetOutputTargetIdentity(const OutputFile& output, FileIdentity& identity, bool& exists);

enum class Publication { Published, NameTaken, Failed };
// Writes what is buffered, closes, and gives the new file the output's name. With replace false
// the name is never taken from a file that stands there (NameTaken), however late it came. On
// anything but Published the new file is removed and what stood at the name is left alone.
Publication PublishOutputFile(OutputFile& output, bool replace);
// Closes and removes the new file; a direct output is closed, its bytes stay where they went.
void DiscardOutputFile(OutputFile& output);
