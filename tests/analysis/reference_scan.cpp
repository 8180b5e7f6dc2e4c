/*
 * Works out from a file's bytes the result text, summary, frame table, levels and reported
 * positions of a scan. Scan makes one Walk, whose Steps skips what precedes the stream, finds the
 * tags at the end, searches for a sync and then follows the frames by their lengths. Examine
 * decodes headers for both the walk and its look-ahead. The order matters: the stream's start
 * bounds the tag search, whose result bounds the reader before the walk begins. Frames and sums
 * gather in the Walk and reach the result only through End.
 */
#include "tests/analysis/reference_scan.h"

#include <algorithm>
#include <cstring>

#include "analysis/frame_level.h"

namespace reference {

namespace {

// A header as ISO/IEC 11172-3 and 13818-3 define it, free format (index 0) refused.
struct Header {
  // While this is false, bitrate, sampleRate, frameLength and samples are still 0, so it must be
  // tested before dividing or advancing by them.
  bool usable = false;
  uint32_t version = 0, layer = 0, sampleRateIndex = 0, channelMode = 0;
  uint32_t versionIndex = 0, layerIndex = 0;
  uint32_t bitrate = 0, sampleRate = 0, frameLength = 0, samples = 0;
};

// kbit/s by [MPEG-1 or not][layer index][bit-rate index 1 to 14].
const uint32_t kBitrates[2][3][14] = {
    {{32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
const uint32_t kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

Header Examine(const uint8_t b[4]) {
  Header h;
  // The 11 sync bits as one number: 0xFF and a second byte of 0xE0 or more give 255 * 8 + 7 =
  // 2047.
  const uint32_t sync = b[0] * 8u + (b[1] >> 5);
  h.version = (b[1] >> 3) & 3;
  h.layer = (b[1] >> 1) & 3;
  const uint32_t bitrateIndex = b[2] >> 4;
  h.sampleRateIndex = (b[2] >> 2) & 3;
  const uint32_t padding = (b[2] >> 1) & 1;
  h.channelMode = b[3] >> 6;
  if (sync != 2047 || h.version == 1 || h.layer == 0) return h;
  if (bitrateIndex == 0 || bitrateIndex == 15 || h.sampleRateIndex == 3) return h;
  h.versionIndex = h.version == 3 ? 0 : h.version == 2 ? 1 : 2;
  h.layerIndex = 3 - h.layer;
  h.bitrate = kBitrates[h.versionIndex == 0 ? 0 : 1][h.layerIndex][bitrateIndex - 1];
  h.sampleRate = kSampleRates[h.versionIndex][h.sampleRateIndex];
  const uint32_t bps = h.bitrate * 1000;
  if (h.layerIndex == 0) {
    h.frameLength = (12 * bps / h.sampleRate + padding) * 4;
    h.samples = 384;
  } else if (h.layerIndex == 1) {
    h.frameLength = 144 * bps / h.sampleRate + padding;
    h.samples = 1152;
  } else if (h.versionIndex == 0) {
    // The division drops the fraction before the padding byte is added: 128 kbit/s at 44100 Hz
    // gives 417 bytes, or 418 padded.
    h.frameLength = 144 * bps / h.sampleRate + padding;
    h.samples = 1152;
  } else {
    h.frameLength = 72 * bps / h.sampleRate + padding;
    h.samples = 576;
  }
  h.usable = true;
  return h;
}

bool IsTag(const uint8_t* b) { return b[0] == 'T' && b[1] == 'A' && b[2] == 'G'; }

// The file: a position that may pass the end, reads of one byte at a time, none from `end` on.
struct Reader {
  const std::vector<uint8_t>& bytes;
  uint64_t position = 0;
  // Steps lowers this to where the end tags begin, so the walk reads none of their bytes; only
  // look-aheads that index the vector directly still see them.
  uint64_t end = bytes.size();

  bool Byte(uint8_t& byte) {
    if (position >= end) return false;
    byte = bytes[position++];
    return true;
  }
  // A short count means the end was reached; the bytes before it are already stored and the
  // position has moved past them.
  uint32_t Read(uint8_t* out, uint32_t count) {
    uint32_t got = 0;
    while (got < count && Byte(out[got])) ++got;
    return got;
  }
};

// Stream start: ID3v2 skipped, RIFF WAVE walked to "data", else the stream itself.
bool StreamStart(Reader& file, uint8_t first[3], uint32_t& consumed, StreamInfo& info) {
  auto read = [&](uint8_t* out, uint32_t count) {
    const uint32_t got = file.Read(out, count);
    consumed += got;
    return got == count;
  };
  uint8_t start[3];
  if (!read(start, 3)) return false;
  if (std::memcmp(start, "ID3", 3) == 0) {
    // Set before the rest of the tag header is read, so the flag holds even when the file ends
    // inside the tag.
    info.hasId3v2 = 1;
    uint8_t version[2], flags[1], size[4];
    if (!read(version, 2) || !read(flags, 1) || !read(size, 4)) return false;
    const uint32_t footer = version[0] == 4 && (flags[0] & 0x10) != 0 ? 10 : 0;
    // Each size byte counts for 7 bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257 bytes, without the 10
    // of the tag header.
    const uint32_t tagSize = ((size[0] * 128u + size[1]) * 128u + size[2]) * 128u + size[3] + footer;
    info.id3v2Length = 10 + tagSize;
    // This may pass the end of the file; the read of the first three stream bytes then fails.
    file.position += tagSize;
    consumed += tagSize;
    return read(first, 3);
  }
  if (std::memcmp(start, "RIF", 3) == 0) {
    uint8_t b[4];
    if (!read(b, 1) || b[0] != 'F') return false;
    if (!read(b, 4)) return false;
    if (!read(b, 4) || std::memcmp(b, "WAVE", 4) != 0) return false;
    for (;;) {
      if (!read(b, 4)) return false;
      if (std::memcmp(b, "data", 4) == 0) break;
      if (!read(b, 4)) return false;
      const uint64_t size = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint64_t>(b[3]) << 24;
      // Chunks are padded to an even length, so a size of 5 skips 6 bytes.
      const uint64_t skip = size + (size % 2);
      file.position += skip;
      // consumed without wrapping must equal the file position
      if (consumed + skip > UINT32_MAX) return false;
      consumed += static_cast<uint32_t>(skip);
    }
    // The data chunk's size is passed over unused; the stream's end comes from the tags at the end
    // of the file.
    if (!read(b, 4)) return false;
    if (!read(first, 3)) return false;
    info.isWaveEmbedded = 1;
    return true;
  }
  std::memcpy(first, start, 3);
  return true;
}

uint32_t Little32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24; }

// The tags at the end, none before `from`: ID3v1 in the last 128 bytes, with an APEv2 tag (found
// by its footer, with its header where the footer says so and it is there) before it; or the APEv2
// tag last and ID3v1 before it.
struct EndTags {
  uint64_t streamEnd;
  bool id3v1 = false, ape = false;
};

EndTags FindEndTags(const std::vector<uint8_t>& bytes, uint64_t from) {
  EndTags tags{bytes.size()};
  auto id3v1Ends = [&](uint64_t end) {
    // The length test comes first: it keeps the index inside the file and the tag from overlapping
    // what lies before the stream.
    return end >= from + 128 && std::memcmp(&bytes[end - 128], "TAG", 3) == 0;
  };
  auto apeLength = [&](uint64_t end) -> uint64_t {
    if (end < from + 32 || std::memcmp(&bytes[end - 32], "APETAGEX", 8) != 0) return 0;
    const uint64_t size = Little32(&bytes[end - 20]);
    // The size covers the items and the 32-byte footer but not the header, so less than 32 is no
    // valid size, and the header adds 32 below.
    if (size < 32 || size > end - from) return 0;
    const bool saysHeader = (Little32(&bytes[end - 12]) & 0x80000000u) != 0;
    if (saysHeader && end - size >= from + 32 && std::memcmp(&bytes[end - size - 32], "APETAGEX", 8) == 0) {
      return size + 32;
    }
    return size;
  };
  uint64_t end = bytes.size();
  if (id3v1Ends(end)) {
    tags.id3v1 = true;
    end -= 128;
  }
  if (const uint64_t ape = apeLength(end)) {
    tags.ape = true;
    end -= ape;
    // Looks before the APE tag only when no ID3v1 tag was last, so at most one of each kind is
    // taken off. With 1000 bytes, an ID3v1 tag last and an APE tag of size 100 with a header, the
    // stream ends at 1000 - 128 - 132 = 740.
    if (!tags.id3v1 && id3v1Ends(end)) {
      tags.id3v1 = true;
      end -= 128;
    }
  }
  tags.streamEnd = end;
  return tags;
}

class Walk {
 public:
  Walk(const std::vector<uint8_t>& bytes, size_t stopAt) : bytes_(bytes), file_{bytes}, stopAt_(stopAt) {}

  ScanResult Run() {
    result_.text = Steps();
    return result_;
  }

 private:
  const std::vector<uint8_t>& bytes_;
  Reader file_;
  size_t stopAt_;
  ScanResult result_;
  // Bytes consumed from the start of the file, counting the window c_: a full window begins at
  // position_ - 4.
  uint32_t position_ = 0;
  uint8_t c_[4] = {};
  std::vector<FrameEntry> frames_;
  std::vector<uint8_t> levels_;
  Header last_;
  uint32_t firstBitrate_ = 0;
  uint64_t bitrateSum_ = 0;
  uint32_t badFrames_ = 0;
  bool vbr_ = false;
  bool id3v1_ = false;
  EndTags tags_{};

  // The level of a frame from its bytes in the stream: unknown when the stream ends inside it.
  uint8_t Level(uint32_t offset, uint32_t length) const {
    if (uint64_t{offset} + length > tags_.streamEnd) return kLevelUnknown;
    // The subtraction cannot wrap: the shortest frame Examine can give is 24 bytes (Layer III, 8
    // kbit/s at 24000 Hz).
    const uint32_t count = std::min(length - 4, kLevelBytes);
    return FrameLevel(&bytes_[offset], &bytes_[offset + 4], count);
  }

  // Reports the read position; true when the stop is asked for here.
  bool ReportAndStop() {
    // Recorded before the test, so the report that stops the scan is itself in the list.
    result_.positions.push_back(position_);
    return stopAt_ != 0 && result_.positions.size() == stopAt_;
  }

  void Shift() {
    c_[0] = c_[1];
    c_[1] = c_[2];
    c_[2] = c_[3];
  }

  // A searched header stands only when what lies right behind its frame confirms it.
  bool Confirmed(const Header& h) const {
    // Bit rate and channel mode may differ in the following header; version, layer and sample rate
    // must agree.
    const uint64_t next = uint64_t{position_} - 4 + h.frameLength;
    if (next == tags_.streamEnd) return true;
    if (next + 4 > bytes_.size()) return false;
    const uint8_t* following = &bytes_[next];
    if (IsTag(following)) return true;
    const Header g = Examine(following);
    return g.usable && g.version == h.version && g.layer == h.layer &&
           g.sampleRateIndex == h.sampleRateIndex;
  }

  std::string Steps() {
    uint8_t first[3];
    if (!StreamStart(file_, first, position_, result_.info)) return "Can't read file";
    // Three stream bytes have been consumed by now, so position_ - 3 is where the stream starts.
    tags_ = FindEndTags(bytes_, position_ - 3);
    file_.end = tags_.streamEnd;
    std::memcpy(c_, first, 3);
    // This text differs from the one above in its capital F; the comparison with the real scan is
    // exact, so both spellings must stay.
    if (!file_.Byte(c_[3])) return "Can't read File";
    // The sync search.
    for (;;) {
      ++position_;
      if (ReportAndStop()) return "Canceled";
      if (c_[0] == 0xFF && (c_[1] & 0xE0) == 0xE0) break;
      Shift();
      if (!file_.Byte(c_[3])) return "Can't read File";
    }
    // The walk.
    for (;;) {
      Header h = Examine(c_);
      // Only the first frame needs confirming here; later headers are taken on their place right
      // behind a frame.
      const bool accepted = h.usable && (!frames_.empty() || Confirmed(h));
      if (!accepted) {
        if (IsTag(c_)) {
          id3v1_ = true;
          return End();
        }
        // Resynchronisation.
        uint8_t pattern[4] = {0xFF, 0xE0, 0x00, 0x00};
        bool wentBack = false;
        if (!frames_.empty()) {
          const FrameEntry& last = frames_.back();
          levels_.back() = kLevelUnknown;  // the frame that no frame followed
          std::memcpy(pattern, last.rawHeader, 4);
          // Keeps the sample rate bits and the lowest bit. The pattern names bits that must be
          // set, not equal values: after FF FB 90 64 it is FF FB 00 00, which FF FF also meets.
          pattern[2] &= 0x0D;
          pattern[3] = 0x00;
          // The search resumes just behind the last accepted header, inside its frame, since that
          // frame's length may have led astray. Three bytes go to c_[1] onwards because the loop
          // shifts before it reads.
          file_.position = last.offset + 4;
          if (file_.Read(c_ + 1, 3) != 3) return End();
          position_ = last.offset + 7;
          wentBack = true;
        }
        for (;;) {
          Shift();
          if (!file_.Byte(c_[3])) return End();
          ++position_;
          if (ReportAndStop()) return "Canceled";
          bool matches = true;
          for (int i = 0; i < 4; ++i) matches = matches && (c_[i] & pattern[i]) == pattern[i];
          if (!matches) continue;
          h = Examine(c_);
          if (!h.usable || !Confirmed(h)) continue;
          // Counts gaps that ended in a new frame, not the bytes skipped, nor a search that runs
          // out at the end.
          if (wentBack) ++badFrames_;
          break;
        }
      }
      // Accept and advance.
      FrameEntry entry;
      std::memcpy(entry.rawHeader, c_, 4);
      entry.offset = position_ - 4;
      frames_.push_back(entry);
      levels_.push_back(Level(entry.offset, h.frameLength));
      last_ = h;
      if (frames_.size() == 1) {
        firstBitrate_ = h.bitrate;
      } else if (h.bitrate != firstBitrate_) {
        vbr_ = true;
      }
      bitrateSum_ += h.bitrate;
      // The four header bytes are already read. A 417-byte frame at 0 moves the reader from 4 to
      // 417; the next header takes both positions to 421.
      file_.position += h.frameLength - 4;
      // A frame that ends where the tags at the end begin meets their ID3v1 tag.
      if (file_.position == tags_.streamEnd && tags_.id3v1) id3v1_ = true;
      if (file_.Read(c_, 4) != 4) return End();
      position_ += h.frameLength;
      if (ReportAndStop()) return "Canceled";
    }
  }

  std::string End() {
    if (frames_.empty()) return "Can't read File";
    StreamInfo& info = result_.info;
    const float versions[3] = {1.0f, 2.0f, 2.5f};
    info.mpegVersion = versions[last_.versionIndex];
    info.channelMode = static_cast<int32_t>(last_.channelMode);
    info.layerNumber = static_cast<int32_t>(last_.layerIndex + 1);
    info.sampleRate = static_cast<int32_t>(last_.sampleRate);
    const auto count = static_cast<uint32_t>(frames_.size());
    info.frameCount = count;
    info.averageBitrate = static_cast<uint32_t>(bitrateSum_ / count);
    info.badFrameCount = badFrames_;
    info.isVbr = vbr_ ? 1 : 0;
    info.hasId3v1 = id3v1_ ? 1 : 0;
    info.streamEnd = static_cast<uint32_t>(tags_.streamEnd);
    info.endTagsLength = static_cast<uint32_t>(bytes_.size() - tags_.streamEnd);
    // The last frame's sample count and rate stand for all frames, and the fraction is dropped:
    // 100 frames of 1152 at 44100 Hz give 2 seconds. The product is 64-bit because long tables
    // would overflow 32.
    info.durationSeconds = static_cast<uint32_t>(uint64_t{count} * last_.samples / last_.sampleRate);
    result_.table = frames_;
    result_.levels = levels_;
    // Smoothing waits for the end of the walk, because a resynchronisation can still turn the
    // latest level into unknown.
    SmoothLevels(result_.levels.data(), static_cast<uint32_t>(result_.levels.size()));
    return "Done";
  }
};

}  // namespace

// A new Walk for every scan, since its sums, frames and position are never reset.
ScanResult Scan(const std::vector<uint8_t>& file, size_t stopAt) { return Walk(file, stopAt).Run(); }

}  // namespace reference
