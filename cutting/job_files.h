#pragma once
// The files of a job that copies frames of the loaded file: the input, read only while it is the
// file that the load scanned, and outputs that take their names only when they are whole. The cut
// job and the split job open and publish them alike.

#include <cstdint>

#include "jobs/job_control.h"
#include "platform/file.h"
#include "platform/output_file.h"

// Whether the open input is still the file that the load scanned: the same file, size, time of
// its last write and of its last change. A rewrite in place that puts the time of writing back
// still changes the latter.
bool InputAsLoaded(const File& input, const FileStamp& loaded);

// Opens the input, which must still be the file that the load scanned; it is read no further
// than its size then. Null, or the result text the job ends with.
const char* OpenLoadedInput(File& input, const char* path, const FileStamp& loaded);

// Opens the output, which must not lead to the loaded input by any name or link; nothing at its
// name is touched before it is published. Its writes to a pipe give up when a stop comes. Null,
// or the result text the job ends with.
const char* OpenJobOutput(OutputFile& output, const char* path, bool replaceLinks, JobBlock& job,
                          const FileStamp& loaded);

// An output that ended with whole frames ("Done", or "Canceled" after a stop) takes its name.
// A stop never costs what stands there: the frames copied so far take the name only where it is
// free, and are dropped where a file has it (one that was there, or one that came meanwhile);
// with keepExisting a file at the name is never replaced. A write that gave up waiting for a
// reader because a stop came (a pipe that nobody reads) ends as that stop: what went out stays
// out. The result the job ends with.
const char* PublishJobOutput(OutputFile& output, JobBlock& job, NamedLock& lock,
                             const char* result, bool keepExisting);

// A report is due at least once every this many frames copied, about half a megabyte, so that
// a stop request waits for a fraction of a millisecond.
constexpr uint32_t kQuietFrames = 1024;

// The copy's buffer (cutting/frame_copy.h) for chunks of kCopyChunkSize; null when there is no
// memory for it.
uint8_t* NewCopyBuffer();
void DeleteCopyBuffer(uint8_t* buffer);
