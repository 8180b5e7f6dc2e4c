#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/file_system.h"

namespace {

// kReadBufferSize is large enough that a frame walk over a file in the page cache costs one
// system call per quarter megabyte, small enough to stay in the cache while it is walked.
// Buffers start on a page, and a refill of a buffer larger than a page reads from the start of the
// page that holds the logical position: the kernel's copy out of the page cache runs at its best
// between places that stand alike in their pages, and on some processors at a fraction of that
// when the destination lies a few bytes past the source within a page. A step back a little behind
// the position then stays in the buffer too.
constexpr uint32_t kPageSize = 4096;

// Writes size bytes; returns how many went out before a failure, which puts the file in error.
uint32_t WriteAll(File& file, const uint8_t* data, uint32_t size) {
  uint32_t done = 0;
  while (done < size && !file.writeError) {
    uint32_t written = 0;
    if (WriteSystemFile(file, data + done, size - done, written) && written > 0) {
      done += written;
    } else {
      file.writeError = true;
    }
  }
  return done;
}

// Writes all of the buffer; on failure the file stays in error and the buffer is dropped.
bool Flush(File& file) {
  WriteAll(file, file.buffer, file.bufferFill);
  file.bufferFill = 0;
  return !file.writeError;
}

// One read at a position: the count that came, 0 at the end of the file or on an error, which
// sets readError.
uint32_t ReadAt(File& file, void* destination, uint32_t count, uint64_t position) {
  if (position >= file.readLimit) return 0;
  if (count > file.readLimit - position) count = static_cast<uint32_t>(file.readLimit - position);
  uint32_t got = 0;
  if (!ReadSystemFile(file.handle, destination, count, position, got)) {
    file.readError = true;
    file.readErrorCode = LastSystemError();
    return 0;
  }
  return got;
}

// Empties the buffer; it then starts at the logical position.
void EmptyBuffer(File& file) {
  file.bufferStart += file.bufferPos;
  file.bufferPos = 0;
  file.bufferFill = 0;
}

}  // namespace

bool AttachFile(File& file, intptr_t handle, bool writing, uint32_t bufferSize) {
  auto* buffer = static_cast<uint8_t*>(
      ::operator new(bufferSize, std::align_val_t{kPageSize}, std::nothrow));
  if (buffer == nullptr) {
    CloseSystemFile(handle);
    return false;
  }
  file = File{};
  file.handle = handle;
  file.writing = writing;
  file.buffer = buffer;
  file.bufferSize = bufferSize;
  if (!writing) AdviseSequentialReads(handle);
  return true;
}

bool AttachStandardOutput(File& file, intptr_t duplicate) {
  if (!AttachFile(file, duplicate, true, kWriteBufferSize)) return false;
  file.inPlace = true;
  return true;
}

void ReserveFileSpace(File& file, uint64_t size) {
  // Room is set aside from the start of a file, where the standard output may not stand.
  if (file.writing && !file.inPlace && size > file.reservedSize &&
      ReserveSystemFileSpace(file.handle, size)) {
    file.reservedSize = size;
  }
}

bool CloseFile(File& file) {
  if (!IsFileOpen(file)) return true;
  bool written = !file.writing || Flush(file);
  if (file.reservedSize != 0) GiveBackSystemFileSpace(file.handle, file.reservedSize);
  if (file.madeNonBlocking) RestoreStandardOutput(file);
  if (!CloseSystemFile(file.handle) && file.writing) written = false;
  ::operator delete(file.buffer, std::align_val_t{kPageSize});
  file = File{};
  return written;
}

bool IsFileOpen(const File& file) { return file.handle != -1; }

void LimitFileReads(File& file, uint64_t size) { file.readLimit = size; }

void LetWritesWaitWhile(File& file, bool (*keepWaiting)(const void*), const void* context) {
  file.writeWait = WriteWait{keepWaiting, context};
}

