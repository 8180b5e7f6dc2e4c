#pragma once
// The copy: frames of the table, byte for byte, from the input file into the output file.

#include <cstdint>

#include "analysis/stream_info.h"
#include "jobs/job_progress.h"
#include "platform/file.h"

// The copy reads the input in windows of this size and writes them out whole, so that a frame
// costs no system call of its own.
constexpr uint32_t kCopyWindowSize = 1024 * 1024;
// The copy buffer starts on a page (allocated with the alignment kCopyBufferAlignment) and holds
// a window and some bytes more, so that the window can stand where it copies fastest.
constexpr uint32_t kCopyBufferAlignment = 4096;
constexpr uint32_t kCopyBufferSize = kCopyWindowSize + kCopyBufferAlignment;

// Copies the byte run that begins at the offset of entry begin and reaches, frame after frame, to
// the end of each frame that the headers of entries begin to end - 1 give. progress is told the
// index of each frame once it is copied, except where its quietUntil (read again after every
// report) lets a report be left out; false from it stops the copy ("Canceled") with exactly the
// whole frames copied so far in the output. A short read ends with "Can't read file" and its
// bytes in the output, and so does a frame whose first four bytes are no longer the table's header
// (the file changed since it was scanned); a failed write ends with "Can't write file". endedAt is the index at which the
// copy ended (end after a complete copy). buffer holds kCopyBufferSize bytes.
const char* CopyFrames(File& input, File& output, const FrameTable* table, uint32_t begin,
                       uint32_t end, uint8_t* buffer, const JobProgress& progress,
                       uint32_t& endedAt);
