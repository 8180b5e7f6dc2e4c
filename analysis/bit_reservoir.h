#pragma once
// The bit reservoir of Layer III: a frame may begin its audio data inside the frames before it.
// main_data_begin, the first field of the side information, says how many bytes back from the
// frame's side information that data starts. A cut whose first frame borrows bytes starts with
// audio that its own bytes cannot decode.
//
//   header   [check word]   side information
//   4 bytes  2 bytes when   main_data_begin: 9 bits (MPEG-1) or 8 bits (MPEG-2, MPEG-2.5)
//            protection 0

#include <cstdint>

#include "analysis/frame_header.h"
#include "analysis/stream_info.h"
#include "platform/file.h"

// The bytes that a frame borrows from the frames before it, from the frame's own bytes:
// `frameStart` points at its first header byte and holds `available` bytes; `header` is its
// header, accepted by ValidateFrameHeader. 0 for Layers I and II, which have no reservoir, and
// when the available bytes end before the field does.
uint32_t MainDataBegin(const FrameHeader& header, const uint8_t* frameStart, uint32_t available);

// The same for one frame of the table, read from the file without moving its position. False when
// the entry's header is not usable or the file ends, or fails, before the field does.
bool ReadMainDataBegin(File& file, const FrameEntry& entry, uint32_t& borrowed);
