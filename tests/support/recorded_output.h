#pragma once
// An audio output that plays nothing and keeps every sample handed to it, in the place of the
// system's (platform/audio.h), for the tests of what the play job hands its output.

#include <cstdint>
#include <vector>

namespace recorded_output {

// What the last output opened was handed, and its format.
const std::vector<int16_t>& Samples();
uint32_t SampleRate();
uint32_t Channels();

}  // namespace recorded_output
