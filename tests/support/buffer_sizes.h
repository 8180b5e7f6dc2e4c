#pragma once
// The read buffers that the tests feed their streams through: a byte, a few bytes, less than the
// longest frame, and the program's own, so that the buffer's edges fall anywhere. Under Wine each
// read of a Windows build is a round trip to the emulator; the byte-sized buffers, which the file
// layer's shared code serves alike on both systems, are tried on Linux only.

#include <cstdint>
#include <vector>

#include "platform/file.h"

#ifdef _WIN32
inline const std::vector<uint32_t> kTestBufferSizes = {512, kReadBufferSize};
#else
inline const std::vector<uint32_t> kTestBufferSizes = {1, 17, 512, kReadBufferSize};
#endif
