/*
 * Works out and builds what goes in front of a piece's copied frames. PlanPieceLead turns a frame
 * range or a span of samples into a Priming. MakePieceLead follows that plan to build the carrier
 * and silent frames and to list every audio frame at its place in the piece. StatePieceHeader
 * writes the header frame from that list, so it must come after. The music CRC it takes starts
 * from lead.builtCrc, which CrcOfCopiedBytes can carry on over the copied frames. All three steps
 * take the PieceSource that ReadPieceSource fills.
 */
#include "cutting/piece_lead.h"

#include <algorithm>
#include <cstring>

#include "analysis/bit_reservoir.h"
#include "analysis/frame_header.h"
#include "analysis/playing_time.h"
#include "cutting/crc16.h"
#include "cutting/frame_copy.h"
#include "cutting/piece_header.h"

namespace {

// The count bytes from `at`; false when the file no longer holds them all.
bool PeekWhole(File& file, uint64_t at, uint32_t count, ByteString& bytes) {
  bytes.resize(count);
  // A count of 0 succeeds without a read, so a file without tags is no failure.
  return count == 0 || PeekFileBytes(file, at, bytes.data(), count) == count;
}

}  // namespace

bool ReadPieceSource(File& file, const StreamInfo& info, const VbrHeader& vbr, PieceSource& source) {
  source = PieceSource{};
  source.isLayer3 = info.layerNumber == 3;
  source.vbr = vbr;
  source.firstAudio = FirstAudioFrame(vbr);
  // Where the scan found them, so that the copy takes the bytes that the scan passed over.
  return PeekWhole(file, 0, info.id3v2Length, source.id3v2) &&
         PeekWhole(file, info.streamEnd, info.endTagsLength, source.endTags);
}

namespace {

// The CRC of the input's bytes from `from`, count of them, after `crc`, read through chunk.
bool CrcOfInput(File& input, uint64_t from, uint64_t count, ByteString& chunk, uint16_t& crc) {
  // The chunk's size is the step of this loop, so the chunk must not be empty. When a read falls
  // short, crc has already taken in the chunks before it.
  for (uint64_t done = 0; done < count;) {
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk.size()));
    if (PeekFileBytes(input, from + done, chunk.data(), size) != size) return false;
    crc = UpdateCrc16(crc, chunk.data(), size);
    done += size;
  }
  return true;
}

struct ReachOfFrames {
  File& input;
  const FrameEntry* table;
};

// The callback that PlanPriming gets, with a ReachOfFrames behind the untyped context. The frame's
// own audio bytes follow from its header in the table, but what it borrows from earlier frames has
// to be read from the input.
FrameReach ReachOf(const void* context, uint32_t frame) {
  const auto& frames = *static_cast<const ReachOfFrames*>(context);
  FrameHeader header{};
  DecodeFrameHeader(header, frames.table[frame].rawHeader);
  ValidateFrameHeader(header);
  uint32_t borrowed = 0;
  ReadMainDataBegin(frames.input, frames.table[frame], borrowed);
  return {borrowed, AudioDataBytes(header)};
}

// The last count bytes of audio data that the frames before copyFrom hold, back to the source's
// first audio frame; zeros where they run out, as a decoder's reservoir would have held nothing.
bool AudioDataBefore(File& input, const FrameEntry* table, uint32_t first, uint32_t copyFrom,
                     uint32_t count, ByteString& tail) {
  tail.assign(count, 0);
  uint32_t filled = 0;
  // Fills tail from its end towards its front, walking back frame by frame. With count 500 and a
  // last frame that holds 300, those go to tail[200] to tail[499]; if the frame before holds 400,
  // only its last 200 bytes are taken, for tail[0] to tail[199]. Whatever is not reached keeps its
  // zeros.
  for (uint32_t k = copyFrom; k > first && filled < count; --k) {
    FrameHeader header{};
    DecodeFrameHeader(header, table[k - 1].rawHeader);
    if (!ValidateFrameHeader(header)) return false;
    const uint32_t holds = AudioDataBytes(header);
    const uint32_t take = std::min(holds, count - filled);
    // Audio data ends where the frame ends, so the last take bytes are counted back from there.
    const uint64_t from = table[k - 1].offset + static_cast<uint64_t>(header.frameLength) - take;
    if (PeekFileBytes(input, from, tail.data() + count - filled - take, take) != take) return false;
    filled += take;
  }
  return true;
}

