#pragma once
// The seam inside the output files: platform/output_file.cpp keeps what every system shares (the
// unfinished new files, the last naming error), and each system's output_file.cpp makes the new
// file and names it.

#include "platform/output_file.h"

// PublishOutputFile for an output with a new file: writes out, closes, names it; on anything but
// Published the new file is gone. A naming failure is noted (NoteNamingError).
Publication PublishNewFile(OutputFile& output, bool replace);
// Removes a named new file.
void RemoveNewFile(const char* path);

// OpenOutputFile with a named new file even where the file system could give an unnamed one, as
// on file systems that cannot; for tests of the named kind and of the removal of its leftovers.
bool OpenNamedOutputFile(OutputFile& output, const char* path, bool replaceLinks);

void NoteNamingError(int error);
void NoteOpeningError(int error);
// The named new file at path counts as unfinished until ForgetUnfinished(output).
void NoteUnfinished(OutputFile& output);
void ForgetUnfinished(OutputFile& output);
