#pragma once
// The scan routine run on a file without the load job, for the tests of what the scan finds and
// of the routines that read its table: no thread, lock, window or record.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "platform/file.h"
#include "tests/support/count_recorder.h"

namespace fixture {

struct ScannedFile {
  const char* result;             // the scan's result text; "Can't open file" when it did not open
  StreamInfo info;
  std::vector<FrameEntry> table;  // the table a scan that ends "Done" hands out
  std::vector<uint8_t> levels;    // and the level of each of its frames
  std::vector<uint32_t> told;     // every count the scan told
};

// The file at path read through a buffer of bufferSize bytes, to the size it has at the open;
// its counts heard by a CountRecorder(quietRuns, stopAt).
ScannedFile ScanFile(const std::string& path, QuietRuns quietRuns = {}, size_t stopAt = 0,
                     uint32_t bufferSize = kReadBufferSize);

// The file at path scanned, and open again for a routine that reads a file by its table; closed
// when this goes. ready: the scan ended "Done" and the file is open.
struct OpenedScan {
  explicit OpenedScan(const std::string& path);
  ~OpenedScan();
  OpenedScan(const OpenedScan&) = delete;
  OpenedScan& operator=(const OpenedScan&) = delete;

  ScannedFile scanned;
  File file{};
  bool ready;
};

}  // namespace fixture