// Why no carrier frame could be built like frame copyFrom: the stream changes layer between the
// source's first audio frame and it.
std::string LayerChangeText(const FrameEntry* table, uint32_t first, uint32_t copyFrom) {
  FrameHeader header{};
  DecodeFrameHeader(header, table[copyFrom].rawHeader);
  // Only a valid header of another layer proves a layer change; otherwise the general text stands.
  if (!ValidateFrameHeader(header) || IsLayer3(header)) return kNotReadAgain;
  return std::string(kNotReadAgain) + ": the stream changes layer: frame " +
         std::to_string(first) + " is Layer III, frame " + std::to_string(copyFrom) +
         " Layer " + std::to_string(LayerNumber(header));
}

}  // namespace

// The samples per frame come from the first audio frame alone and stand for the whole source.
GaplessSource WholeSource(const FrameEntry* table, uint32_t frameCount, const PieceSource& source) {
  FrameHeader first{};
  DecodeFrameHeader(first, table[source.firstAudio].rawHeader);
  ValidateFrameHeader(first);
  return {source.firstAudio, frameCount, SamplesPerFrame(first), source.vbr.lameOffset != 0,
          source.vbr.delay, source.vbr.padding};
}

bool PlanPieceLead(File& input, const FrameEntry* table, uint32_t frameCount,
                   const PieceSource& source, uint32_t begin, uint32_t end, uint64_t from,
                   uint64_t to, bool gapless, Priming& priming, std::string& error) {
  const GaplessSource whole = WholeSource(table, frameCount, source);
  // A plain piece gets the span of its frames, whatever from and to were passed in. Both are
  // copies here, so the caller finds the final span in priming.
  if (!gapless || to == 0) FrameSpan(whole, begin, end, from, to);
  if (!gapless) {
    // A plain plan copies from begin itself, with nothing built and nothing carried.
    priming = Priming{begin, 0, 0, begin == source.firstAudio ? source.vbr.delay : 0,
                      std::max(end == frameCount ? source.vbr.padding : 0, kDecoderDelay),
                      begin, end, from, to, false};
    return true;
  }
  // This context lives on the stack and is valid only during the call below.
  const ReachOfFrames frames{input, table};
  return PlanPriming(whole, from, to, ReachOf, &frames, priming, error);
}

bool MakePieceLead(File& input, const FrameEntry* table, const PieceSource& source,
                   const Priming& priming, uint32_t end, PieceLead& lead, std::string& error) {
  // Set up front for the failed reads below; a carrier that cannot be built replaces it, and
  // success clears it.
  error = kNotReadAgain;
  lead = PieceLead{};
  ByteString tail;
  if (!AudioDataBefore(input, table, source.firstAudio, priming.copyFrom, priming.carried, tail)) {
    return false;
  }
  for (uint32_t k = 0; k < priming.built; ++k) {
    // Only the last built frame touches the copied ones, so it alone carries borrowed bytes. With
    // built 3 and carried 400, the first two frames get 0 bytes and the third gets 400.
    const uint32_t carried = k + 1 == priming.built ? priming.carried : 0;
    uint8_t frame[kMaxFrameLength];
    const uint32_t length =
        BuildCarrierFrame(table[priming.copyFrom].rawHeader, tail.data(), carried, frame);
    if (length == 0) {
      error = LayerChangeText(table, source.firstAudio, priming.copyFrom);
      return false;
    }
    FrameEntry entry{};
    std::memcpy(entry.rawHeader, frame, 4);
    // Offsets count from the first built frame; BuildPieceHeader adds the header frame's length
    // itself.
    entry.offset = static_cast<uint32_t>(lead.built.size());
    lead.frames.push_back(entry);
    lead.built.insert(lead.built.end(), frame, frame + length);
  }
  // The copied frames follow each other whole, the bytes between them in the source left out.
  auto place = static_cast<uint32_t>(lead.built.size());
  // Only the offset changes, from the place in the source to the place in the piece. Behind one
  // built frame of 417 bytes, copied frames of 418 and 417 bytes get offsets 417 and 835.
  for (uint32_t k = priming.copyFrom; k < end; ++k) {
    FrameEntry entry = table[k];
    entry.offset = place;
    lead.frames.push_back(entry);
    place += LookUpFrameSize(entry.rawHeader).length;
  }
  lead.audioBytes = lead.built.size() + CopiedLength(table, priming.copyFrom, end, Gaps::Left);
  lead.builtCrc = UpdateCrc16(0, lead.built.data(), lead.built.size());
  error.clear();
  return true;
}

