#pragma once
// The seam inside the file layer: platform/file.cpp keeps the buffer and the logical position
// for every system, and each system's file.cpp opens, reads, writes and closes its handles.

#include <cstdint>

#include "platform/file.h"

// Gives an opened handle its buffer of bufferSize bytes (kReadBufferSize or another size for
// reading, kWriteBufferSize for writing); on failure the handle is closed and false returned.
bool AttachFile(File& file, intptr_t handle, bool writing, uint32_t bufferSize);
// The same for a duplicate of the standard output's handle, which is then written in place.
bool AttachStandardOutput(File& file, intptr_t duplicate);

// One read of up to count bytes at a position, without moving the logical position: false on an
// error; got is 0 at or past the end of the file.
bool ReadSystemFile(intptr_t handle, void* destination, uint32_t count, uint64_t position,
                    uint32_t& got);
// The system's code for the error of the call that failed last on this thread.
uint32_t LastSystemError();
// One write at the file's own position: false on an error, else how many bytes went out (at
// least one). A write that must wait for room waits as file.writeWait says (writeStopped set when
// it gave up).
bool WriteSystemFile(File& file, const void* source, uint32_t count, uint32_t& written);
// One write at a position of a regular file: false on an error, else how many bytes went out.
// Where the next plain write goes is the system's to keep as it was.
bool WriteSystemFileAt(intptr_t handle, const void* source, uint32_t count, uint64_t position,
                       uint32_t& written);
// Gives the standard output back as the program found it, before the duplicate is closed.
void RestoreStandardOutput(const File& file);
// False when the system reports a failure, which for a file opened for writing may mean that
// written bytes were lost.
bool CloseSystemFile(intptr_t handle);

// Hints, where the system takes them. A handle opened for reading will be read from its start to
// its end, so the system may read further ahead from the disk.
void AdviseSequentialReads(intptr_t handle);
// Sets room aside for a file opened for writing to grow to size bytes from its start, without
// changing its size; false where the system cannot.
bool ReserveSystemFileSpace(intptr_t handle, uint64_t size);
// Gives back the room set aside (reserved bytes from the start) that lies behind the file's end,
// before the close; false when that failed, and the bytes written are there either way.
bool GiveBackSystemFileSpace(intptr_t handle, uint64_t reserved);
