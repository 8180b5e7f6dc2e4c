#pragma once
// The copy: frames of the table, byte for byte, from the input file into the output file.

#include <cstdint>

#include "analysis/stream_info.h"
#include "jobs/job_progress.h"
#include "platform/file.h"

// The copy reads the input in chunks of this size and writes them out whole, so that a frame
// costs no system call of its own. (A test may ask for other sizes: the copy is the same.)
constexpr uint32_t kCopyChunkSize = 1024 * 1024;
// The copy buffer starts on a page (allocated with the alignment kCopyBufferAlignment) and holds
// a chunk and some bytes more, so that the chunk can stand where it copies fastest.
constexpr uint32_t kCopyBufferAlignment = 4096;
constexpr uint32_t CopyBufferSize(uint32_t chunkSize) { return chunkSize + kCopyBufferAlignment; }

struct CopyBuffer {
  uint8_t* bytes;      // CopyBufferSize(chunkSize) bytes; aligned to kCopyBufferAlignment for speed
  uint32_t chunkSize;  // at least 1
};

// What the copy makes of the bytes the scan passed over between frames (junk, a damaged frame's
// rest). Kept: the output is the source's byte run, as a byte-exact cut is. Left: the output is
// the frames alone, each whole and back to back, as a piece whose header counts its bytes and
// frames needs them; a frame that the scan found inside the one before is copied whole again.
enum class Gaps { Kept, Left };

// Copies the byte run that begins at the offset of entry begin and reaches, frame after frame, to
// the end of each frame that the headers of entries begin to end - 1 give, with the bytes between
// them or without them as gaps says. The place in the range
// of each frame copied (0 for begin) is told as a Reporter tells it; a stop leaves exactly the
// whole frames copied so far in the output ("Canceled"). A short read ends with "Can't read file"
// and its bytes in the output, and so does a frame whose first four bytes are no longer the
// table's header (the file changed since it was scanned); a failed write ends with "Can't write
// file". endedAt is the index at which the copy ended (end after a complete copy). With crc, the
// bytes written are taken into it as they go out (UpdateCrc16), so that a piece's header learns
// their CRC without a second read.
const char* CopyFrames(File& input, File& output, const FrameEntry* table, uint32_t begin,
                       uint32_t end, CopyBuffer buffer, const WorkReports& reports,
                       uint32_t& endedAt, uint16_t* crc = nullptr, Gaps gaps = Gaps::Kept);

// The bytes that the copy of frames begin to end - 1 writes: with the gaps kept, from the first
// frame's offset to the furthest end of any of them; with them left out, the frames' lengths.
uint64_t CopiedLength(const FrameEntry* table, uint32_t begin, uint32_t end, Gaps gaps);

// Whether the last of the table's count frames (at least one) runs past the end of a file of
// fileSize bytes: the scan lists a last frame whose header is whole, however much of its body the
// file holds. held is then how many of its bytes the file holds.
bool LastFrameCutShort(const FrameEntry* table, uint32_t count, uint64_t fileSize, uint64_t& held);