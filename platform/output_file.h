#pragma once
// An output that must be whole or not at all. A regular file (or a name where none is yet) is
// written into a new file beside it, made with the mode a plain create gives, and takes the name
// only when it is published: an existing file stays exactly as it was until then, and is replaced
// whole by a file with its permissions and, where the user may give them, its owner and group
// (its hard links are not kept, as when an editor saves). A device, a FIFO or the standard output
// is written directly. A name that is a symbolic link publishes onto the file it leads to, also
// when that file does not exist yet, unless links are to be replaced.
//
// Where the file system allows, the new file has no name until it is published, so a killed
// program leaves nothing. Elsewhere it is named ".trimmox-" and twelve letters or digits and
// ".new", and held locked while it is written; the next output made in that folder removes the
// ones whose writer is gone.

#include <cstddef>

#include "platform/file.h"

constexpr size_t kOutputPathSize = 4096;

struct OutputFile {
  File file;
  char path[kOutputPathSize] = {};     // the name it is published under
  char newPath[kOutputPathSize] = {};  // the named new file beside it; empty when it has no name
  bool direct = false;                 // written where it stands: nothing is made beside it
  bool replaceLinks = false;           // a link at the name is itself replaced, never followed
  int unfinished = -1;                 // its place among the unfinished new files; -1 for none
};

// Opens the output for writing: the new file beside path, or path itself when it is written
// directly. Fails as OpenFileForWriting does, when no new file can be made in the folder, and
// when a file stands at the name that the user could not open for writing. With replaceLinks a
// symbolic link at path is replaced by the output instead of being followed.
bool OpenOutputFile(OutputFile& output, const char* path, bool replaceLinks = false);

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

// The system's error (errno, or the Windows error code) of the last publish whose naming failed
// after every byte was written (a rename refused, the folder gone); 0 when the output last opened
// has not failed that way.
int OutputNamingError();

// The system's error (errno, or the Windows error code) of the last OpenOutputFile, from any
// thread; 0 when it opened. A folder that takes no new file is known only by this error: nothing
// can ask it beforehand without making a file there.
int OutputOpeningError();

// Removes every named new file that this process has not yet published or discarded. Safe to
// call from a signal handler or an interrupt thread just before the process ends at once.
void RemoveUnfinishedOutputs();
