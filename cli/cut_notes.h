#pragma once
// What the command line tells about a cut besides its result: why a range was refused, what a cut
// copied, and the two things that most often spoil a lossless MP3 cut, which the frames show: a
// stale VBR header in the first frame, and a first frame that borrows audio data from the frames
// before it (the bit reservoir).

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"
#include "cutting/playing_time.h"
#include "platform/file.h"

// The reason the command line gives for an output that exists and is left as it is.
constexpr const char* kKeptOutput = "exists; --no-clobber leaves it as it is";

// The range as the cut job reads the texts. When it is refused, `why` says what was read and what
// the file allows.
bool ReadCutRange(const std::string& beginText, const std::string& endText, bool byTime,
                  const StreamInfo& info, uint32_t& begin, uint32_t& end, std::string& why);

// "frames 100-199 (0:02.612-0:05.224), 41796 bytes": the times from the frames' own sample counts
// and rates (as PlayingMilliseconds reckons them), the bytes as the copy takes them. before: the
// playing time of the frames before begin.
std::string CutSummary(const FrameEntry* table, uint32_t begin, uint32_t end, PlayingTime before);

// Warnings for a cut of frames begin to end - 1 of the table, whose first frame holds vbr; the
// input is read for the first frame's side information.
std::vector<std::string> CutWarnings(File& input, const FrameEntry* table, uint32_t frameCount,
                                     const VbrHeader& vbr, uint32_t begin, uint32_t end);

// "Info at frame 0, 11485 frames, 4,801,344 bytes"; "none" for no header.
std::string VbrHeaderText(const VbrHeader& header);

// 4801344 as "4,801,344".
std::string WithThousands(uint64_t value);
