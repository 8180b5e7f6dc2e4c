/*
 * Works out the bytes that go in front of a piece's copied frames, and the text that describes
 * them. ReadPieceSource comes first, since its firstAudio and VBR values steer the planning.
 * MakePieceLead has PlanPieceLead choose where the copy starts, fills carrier frames with earlier
 * audio data, lists the piece's frames at their new offsets, takes a CRC over them and puts a
 * header frame in front. The lead does not hold the copied frames themselves: they follow it, from
 * copyFrom on.
 */
#include "cli/piece_parts.h"

#include <algorithm>
#include <cstring>

#include "analysis/bit_reservoir.h"
#include "analysis/frame_header.h"
#include "cutting/crc16.h"
#include "cutting/piece_header.h"
#include "cutting/priming.h"
#include "cutting/playing_time.h"
#include "ui/diagnosis.h"

namespace {

// The count bytes from `at`; false when the file no longer holds them all.
bool PeekWhole(File& file, uint64_t at, uint32_t count, ByteString& bytes) {
  bytes.resize(count);
  // A count of 0 succeeds without a read, so a file without tags passes.
  return count == 0 || PeekFileBytes(file, at, bytes.data(), count) == count;
}

}  // namespace

bool ReadPieceSource(File& file, const StreamInfo& info, const VbrHeader& vbr, PieceSource& source) {
  source = PieceSource{};
  source.isLayer3 = info.layerNumber == 3;
  source.vbr = vbr;
  // A VBR header takes up table entry 0, so audio starts at entry 1; otherwise the reset above
  // leaves 0.
  if (vbr.kind != VbrHeader::None) source.firstAudio = 1;
  // Where the scan found them, so that the copy takes the bytes that the scan passed over.
  return PeekWhole(file, 0, info.id3v2Length, source.id3v2) &&
         PeekWhole(file, info.streamEnd, info.endTagsLength, source.endTags);
}

// Keeps the furthest frame end seen, not the sum of the lengths, so bytes lying between frames
// count too: frames of 417 bytes at 1000 and 1427 give 1844 - 1000 = 844. The entry at begin is
// read even for an empty span, which gives 0.
uint64_t CopiedBytes(const FrameEntry* table, uint32_t begin, uint32_t end) {
  EntryDecoder decoded;
  uint64_t reach = table[begin].offset;
  for (uint32_t i = begin; i < end; ++i) {
    const uint64_t frameEnd = table[i].offset + static_cast<uint64_t>(decoded(table[i]).frameLength);
    if (frameEnd > reach) reach = frameEnd;
  }
  return reach - table[begin].offset;
}

namespace {

// The CRC of the input's bytes from `from`, count of them, after `crc`.
bool CrcOfInput(File& input, uint64_t from, uint64_t count, uint16_t& crc) {
  ByteString chunk(1 << 20);
  for (uint64_t done = 0; done < count;) {
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(count - done, chunk.size()));
    if (PeekFileBytes(input, from + done, chunk.data(), size) != size) return false;
    // The CRC runs on from chunk to chunk, so the result is the same as over one unbroken run.
    crc = UpdateCrc16(crc, chunk.data(), size);
    done += size;
  }
  return true;
}

struct ReachOfFrames {
  File& input;
  const FrameEntry* table;
};

// The callback that PlanPriming gets from PlanPieceLead; context must point to a ReachOfFrames.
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
  for (uint32_t k = copyFrom; k > first && filled < count; --k) {
    FrameHeader header{};
    DecodeFrameHeader(header, table[k - 1].rawHeader);
    if (!ValidateFrameHeader(header)) return false;
    const uint32_t holds = AudioDataBytes(header);
    // The tail fills from its end backwards, each frame giving its last bytes. With count 500 and
    // frames that hold 300 each, the nearest frame fills 200 to 499 and the one before it gives
    // its last 200 bytes for 0 to 199.
    const uint32_t take = std::min(holds, count - filled);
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
  if (!ValidateFrameHeader(header) || IsLayer3(header)) return kNotReadAgain;
  return std::string(kNotReadAgain) + ": the stream changes layer: frame " +
         std::to_string(first) + " is Layer III, frame " + std::to_string(copyFrom) +
         " Layer " + std::to_string(LayerNumber(header));
}

}  // namespace

bool PlanPieceLead(File& input, const FrameEntry* table, uint32_t frameCount, const PieceSource& source,
              uint32_t begin, uint32_t end, bool gapless, Priming& priming, std::string& error) {
  if (!gapless) {
    // A plain piece copies from its own first frame with nothing built or carried. One from the
    // middle of the source states delay 0 and padding kDecoderDelay.
    priming = Priming{begin, 0, 0, begin == source.firstAudio ? source.vbr.delay : 0,
                      std::max(end == frameCount ? source.vbr.padding : 0, kDecoderDelay)};
    return true;
  }
  FrameHeader first{};
  DecodeFrameHeader(first, table[source.firstAudio].rawHeader);
  ValidateFrameHeader(first);
  const GaplessSource whole{source.firstAudio, frameCount, SamplesPerFrame(first),
                            source.vbr.lameOffset != 0, source.vbr.delay, source.vbr.padding};
  const ReachOfFrames frames{input, table};
  return PlanPriming(whole, begin, end, ReachOf, &frames, priming, error);
}

