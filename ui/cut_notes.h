#pragma once
// What a front end tells about a cut or a piece besides its result: why a range was refused, what
// a cut copied, a last frame that pieces leave out, and the two things that most often spoil a
// lossless MP3 cut, which the frames show: a stale VBR header in the first frame, and a first
// frame that borrows audio data from the frames before it (the bit reservoir).

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/playing_time.h"
#include "analysis/stream_info.h"
#include "analysis/vbr_header.h"
#include "cutting/frame_copy.h"
#include "platform/file.h"

// The range as the cut job reads the texts, times counting from origin ticks after the start of
// frame first (ReadTimeRange). When it is refused, `why` says what was read and what the file
// allows.
bool ReadCutRange(const std::string& beginText, const std::string& endText, bool byTime,
                  const StreamInfo& info, const FrameEntry* table, uint32_t first,
                  uint32_t& begin, uint32_t& end, std::string& why, uint64_t origin = 0);

// "frames 100-199 (0:02.586-0:05.198), 41796 bytes": the range's times, from start to stop ticks,
// and its bytes as the copy takes them, with the gaps between frames or without them.
std::string CutSummary(const FrameEntry* table, uint32_t begin, uint32_t end, Gaps gaps,
                       uint64_t start, uint64_t stop);

// A piece's summary: its frames with the times of its span from..to of the decoders' raw output
// (Priming) on the decoded timeline, the one that a player shows and piece times are read on, and
// the span in samples on that timeline ("frames 98-193 (0:02.509-0:05.000), 15939 bytes, samples
// 110639-220500").
std::string PieceSummary(const FrameEntry* table, const VbrHeader& header, uint32_t begin,
                         uint32_t end, Gaps gaps, uint64_t from, uint64_t to);

// Warnings for a cut of frames begin to end - 1 of the table, whose first frame holds vbr; the
// input is read for the first frame's side information.
std::vector<std::string> CutWarnings(File& input, const FrameEntry* table, uint32_t frameCount,
                                     const VbrHeader& vbr, uint32_t begin, uint32_t end);

// How many of the table's count frames a piece may take: all of them, or all but a last one that
// the file (as loaded) cuts short, which note then names ("" when none is left out).
uint32_t PieceFrameCount(const FrameEntry* table, uint32_t count, const FileStamp& loaded,
                         std::string& note);

// Why the split job could not make a piece's lead (its leadError), with what the program can see
// of the cause when the input could not be read again: readErrorCode is the system's code for the
// read that failed (0 for none), end the piece's end.
std::string LeadFailureText(const std::string& input, const std::string& leadError,
                            uint32_t readErrorCode, const FileStamp& loaded,
                            const FrameEntry* table, uint32_t count, uint32_t end);

// "Info at frame 0, 11485 frames, 4,801,344 bytes"; "none" for no header.
std::string VbrHeaderText(const VbrHeader& header);

// 4801344 as "4,801,344".
std::string WithThousands(uint64_t value);
