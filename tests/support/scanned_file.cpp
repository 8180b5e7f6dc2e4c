/*
 * Runs the scan on a file and copies its results into vectors, so that the scan's own table can be
 * freed before returning; OpenedScan adds a second open for reading by that table.
 */
#include "tests/support/scanned_file.h"

#include <cstdlib>
#include <utility>

#include "analysis/frame_scanner.h"
#include "jobs/result_texts.h"

namespace fixture {

ScannedFile ScanFile(const std::string& path, QuietRuns quietRuns, size_t stopAt,
                     uint32_t bufferSize) {
  ScannedFile scanned{kCantOpenFile, {}, {}, {}, {}};
  File file;
  if (!OpenFileForReading(file, path.c_str(), bufferSize)) return scanned;
  uint64_t size = 0;
  if (GetFileSize(file, size)) {
    CountRecorder recorder(std::move(quietRuns), stopAt);
    FrameEntry* table = nullptr;
    scanned.result = ScanStream(file, size, scanned.info, table, true, recorder.reports());
    if (table != nullptr) {
      scanned.table.assign(table, table + scanned.info.frameCount);
      // The levels are reached through the table, so they are copied before it is freed.
      const uint8_t* levels = FrameLevels(table, scanned.info.frameCount);
      scanned.levels.assign(levels, levels + scanned.info.frameCount);
    }
    std::free(table);
    scanned.told = recorder.told();
  } else {
    scanned.result = kReadFailed;
  }
  CloseFile(file);
  return scanned;
}

// scanned is initialised before ready, so the scan has closed the file before it is opened again,
// and a failed scan opens nothing.
OpenedScan::OpenedScan(const std::string& path)
    : scanned(ScanFile(path)),
      ready(scanned.result == kDone && OpenFileForReading(file, path.c_str())) {}

OpenedScan::~OpenedScan() {
  if (ready) CloseFile(file);
}

}  // namespace fixture
