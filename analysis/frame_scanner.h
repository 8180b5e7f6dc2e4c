#pragma once
// The scan: walks an MPEG audio file frame by frame and builds its frame table and summary.

#include <cstdint>

#include "analysis/stream_info.h"
#include "jobs/job_progress.h"
#include "platform/file.h"

// Scans the file from its start (it stands at offset 0) up to the tags at its end. The stream
// start sets info.hasId3v2, info.id3v2Length and info.isWaveEmbedded as it finds them
// (FindStreamStart); on "Done" the rest of the summary is written too and table receives the new
// table, frameCount entries allocated with malloc, which the caller owns. withLevels: each frame's
// level is read too and kept behind the table (FrameLevels, info.hasLevels); without, the table
// has nothing behind it and the walk costs what it did before levels.
// Any other result text leaves table and every other field of info as they were. The read
// position is told after every byte searched and every frame walked, as a Reporter tells it.
// The levels are read beside the walk on a second thread where the process has more than one
// processor, else by the walk itself (ScanStreamReading): the same bytes either way.
const char* ScanStream(File& file, uint64_t fileSize, StreamInfo& info, FrameEntry*& table,
                       bool withLevels, const WorkReports& reports);

// Where a scan reads the levels: not at all, on the walk's own thread, or on a thread beside it.
enum class LevelReading : uint8_t { kNone, kOnWalk, kBesideWalk };
// ScanStream with the place of the levels chosen by the caller.
const char* ScanStreamReading(File& file, uint64_t fileSize, StreamInfo& info, FrameEntry*& table,
                              LevelReading reading, const WorkReports& reports);
