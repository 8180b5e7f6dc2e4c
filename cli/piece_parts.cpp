#include "cli/piece_parts.h"

#include <algorithm>

#include "analysis/frame_header.h"
#include "cutting/crc16.h"
#include "cutting/piece_header.h"
#include "cutting/playing_time.h"

namespace {

constexpr uint32_t kId3v1Length = 128;
constexpr uint32_t kId3v2HeaderLength = 10;
constexpr uint8_t kId3v2FooterFlag = 0x10;
constexpr uint32_t kDelayAt = 21;  // in the LAME extension: delay, padding, 12 bits each

uint32_t SynchSafe(const uint8_t* bytes) {
  return (bytes[0] & 0x7Fu) << 21 | (bytes[1] & 0x7Fu) << 14 | (bytes[2] & 0x7Fu) << 7 |
         (bytes[3] & 0x7Fu);
}

ByteString Peek(File& file, uint64_t at, uint32_t count) {
  ByteString bytes(count);
  bytes.resize(PeekFileBytes(file, at, bytes.data(), count));
  return bytes;
}

// The ID3v2 tag at the start, with its footer when it has one; the ID3v1 tag at the end.
void ReadTags(File& file, const StreamInfo& info, PieceSource& source) {
  if (info.hasId3v2 == 1) {
    const ByteString header = Peek(file, 0, kId3v2HeaderLength);
    if (header.size() == kId3v2HeaderLength) {
      const uint32_t footer = (header[5] & kId3v2FooterFlag) != 0 ? kId3v2HeaderLength : 0;
      source.id3v2 = Peek(file, 0, kId3v2HeaderLength + SynchSafe(&header[6]) + footer);
    }
  }
  uint64_t size = 0;
  if (info.hasId3v1 == 1 && GetFileSize(file, size) && size >= kId3v1Length) {
    source.id3v1 = Peek(file, size - kId3v1Length, kId3v1Length);
  }
}

}  // namespace

bool ReadPieceSource(const std::string& path, const FrameTable* table, const StreamInfo& info,
                     PieceSource& source) {
  source = PieceSource{};
  source.isLayer3 = info.layerNumber == 3;
  File file{};
  if (!OpenFileForReading(file, path.c_str())) return false;
  const bool read = FindVbrHeader(file, table, info.frameCount, source.vbr);
  ReadTags(file, info, source);
  CloseFile(file);
  if (!read) return false;
  if (source.vbr.kind != VbrHeader::None) source.firstAudio = 1;
  if (source.vbr.lameOffset != 0) {
    const uint8_t* at = source.vbr.lameExtension + kDelayAt;
    source.delay = static_cast<uint32_t>(at[0]) << 4 | at[1] >> 4;
    source.padding = (at[1] & 0x0Fu) << 8 | at[2];
  }
  return true;
}

uint64_t CopiedBytes(const FrameTable* table, uint32_t begin, uint32_t end) {
  EntryDecoder decoded;
  uint64_t reach = table[begin].offset;
  for (uint32_t i = begin; i < end; ++i) {
    const uint64_t frameEnd = table[i].offset + static_cast<uint64_t>(decoded(table[i]).frameLength);
    if (frameEnd > reach) reach = frameEnd;
  }
  return reach - table[begin].offset;
}

bool MakePieceHeader(File& input, const FrameTable* table, uint32_t frameCount,
                     const PieceSource& source, uint32_t begin, uint32_t end, ByteString& frame) {
  const uint64_t bytes = CopiedBytes(table, begin, end);
  uint16_t crc = 0;
  ByteString chunk(1 << 20);
  for (uint64_t done = 0; done < bytes;) {
    const auto count = static_cast<uint32_t>(bytes - done < chunk.size() ? bytes - done : chunk.size());
    if (PeekFileBytes(input, table[begin].offset + done, chunk.data(), count) != count) return false;
    crc = UpdateCrc16(crc, chunk.data(), count);
    done += count;
  }
  const VbrHeader& vbr = source.vbr;
  const PieceFacts facts{table + begin,
                         end - begin,
                         bytes,
                         crc,
                         begin == source.firstAudio ? source.delay : 0,
                         std::max(end == frameCount ? source.padding : 0, kDecoderDelay),
                         vbr.lameOffset != 0 ? vbr.lameExtension : nullptr,
                         static_cast<uint8_t>(vbr.hasQuality ? vbr.quality : 0)};
  frame.resize(kMaxFrameLength);
  frame.resize(BuildPieceHeader(facts, frame.data()));
  return true;
}
