#pragma once
// What the window plays of the loaded file: the bytes to feed a decoder and the samples of its
// output to drop and to keep, so that what is heard is what a piece of the range holds. A Layer III
// stretch plays as its gapless piece decodes: the frames that prime the decoder first (behind the
// carrier of the bytes they borrow), its delay dropped, exactly its samples kept. A Layer I or II
// stretch plays as its plain piece does, from the frame that holds its first sample. Every decoder
// plays through this one plan; a decoder that gives more or fewer samples at the start than the
// raw output these plans count (cutting/priming.h) says so in its lead.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/stream_info.h"
#include "cutting/piece_lead.h"
#include "platform/file.h"

// What to play of a range of frames: the range itself; around the cut (the last seconds before it,
// then the first seconds after it, to hear what a cut leaves out); or its ends (its first and last
// seconds). Around and the ends take kEdgeSeconds each side.
enum class PlayChoice : uint8_t { Range, AroundCut, Ends };
constexpr uint32_t kEdgeSeconds = 2;

// Bytes to feed in turn: from the plan's own built bytes (the primed piece's frames of silence
// and its carrier), or from the file.
struct PlayRun {
  uint64_t offset;
  uint32_t length;
  bool built;
};

// One stretch of sound: a decoder opened afresh is fed runs first to first + count - 1, drops the
// first `drop` samples it gives (a sample: one per channel) and plays the `keep` after them. Its
// first sample kept is sample `from` of the source's raw output, for a cursor over the file.
struct PlayPart {
  uint32_t firstRun, runCount;
  uint64_t drop, keep;
  uint64_t from;
};

struct PlayPlan {
  ByteString built;
  std::vector<PlayRun> runs;
  std::vector<PlayPart> parts;  // played one after the other
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t samplesPerFrame;
};

// The plan for frames begin to end - 1 of the loaded file (end its frame count: to its end; a
// cursor frame is a range to the end). decoderLead is what the decoder gives before the raw output's
// first sample (negative: what it leaves out of it). False with the reason when nothing would play
// (an empty range, nothing around a range that spans the file) or the input cannot be read.
bool PlanPlaying(File& input, const FrameEntry* table, uint32_t frameCount,
                 const PieceSource& source, uint32_t begin, uint32_t end, PlayChoice choice,
                 int32_t decoderLead, PlayPlan& plan, std::string& error);
