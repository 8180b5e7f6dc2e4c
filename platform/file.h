#pragma once
// Files with exact-count reads and writes. Reads go through a buffer, so reading one byte is a
// memory access and a seek inside the buffer only moves in memory; the logical position that
// callers see is always the position their algorithms reason about.

#include <cstdint>
#include <span>

struct FileIdentity {
  uint64_t device;
  uint64_t inode;
};

// What tells one state of a file from another: which file it is, its size, when it was last
// written and when it last changed (in nanoseconds on Linux, in the system's 100 ns units on
// Windows). A program can set the time of writing back after a rewrite (touch -d), never the
// time of the change.
struct FileStamp {
  FileIdentity identity;
  uint64_t size;
  int64_t modified;
  int64_t changed;
};

inline bool SameFileStamp(const FileStamp& a, const FileStamp& b) {
  return a.identity.device == b.identity.device && a.identity.inode == b.identity.inode &&
         a.size == b.size && a.modified == b.modified && a.changed == b.changed;
}

// A write to a pipe, a FIFO or a device that has no room waits for it in short slices, asking
// keepWaiting(context) before each; once that says no, the write fails and writeStopped is set.
// Without keepWaiting it waits as long as it takes.
struct WriteWait {
  bool (*keepWaiting)(const void* context) = nullptr;
  const void* context = nullptr;
};

enum class SeekOrigin { Begin, Current };

// A file opened for reading buffers this many bytes unless its open asks for another size (a test
// may: the results are the same, only the system calls are more or fewer).
constexpr uint32_t kReadBufferSize = 256 * 1024;
// A file opened for writing buffers this many bytes.
constexpr uint32_t kWriteBufferSize = 1024 * 1024;

struct File {
  intptr_t handle = -1;      // the system's handle; -1 while closed
  bool writing = false;      // opened for writing: the buffer holds bytes not yet written
  bool readError = false;    // a read failed with an error, not at the end of the file
  uint32_t readErrorCode = 0;  // the system's code for that error (errno, GetLastError)
  bool writeError = false;   // a write failed; every later write returns 0
  uint8_t* buffer = nullptr;
  uint32_t bufferSize = 0;
  uint32_t bufferFill = 0;   // valid bytes in the buffer
  uint32_t bufferPos = 0;    // reading: logical position - bufferStart
  uint64_t bufferStart = 0;  // file position of buffer[0]
  uint64_t reservedSize = 0; // writing: the space set aside by ReserveFileSpace
  uint64_t readLimit = UINT64_MAX;  // reading: no byte at or past it is read
  bool inPlace = false;      // the standard output: written where it stands, never emptied
  bool madeNonBlocking = false;  // the standard output's writes were made to wait in slices; the
                                 // close gives it back as it was
  WriteWait writeWait{};
  bool writeStopped = false;     // a write gave up its wait because keepWaiting said so
};

// Neither open ever waits. A regular file stays locked until it is closed, for every process, and
// an open that another open's lock shuts out fails at once: an open for writing has the file
// alone; opens for reading share it on Linux, while Windows shares nothing with any open.
// Opens an existing regular file for reading, through a buffer of bufferSize bytes (one at
// least). A directory, a device or a FIFO is refused.
bool OpenFileForReading(File& file, const char* path, uint32_t bufferSize = kReadBufferSize);
// Opens a file for writing, creating it when it does not exist, and truncates nothing: for devices
// and FIFOs, and the new files that an OutputFile publishes (platform/output_file.h). A file that
// another open holds is left as it was. A FIFO opens only when a reader has it open already.
// kStandardOutputPath opens the process's standard output instead.
bool OpenFileForWriting(File& file, const char* path);
// Creates a file for writing that must not exist yet, with the mode a plain create gives; fails
// when the name is taken (EEXIST, ERROR_FILE_EXISTS), also by a link that leads nowhere.
bool OpenNewFileForWriting(File& file, const char* path);
// The path under which OpenFileForWriting gives the process's standard output as the program was
// given it: never opened again by name, so a file that the shell appends to is appended to, a
// pipe or a socket is written as it is, and nothing there is emptied, locked or set aside. On
// Linux it is the system's own name for it; Windows has none, so there it is a name that no file
// can have.
extern const char kStandardOutputPath[];
// Asks the file system to set aside room for a file opened for writing to grow to size bytes, so
// that it places them at once instead of write by write; what the file holds does not change. A
// hint: nothing happens where the system cannot do it. The close gives back what was not used.
void ReserveFileSpace(File& file, uint64_t size);
// Writes what is buffered and closes. False when buffered bytes could not be written.
bool CloseFile(File& file);
bool IsFileOpen(const File& file);

