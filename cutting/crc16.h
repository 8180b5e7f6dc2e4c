#pragma once
// The two CRC-16s of the frames the program writes: that of the LAME extension's two checks, the
// reflected CRC with polynomial 0x8005 and initial value 0 (CRC-16/ARC), taken piece by piece;
// and the check word of a protected Layer III frame, the same polynomial unreflected from 0xFFFF.

#include <cstddef>
#include <cstdint>

// The CRC of the bytes before and these bytes, given the CRC of the bytes before (0 at first).
uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, size_t count);

// Writes the check word (bytes 4-5) of a protected Layer III frame whose header and side
// information, sideInfoLength bytes behind the check word, stand in frame: the CRC of header
// bytes 2-3 and the side information. An unprotected frame is left as it is.
void PutCheckWord(uint8_t* frame, uint32_t sideInfoLength);
