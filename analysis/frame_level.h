#pragma once
// The level of a frame read from its own data, without decoding it: one byte a frame, which the
// scan keeps beside the frame table.

#include <cstdint>

// The byte's values: unknown (a frame whose data cannot be read or does not hold together),
// digital silence (no audio bits at all), else 2 to 255 for -126.5 to 0 dBFS in half decibels.
constexpr uint8_t kLevelUnknown = 0;
constexpr uint8_t kLevelSilence = 1;
constexpr uint8_t kLevelLoudest = 255;

// The most bytes behind the header that FrameLevel reads: a Layer II frame's check word, bit
// allocation, scalefactor selection and scalefactors, two channels and 30 subbands at most.
constexpr uint32_t kLevelBytes = 176;

// The level of the frame whose accepted header is header (four bytes in file order), from the
// count bytes that follow the header (at most the rest of the frame; kLevelBytes are enough).
uint8_t FrameLevel(const uint8_t* header, const uint8_t* body, uint32_t count);

// A level of 2 or more in dBFS (the RMS of a full-scale square wave is 0 dBFS).
inline float LevelDecibels(uint8_t level) { return (static_cast<float>(level) - kLevelLoudest) * 0.5f; }
