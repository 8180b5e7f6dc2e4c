#include "analysis/load_job.h"

#include <cstdlib>
#include <cstring>

#include "analysis/frame_scanner.h"
#include "jobs/result_texts.h"
#include "platform/file.h"

namespace {

// A report is due at least once every this many bytes searched or walked, so that a stop request
// is seen within microseconds.
constexpr uint32_t kQuietBytes = 64 * 1024;

bool UnitDone(void* context, uint32_t position);

// One run of the job.
struct Load {
  LoadJobBlock& block;
  NamedLock lock{};
  File file{};
  ProgressShown shown{};
  WorkReports reports{UnitDone, this};
};

bool UnitDone(void* context, uint32_t position) {
  Load& load = *static_cast<Load*>(context);
  load.reports.quietUntil = ShowProgress(load.shown, position);
  return !PollStop(load.block.job, load.lock);
}

void ResetStreamInfo(StreamInfo& info) {
  info.sampleRate = 0;
  info.averageBitrate = 0;
  info.frameCount = 0;
  info.durationSeconds = 0;
  info.badFrameCount = 0;
  info.hasId3v1 = 0;
  info.hasId3v2 = 0;
  info.isWaveEmbedded = 0;
  info.isVbr = 0;
  info.hasApe = 0;
  info.hasLevels = 0;
  info.id3v2Length = 0;
  info.streamEnd = 0;
  info.endTagsLength = 0;
}

const char* RunLoad(Load& load) {
  LoadJobBlock& block = load.block;
  if (const char* ended = BeginJob(block.job, load.lock)) return ended;
  const bool opened = OpenFileForReading(load.file, block.job.text);
  ResetStreamInfo(*block.streamInfo);
  if (!opened) return kCantOpenFile;
  // The size taken now bounds the scan: bytes that a writer adds meanwhile are never read, and
  // no offset passes 32 bits. The stamp tells a cut whether the file is still this one.
  FileStamp stamp{};
  if (!GetFileStamp(load.file, stamp)) return kReadFailed;
  const uint64_t fileSize = stamp.size;
  if (fileSize > UINT32_MAX) return kFileTooLarge;
  LimitFileReads(load.file, fileSize);
  load.shown = ProgressShown{block.job.progressBar, block.job.percentText,
                             static_cast<uint32_t>(fileSize), kQuietBytes};

  SetUpProgressBar(block.job);
  load.reports.quietUntil = ShowProgress(load.shown, 0);  // the bar at its start

  FrameEntry* table = nullptr;
  const char* result = ScanStream(load.file, fileSize, *block.streamInfo, table, block.withLevels,
                                  load.reports);
  if (table == nullptr) return result;
  // Read while the file is open, from the bytes that were scanned. One that cannot be read
  // counts as none: the frames are there to cut all the same.
  VbrHeader vbr{};
  FindVbrHeader(load.file, table, block.streamInfo->frameCount, vbr);
  std::free(*block.frameTable);
  *block.frameTable = table;
  *block.vbrHeader = vbr;
  CloseFile(load.file);
  // The job start refused paths longer than the record holds.
  std::memcpy(block.inputPath, block.job.text, std::strlen(block.job.text) + 1);
  *block.inputStamp = stamp;
  return result;
}

}  // namespace

unsigned LoadJob(void* loadJobBlock) {
  auto& block = *static_cast<LoadJobBlock*>(loadJobBlock);
  Load load{block};
  const char* result = RunLoad(load);
  CloseFile(load.file);
  EndJob(block.job, load.lock, result);
  return 1;
}
