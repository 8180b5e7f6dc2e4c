#pragma once
// Random MPEG streams for the differential test and the fuzzers' seeds: frames of every version,
// layer and rate, junk, tags, cut-short frames, zeroed and shifted headers, inserted bytes, WAVE and
// ID3v2 wrappers, and byte-level mutations of all of it. Everything follows from the generator's
// seed, so a failing stream is made again from its number.

#include <cstdint>
#include <random>

#include "tests/support/frame_writer.h"

namespace fixture {

// A usable header (bit-rate index 1 to 14, no reserved field) with every other bit drawn.
uint32_t RandomHeader(std::mt19937& random);
// A stream as a damaged file might hold it: a wrapper or none, runs of frames with damage between
// them, and an ending (tags among them).
Bytes RandomStream(std::mt19937& random);
// Flips, overwrites, inserts and deletes a few bytes.
void Mutate(Bytes& bytes, std::mt19937& random);

}  // namespace fixture