// Reads up to count bytes and returns how many came; fewer means the end of the file, or a read
// error when file.readError is set. (Inline below; this is the part that refills the buffer.)
uint32_t ReadFileBytesSlowly(File& file, void* destination, uint32_t count);
// Writes count bytes (buffered) and returns how many were taken; fewer means a write failure,
// also one found while writing out bytes that earlier calls had buffered.
uint32_t WriteFileBytes(File& file, const void* source, uint32_t count);
// Writes what is buffered, then count bytes over those at position of a regular file opened for
// writing: for a field that can only be known once what follows it is written. The next writes
// go on where they would have. False when a write failed.
bool OverwriteFileBytes(File& file, uint64_t position, const void* source, uint32_t count);
// Reads count bytes at an absolute position without moving the logical position.
uint32_t PeekFileBytes(File& file, uint64_t position, void* destination, uint32_t count);

// Seeks and peeks are for files opened for reading; a file opened for writing is written in order.
// Moves the logical position; false (and no move) when it would fall before the start of the file.
// A position past the end of the file is allowed: the next read then falls short.
// (Inline below for a forward seek inside the buffer; this is the rest.)
bool SeekFileSlowly(File& file, int64_t distance, SeekOrigin origin, uint64_t& newPosition);
uint64_t FilePosition(const File& file);
// The full 64-bit size; callers that work with 32-bit offsets take its low 32 bits.
bool GetFileSize(const File& file, uint64_t& size);
bool GetFileIdentity(const File& file, FileIdentity& identity);
bool GetFileStamp(const File& file, FileStamp& stamp);
// How writes that wait for room end early (see WriteWait).
void LetWritesWaitWhile(File& file, bool (*keepWaiting)(const void*), const void* context);
// Reads end at size, however far the file grows while it is read: it is read as it was when its
// size was taken.
void LimitFileReads(File& file, uint64_t size);

// Refills the buffer at the logical position, when what it held is used up. False, with the buffer
// empty, when no byte comes (the end of the file, or readError).
bool RefillFileBuffer(File& file);

// The bytes that the buffer holds from the logical position on, refilled when none are left: at
// least one, or none at the end of the file (or after a read error, readError). For a routine that
// looks through them where they are and then takes those it used with TakeBufferedBytes. A peek
// leaves them as they are; a read or a seek may refill the buffer, and only the next
// BufferedBytes then gives valid ones.
inline std::span<const uint8_t> BufferedBytes(File& file) {
  if (file.bufferPos >= file.bufferFill && !RefillFileBuffer(file)) return {};
  return {file.buffer + file.bufferPos, file.bufferFill - file.bufferPos};
}

// Moves the logical position over the first count bytes that BufferedBytes gave.
inline void TakeBufferedBytes(File& file, uint32_t count) { file.bufferPos += count; }

// Reads of a few bytes and seeks within the buffer stay in memory here unless the buffer runs out.
inline uint32_t ReadFileBytes(File& file, void* destination, uint32_t count) {
  if (count <= file.bufferFill - file.bufferPos) {  // bufferPos never passes bufferFill
    __builtin_memcpy(destination, file.buffer + file.bufferPos, count);
    file.bufferPos += count;
    return count;
  }
  return ReadFileBytesSlowly(file, destination, count);
}

inline bool SeekFile(File& file, int64_t distance, SeekOrigin origin, uint64_t& newPosition) {
  if (origin == SeekOrigin::Current && distance >= 0 &&
      static_cast<uint64_t>(distance) <= file.bufferFill - file.bufferPos) {
    file.bufferPos += static_cast<uint32_t>(distance);
    newPosition = file.bufferStart + file.bufferPos;
    return true;
  }
  return SeekFileSlowly(file, distance, origin, newPosition);
}