void StatePieceHeader(const PieceSource& source, const Priming& priming, uint16_t musicCrc,
                      PieceLead& lead) {
  const VbrHeader& vbr = source.vbr;
  // The facts point into lead.frames, so MakePieceLead must have filled it. A null LAME extension
  // makes BuildPieceHeader write its own.
  const PieceFacts facts{lead.frames.data(),
                         static_cast<uint32_t>(lead.frames.size()),
                         lead.audioBytes,
                         musicCrc,
                         priming.delay,
                         priming.padding,
                         vbr.lameOffset != 0 ? vbr.lameExtension : nullptr,
                         static_cast<uint8_t>(vbr.hasQuality ? vbr.quality : 0)};
  // Makes room for the longest frame first, then cuts to the length really written. If no header
  // can be built, that length is 0 and lead.header ends up empty.
  lead.header.resize(kMaxFrameLength);
  lead.header.resize(BuildPieceHeader(facts, lead.header.data()));
}

bool CrcOfCopiedBytes(File& input, const FrameEntry* table, uint32_t begin, uint32_t end,
                      uint16_t& crc) {
  // Run by run of frames that lie back to back, as the copy takes them.
  ByteString chunk(1 << 20);
  for (uint32_t first = begin; first < end;) {
    uint64_t runEnd = table[first].offset;
    uint32_t next = first;
    // The first test always holds, since runEnd starts as that frame's offset, so each run takes
    // at least one frame and the outer loop moves on. Frames of 417, 418 and 417 bytes at offsets
    // 0, 417 and 1000 give one run from 0 to 835 and another from 1000.
    for (; next < end && table[next].offset == runEnd; ++next) {
      runEnd += LookUpFrameSize(table[next].rawHeader).length;
    }
    if (!CrcOfInput(input, table[first].offset, runEnd - table[first].offset, chunk, crc)) {
      return false;
    }
    first = next;
  }
  return true;
}

std::string NoHeaderForLayer(int32_t layer, bool gapless) {
  const std::string stream = "a Layer " + std::to_string(layer) + " stream";
  if (gapless) {
    return "--gapless: no decoder honours a delay or padding in " + stream +
           " (they play its header frame as audio): the pieces are cut plain";
  }
  return "--fresh-header: " + stream + " states its length in its frame headers; no header frame "
         "is added";
}

std::string LeadText(uint32_t headerLength, const Priming& lead, uint32_t begin) {
  if (headerLength == 0) return "";
  std::string text = ", behind a header frame of ";
  text.append(std::to_string(headerLength)).append(" bytes that states them");
  // One priming frame is named alone, several as a range: copyFrom 7 and begin 10 give "frames
  // 7-9". When copyFrom equals begin, nothing is said of priming.
  if (lead.copyFrom + 1 == begin) {
    text.append("; frame ").append(std::to_string(lead.copyFrom)).append(" before them primes the decoder");
  } else if (lead.copyFrom < begin) {
    text.append("; frames ").append(std::to_string(lead.copyFrom)).append("-");
    text.append(std::to_string(begin - 1)).append(" before them prime the decoder");
  }
  // The carrier is counted among the built frames, so carried above 0 requires built to be at
  // least 1, or this unsigned difference wraps. Built 3 and carried 400 read as "after 2 frames of
  // silence and a frame that carries the 400 bytes they borrow".
  const uint32_t silent = lead.built - (lead.carried > 0 ? 1 : 0);
  if (silent > 0) {
    text.append(", after ").append(std::to_string(silent)).append(silent > 1 ? " frames" : " frame");
    text.append(" of silence");
  }
  if (lead.carried > 0) {
    text.append(silent > 0 ? " and a frame that carries the " : ", after a frame that carries the ");
    text.append(std::to_string(lead.carried)).append(" bytes they borrow");
  }
  return text;
}