bool MakePieceLead(File& input, const FrameEntry* table, uint32_t frameCount,
                   const PieceSource& source, uint32_t begin, uint32_t end, bool gapless,
                   PieceLead& lead, std::string& error) {
  Priming priming{};
  if (!PlanPieceLead(input, table, frameCount, source, begin, end, gapless, priming, error)) {
    return false;
  }
  // Set ahead of the steps that read the input, so that their early returns need no text of their
  // own; cleared once the lead is complete.
  error = kNotReadAgain;
  lead = PieceLead{};
  lead.copyFrom = priming.copyFrom;
  lead.built = priming.built;
  lead.carried = priming.carried;
  // The frames the header describes: the carrier's, then the copied ones, at their places in the
  // piece.
  ByteString carrier;  // the built frames, the carrier last
  std::vector<FrameEntry> frames;
  ByteString tail;
  if (!AudioDataBefore(input, table, source.firstAudio, priming.copyFrom, priming.carried, tail)) {
    return false;
  }
  for (uint32_t k = 0; k < priming.built; ++k) {
    // Only the last built frame carries data, because borrowed bytes must lie directly before the
    // first copied frame. With built 3 and carried 200, the frames carry 0, 0 and 200.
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
    // Taken before the frame is appended, so it is the frame's own start, counted from behind the
    // header frame.
    entry.offset = static_cast<uint32_t>(carrier.size());
    frames.push_back(entry);
    carrier.insert(carrier.end(), frame, frame + length);
  }
  const uint32_t start = table[priming.copyFrom].offset;
  for (uint32_t k = priming.copyFrom; k < end; ++k) {
    FrameEntry entry = table[k];
    // Moves the frame to its place behind the carrier, keeping the distances between frames: with
    // a carrier of 417 bytes and start 10000, a frame at 10417 comes to 834.
    entry.offset = static_cast<uint32_t>(carrier.size() + (entry.offset - start));
    frames.push_back(entry);
  }
  const uint64_t copied = CopiedBytes(table, priming.copyFrom, end);
  // The CRC covers the carrier and then the copied bytes, in the order they have in the piece; the
  // header frame is not part of it.
  uint16_t crc = UpdateCrc16(0, carrier.data(), carrier.size());
  if (!CrcOfInput(input, start, copied, crc)) return false;
  const VbrHeader& vbr = source.vbr;
  // The facts point into frames and the source's VBR header, so neither may change until the
  // header is built.
  const PieceFacts facts{frames.data(),
                         static_cast<uint32_t>(frames.size()),
                         carrier.size() + copied,
                         crc,
                         priming.delay,
                         priming.padding,
                         vbr.lameOffset != 0 ? vbr.lameExtension : nullptr,
                         static_cast<uint8_t>(vbr.hasQuality ? vbr.quality : 0)};
  lead.bytes.resize(kMaxFrameLength);
  // The buffer starts at the largest frame size and shrinks to the length actually built.
  lead.bytes.resize(BuildPieceHeader(facts, lead.bytes.data()));
  lead.headerLength = static_cast<uint32_t>(lead.bytes.size());
  lead.bytes.insert(lead.bytes.end(), carrier.begin(), carrier.end());
  error.clear();
  return true;
}

uint32_t PieceFrameCount(const FrameEntry* table, uint32_t count, const FileStamp& loaded,
                         std::string& note) {
  const std::string cutShort = CutShortText(table, count, loaded);
  note = cutShort.empty() ? "" : cutShort + ": that frame is left out";
  return cutShort.empty() ? count : count - 1;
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

std::string LeadText(const PieceLead& lead, uint32_t begin) {
  if (lead.bytes.empty()) return "";
  std::string text = ", behind a header frame of ";
  text.append(std::to_string(lead.headerLength)).append(" bytes that states them");
  // With begin 8, copyFrom 7 gives "frame 7", copyFrom 5 gives "frames 5-7", and copyFrom 8 adds
  // nothing, as no frame primes the piece.
  if (lead.copyFrom + 1 == begin) {
    text.append("; frame ").append(std::to_string(lead.copyFrom)).append(" before them primes the decoder");
  } else if (lead.copyFrom < begin) {
    text.append("; frames ").append(std::to_string(lead.copyFrom)).append("-");
    text.append(std::to_string(begin - 1)).append(" before them prime the decoder");
  }
  // built counts the carrier too, so built 3 with carried 200 means 2 silent frames. Carried bytes
  // need at least one built frame, or this unsigned subtraction would wrap.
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
