#pragma once
// The seam inside the file layer: platform/file.cpp keeps the buffer and the logical position
// for every system, and each system's file.cpp opens, reads, writes and closes its handles.

#include <cstdint>

#include "platform/file.h"

// Gives an opened handle its buffer; on failure the handle is closed and false returned.
bool AttachFile(File& file, intptr_t handle, bool writing);

// One read of up to count bytes at a position, without moving the logical position: false on an
// error; got is 0 at or past the end of the file.
bool ReadSystemFile(intptr_t handle, void* destination, uint32_t count, uint64_t position,
                    uint32_t& got);
// One write at the file's own position: false on an error, else how many bytes went out (at
// least one).
bool WriteSystemFile(intptr_t handle, const void* source, uint32_t count, uint32_t& written);
// False when the system reports a failure, which for a file opened for writing may mean that
// written bytes were lost.
bool CloseSystemFile(intptr_t handle);
