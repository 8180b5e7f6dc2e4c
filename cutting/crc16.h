#pragma once
// The CRC-16 of the LAME extension's two checks: the reflected CRC with polynomial 0x8005 and
// initial value 0 (CRC-16/ARC), taken piece by piece.

#include <cstddef>
#include <cstdint>

// The CRC of the bytes before and these bytes, given the CRC of the bytes before (0 at first).
uint16_t UpdateCrc16(uint16_t crc, const uint8_t* bytes, size_t count);