bool RefillFileBuffer(File& file) {
  const uint64_t position = FilePosition(file);
  const uint64_t start =
      file.bufferSize > kPageSize ? position & ~static_cast<uint64_t>(kPageSize - 1) : position;
  const auto behind = static_cast<uint32_t>(position - start);
  file.bufferStart = start;
  file.bufferFill = ReadAt(file, file.buffer, file.bufferSize, start);
  if (file.bufferFill > behind) {
    file.bufferPos = behind;
    return true;
  }
  // Nothing came at the position itself. A read from there tells the end of the file from an
  // error (a failing disk may give the bytes before the position and fail at it).
  file.bufferStart = position;
  file.bufferPos = 0;
  file.bufferFill = behind == 0 || file.readError
                        ? 0
                        : ReadAt(file, file.buffer, file.bufferSize, position);
  return file.bufferFill > 0;
}

uint32_t ReadFileBytesSlowly(File& file, void* destination, uint32_t count) {
  auto* out = static_cast<uint8_t*>(destination);
  uint32_t done = 0;
  while (done < count) {
    if (file.bufferPos >= file.bufferFill && count - done >= file.bufferSize) {
      // A run as large as the buffer goes straight to the caller, without a copy in between.
      EmptyBuffer(file);
      const uint32_t got = ReadAt(file, out + done, count - done, file.bufferStart);
      if (got == 0) break;
      file.bufferStart += got;
      done += got;
      continue;
    }
    if (file.bufferPos >= file.bufferFill && !RefillFileBuffer(file)) break;
    const uint32_t chunk = std::min(count - done, file.bufferFill - file.bufferPos);
    std::memcpy(out + done, file.buffer + file.bufferPos, chunk);
    file.bufferPos += chunk;
    done += chunk;
  }
  return done;
}

uint32_t WriteFileBytes(File& file, const void* source, uint32_t count) {
  const auto* in = static_cast<const uint8_t*>(source);
  uint32_t done = 0;
  // A run of half the buffer or more goes straight out, behind what was buffered before it.
  if (count >= file.bufferSize / 2) {
    if (file.bufferFill != 0 && !Flush(file)) return 0;
    return WriteAll(file, in, count);
  }
  while (done < count) {
    if (file.writeError) break;
    if (file.bufferFill == file.bufferSize && !Flush(file)) break;
    const uint32_t chunk = std::min(count - done, file.bufferSize - file.bufferFill);
    std::memcpy(file.buffer + file.bufferFill, in + done, chunk);
    file.bufferFill += chunk;
    done += chunk;
  }
  return done;
}

bool OverwriteFileBytes(File& file, uint64_t position, const void* source, uint32_t count) {
  if (file.bufferFill != 0 && !Flush(file)) return false;
  const auto* in = static_cast<const uint8_t*>(source);
  for (uint32_t done = 0; done < count;) {
    uint32_t written = 0;
    if (!WriteSystemFileAt(file.handle, in + done, count - done, position + done, written) ||
        written == 0) {
      file.writeError = true;
      return false;
    }
    done += written;
  }
  return true;
}

uint32_t PeekFileBytes(File& file, uint64_t position, void* destination, uint32_t count) {
  // Served from the buffer when it holds the whole run, as a look-ahead nearly always is.
  if (position >= file.bufferStart && position - file.bufferStart + count <= file.bufferFill) {
    std::memcpy(destination, file.buffer + (position - file.bufferStart), count);
    return count;
  }
  uint32_t done = 0;
  while (done < count) {
    const uint32_t got =
        ReadAt(file, static_cast<uint8_t*>(destination) + done, count - done, position + done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

uint64_t FilePosition(const File& file) { return file.bufferStart + file.bufferPos; }

bool SeekFileSlowly(File& file, int64_t distance, SeekOrigin origin, uint64_t& newPosition) {
  const int64_t base = origin == SeekOrigin::Begin ? 0 : static_cast<int64_t>(FilePosition(file));
  if (distance < -base) return false;
  const uint64_t target = static_cast<uint64_t>(base + distance);
  if (target >= file.bufferStart && target - file.bufferStart <= file.bufferFill) {
    file.bufferPos = static_cast<uint32_t>(target - file.bufferStart);
  } else {
    file.bufferStart = target;
    file.bufferPos = 0;
    file.bufferFill = 0;
  }
  newPosition = target;
  return true;
}
