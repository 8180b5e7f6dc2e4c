/*
 * Opens a job's input and output, and at the end settles what the output becomes. The FileStamp
 * taken at the load ties the steps together: the input must still match it, and the output must
 * not be the file it identifies. A copy buffer has to go back through DeleteCopyBuffer, because
 * storage from the aligned operator new needs the aligned delete.
 */
#include "cutting/job_files.h"

#include <new>

#include "cutting/frame_copy.h"
#include "jobs/result_texts.h"

bool InputAsLoaded(const File& input, const FileStamp& loaded) {
  FileStamp stamp{};
  return GetFileStamp(input, stamp) && SameFileStamp(stamp, loaded);
}

const char* OpenLoadedInput(File& input, const char* path, const FileStamp& loaded) {
  if (!OpenFileForReading(input, path)) return kCantOpenFile;
  if (!InputAsLoaded(input, loaded)) return kReadFailed;
  LimitFileReads(input, loaded.size);
  return nullptr;
}

const char* OpenJobOutput(OutputFile& output, const char* path, bool replaceLinks, JobBlock& job,
                          const FileStamp& loaded) {
  if (!OpenOutputFile(output, path, replaceLinks)) return kCantOpenFile;
  LetWritesWaitWhile(output.file, NoStopRequested, &job);
  FileIdentity target{};
  bool exists = false;
  if (!GetOutputTargetIdentity(output, target, exists)) return kCantOpenFile;
  // An inode number is unique only within its device, so both must match.
  const bool isInput = exists && target.device == loaded.identity.device &&
                       target.inode == loaded.identity.inode;
  return isInput ? kCantOpenFile : nullptr;
}

const char* PublishJobOutput(OutputFile& output, JobBlock& job, NamedLock& lock,
                             const char* result, bool keepExisting) {
  if (output.file.writeStopped && PollStop(job, lock)) return kCanceled;
  // An earlier failure is returned as it is, and the output is not published.
  if (result != kDone && result != kCanceled) return result;
  const bool stopped = result == kCanceled;
  switch (PublishOutputFile(output, !stopped && !keepExisting)) {
    case Publication::Published: return result;
    // Without a stop, a taken name means that keepExisting forbade replacing the file, which ends
    // the job with an error.
    case Publication::NameTaken: return stopped ? kCanceled : kCantOpenFile;
    case Publication::Failed: break;
  }
  return kCantWriteFile;
}

uint8_t* NewCopyBuffer() {
  return static_cast<uint8_t*>(::operator new(
      CopyBufferSize(kCopyChunkSize), std::align_val_t{kCopyBufferAlignment}, std::nothrow));
}

void DeleteCopyBuffer(uint8_t* buffer) {
  ::operator delete(buffer, std::align_val_t{kCopyBufferAlignment});
}
