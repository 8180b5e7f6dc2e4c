#include "analysis/frame_scanner.h"

#include <cstdlib>
#include <cstring>

#include "analysis/frame_header.h"
#include "analysis/stream_start.h"
#include "analysis/sync_search.h"
#include "jobs/result_texts.h"
#include "platform/memory.h"

namespace {

constexpr uint8_t kSyncPattern[4] = {0xFF, 0xE0, 0x00, 0x00};
// Keeps the sample-rate index and the private bit of the third header byte; drops the bit-rate
// index and the padding bit, which may change from frame to frame.
constexpr uint8_t kThirdBytePatternMask = 0x0D;

// The accepted frames in file order, grown as the walk goes.
struct FrameSequence {
  FrameEntry* entries = nullptr;
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t prepared = 0;  // entries whose pages were asked for at once (PrepareMemory)
};

// The pages of a long sequence are asked for a megabyte at a time, some way ahead of the entries
// written: a page fault for each would cost the walk of a file in the page cache a tenth of its
// time.
constexpr uint32_t kPrepareEntries = 128 * 1024;

void PrepareAhead(FrameSequence& frames) {
  if (frames.count + kPrepareEntries / 8 <= frames.prepared) return;
  const uint32_t room = frames.capacity - frames.prepared;
  const uint32_t more = room < kPrepareEntries ? room : kPrepareEntries;
  PrepareMemory(frames.entries + frames.prepared, sizeof(FrameEntry) * more);
  frames.prepared += more;
}

bool Append(FrameSequence& frames, const FrameEntry& entry) {
  if (frames.count == frames.capacity) {
    const uint32_t capacity = frames.capacity == 0 ? 4096 : frames.capacity * 2;
    void* grown = std::realloc(frames.entries, sizeof(FrameEntry) * capacity);
    if (grown == nullptr) return false;
    frames.entries = static_cast<FrameEntry*>(grown);
    frames.capacity = capacity;
  }
  frames.entries[frames.count++] = entry;
  return true;
}

// One run of the scan.
struct Scan {
  File& file;
  uint64_t fileSize;
  const JobProgress& progress;
  StreamInfo& info;
  uint32_t position = 0;       // the read position: bytes consumed from the start of the file
  uint32_t lastCount = 0;      // the position of the last byte searched or frame walked
  uint8_t candidate[4] = {};   // the four bytes that end at the read position
  FrameHeader header{};  // the candidate's, where it is decoded; WalkBufferedFrames decodes none
  FrameSequence frames{};
  uint32_t firstBitrate = 0;  // set with the first accepted frame
  uint64_t bitrateSum = 0;
  uint32_t badFrameCount = 0;
  bool isVbr = false;
  bool hasId3v1 = false;
  FrameTable* table = nullptr;  // the new table, once the walk has ended well
};

// How a resynchronisation ended.
enum class Resync { Found, EndOfWalk, Canceled, ReadError };

// A read that fell short: an error, or the end of the file.
bool ReadFailed(const Scan& scan) { return scan.file.readError; }

// A byte searched or a frame walked: false when the scan is to stop. The report is left out where
// the context lets it.
bool Progress(Scan& scan) {
  const uint32_t count = scan.position;
  const bool quiet = count > scan.lastCount && count < scan.progress.quietUntil;
  scan.lastCount = count;
  return quiet || scan.progress.unitDone(scan.progress.context, count);
}

void ShiftCandidate(Scan& scan) {
  scan.candidate[0] = scan.candidate[1];
  scan.candidate[1] = scan.candidate[2];
  scan.candidate[2] = scan.candidate[3];
}

bool IsSync(const uint8_t* c) { return c[0] == 0xFF && (c[1] & 0xE0) == 0xE0; }

bool IsTag(const uint8_t* c) { return c[0] == 'T' && c[1] == 'A' && c[2] == 'G'; }

bool MatchesPattern(const uint8_t* c, const uint8_t* pattern) {
  for (int i = 0; i < 4; ++i) {
    if ((c[i] & pattern[i]) != pattern[i]) return false;
  }
  return true;
}

// A search passes over a candidate that does not match its pattern, or whose header is unusable,
// with nothing but the report of its count; the frame sync and every resync pattern begin with
// 0xFF. Where the context lets those reports be left out, the search looks for the next 0xFF in
// the file's buffer instead and checks the candidate there, and leaves the candidate, the read
// position and the file as the byte-by-byte search would have left them just before it reads the
// last byte of the first candidate that it has to look at itself (or of the last one the buffer
// holds). Called where the search would shift the candidate by the next byte.
void PassOverCandidates(Scan& scan, const uint8_t* pattern) {
  const uint8_t* c = scan.candidate;
  // The next candidates begin with c1, c2 and c3, then with the bytes not read yet. A count that
  // follows a go-back is told.
  if (c[1] == 0xFF || c[2] == 0xFF || c[3] == 0xFF || scan.lastCount != scan.position) return;
  const uint32_t quietUntil = scan.progress.quietUntil;
  if (quietUntil <= scan.position + 1) return;
  uint32_t available;
  const uint8_t* bytes = BufferedFileBytes(scan.file, available);
  // Every byte passed over raises the count by one, and each count must stay below quietUntil.
  const uint32_t limit = available < quietUntil - 1 - scan.position ? available
                                                                    : quietUntil - 1 - scan.position;
  uint32_t passed = limit;  // bytes read
  // Up to the first 0xFF at memchr's pace, which nothing beats where there are none (zeros);
  // from there on pair by pair, where junk would make memchr stop every few hundred bytes.
  const auto* first =
      limit == 0 ? nullptr : static_cast<const uint8_t*>(std::memchr(bytes, 0xFF, limit));
  uint32_t from = first == nullptr ? limit : static_cast<uint32_t>(first - bytes);
  while (from < limit) {
    const uint32_t at = from + FindSyncCandidate(bytes + from, limit - from, pattern[1]);
    if (at >= limit) break;
    if (at + 3 >= limit) {  // the candidate's last byte is not here, or its count may not be left out
      passed = at;
      break;
    }
    if (MatchesPattern(bytes + at, pattern) && LookUpFrameSize(bytes + at).length != 0) {
      passed = at + 3;
      break;
    }
    from = at + 1;
  }
  if (passed == 0) return;
  if (passed >= 4) {
    std::memcpy(scan.candidate, bytes + passed - 4, 4);
  } else {
    std::memmove(scan.candidate, scan.candidate + passed, 4 - passed);
    std::memcpy(scan.candidate + 4 - passed, bytes, passed);
  }
  uint64_t ignored;
  SeekFile(scan.file, passed, SeekOrigin::Current, ignored);
  scan.position += passed;
  scan.lastCount = scan.position;
}


// A header found by searching may be a chance pattern in junk or in a frame's body. It is taken
// only when what stands right behind its frame confirms it: the end of the file, an ID3v1 tag, or
// a usable header of the same version, layer and sample rate. The look-ahead leaves the read
// position alone.
bool Confirmed(Scan& scan) {
  const uint64_t next = scan.position - 4ull + static_cast<uint32_t>(scan.header.frameLength);
  if (next == scan.fileSize) return true;
  uint8_t bytes[4];
  if (PeekFileBytes(scan.file, next, bytes, 4) != 4) return false;
  if (IsTag(bytes)) return true;
  FrameHeader following{};
  DecodeFrameHeader(following, bytes);
  return ValidateFrameHeader(following) && following.version == scan.header.version &&
         following.layer == scan.header.layer &&
         following.sampleRateIndex == scan.header.sampleRateIndex;
}

// Looks for the next frame: behind the last accepted header for one like it, or, before any
// frame was accepted, for the frame sync from the next byte on.
Resync Resynchronise(Scan& scan) {
  uint8_t pattern[4];
  bool wentBack = false;  // a frame found after going back follows lost bytes: a bad frame
  if (scan.frames.count == 0) {
    std::memcpy(pattern, kSyncPattern, 4);
  } else {
    const FrameEntry& last = scan.frames.entries[scan.frames.count - 1];
    std::memcpy(pattern, last.rawHeader, 4);
    pattern[2] &= kThirdBytePatternMask;
    // The fourth byte holds the channel mode and its extension, which joint stereo changes from
    // frame to frame: demanding its bits would pass over every later frame that lacks one.
    pattern[3] = 0;
    const uint64_t target = last.offset + 4ull;
    uint64_t arrived;
    if (!SeekFile(scan.file, static_cast<int64_t>(target), SeekOrigin::Begin, arrived) ||
        arrived != target) {
      return Resync::EndOfWalk;
    }
    if (ReadFileBytes(scan.file, scan.candidate + 1, 3) != 3) {
      return ReadFailed(scan) ? Resync::ReadError : Resync::EndOfWalk;
    }
    scan.position = last.offset + 7;
    wentBack = true;
  }
  for (;;) {
    PassOverCandidates(scan, pattern);
    ShiftCandidate(scan);
    if (!ReadFileByte(scan.file, scan.candidate[3])) {
      return ReadFailed(scan) ? Resync::ReadError : Resync::EndOfWalk;
    }
    ++scan.position;
    if (!Progress(scan)) return Resync::Canceled;
    if (!MatchesPattern(scan.candidate, pattern)) continue;
    DecodeFrameHeader(scan.header, scan.candidate);
    if (!ValidateFrameHeader(scan.header) || !Confirmed(scan)) continue;
    if (wentBack) ++scan.badFrameCount;
    return Resync::Found;
  }
}

// Records the candidate as an accepted frame.
bool AcceptFrame(Scan& scan) {
  FrameEntry entry;
  std::memcpy(entry.rawHeader, scan.candidate, 4);
  entry.offset = scan.position - 4;
  if (!Append(scan.frames, entry)) return false;
  if (scan.frames.count == 1) {
    scan.firstBitrate = static_cast<uint32_t>(scan.header.bitrate);
  } else if (static_cast<uint32_t>(scan.header.bitrate) != scan.firstBitrate) {
    scan.isVbr = true;
  }
  scan.bitrateSum += static_cast<uint32_t>(scan.header.bitrate);
  return true;
}

// The walk has ended: the table and the summary.
const char* EndWalk(Scan& scan) {
  if (scan.frames.count == 0) return kNoFrameFound;
  // The sequence becomes the table, cut to exactly frameCount entries: a large block shrinks in
  // place, so the frames are not copied again.
  const uint32_t frameCount = scan.frames.count;
  auto* table =
      static_cast<FrameTable*>(std::realloc(scan.frames.entries, sizeof(FrameEntry) * frameCount));
  if (table == nullptr) return kNotEnoughMemory;
  scan.frames = FrameSequence{};
  scan.table = table;

  // The last accepted header, decoded again from its entry.
  FrameHeader last{};
  DecodeFrameHeader(last, table[frameCount - 1].rawHeader);
  ValidateFrameHeader(last);
  StreamInfo& info = scan.info;
  constexpr float kVersions[3] = {1.0f, 2.0f, 2.5f};
  info.mpegVersion = kVersions[last.versionIndex];
  info.channelMode = last.channelMode;
  info.layerNumber = last.layerIndex + 1;
  info.sampleRate = last.sampleRate;
  info.averageBitrate = static_cast<uint32_t>(scan.bitrateSum / frameCount);
  info.frameCount = frameCount;
  info.badFrameCount = scan.badFrameCount;
  info.isVbr = scan.isVbr ? 1 : 0;
  info.hasId3v1 = scan.hasId3v1 ? 1 : 0;
  // In 64 bits: long files at low sample rates pass 2^32 samples.
  info.durationSeconds = static_cast<uint32_t>(static_cast<uint64_t>(frameCount) *
                                               SamplesPerFrame(last) /
                                               static_cast<uint32_t>(last.sampleRate));
  return kDone;
}

// Walks on through the frames that the buffer holds, as the steps of Walk would take them one by
// one while each candidate is usable, the sequence has room for it, and the report of the count
// behind it may be left out: the frame appended, the file moved over it and the next four bytes
// read. Leaves the scan at the first candidate it does not take, for those steps to go on with.
// A frame that follows an accepted one needs no confirmation.
void WalkBufferedFrames(Scan& scan) {
  if (scan.lastCount != scan.position) return;  // a count below the one before it is told
  PrepareAhead(scan.frames);
  // In locals: the stores into the sequence could otherwise change the scan's fields, as far as
  // the compiler can tell, and each of them would be read again for every frame.
  FrameEntry* const entries = scan.frames.entries;
  const uint32_t capacity = scan.frames.capacity;
  const uint8_t* const buffer = scan.file.buffer;
  const uint32_t bufferFill = scan.file.bufferFill;
  const uint32_t quietUntil = scan.progress.quietUntil;
  const uint32_t firstBitrate = scan.firstBitrate;
  uint32_t count = scan.frames.count;
  uint32_t bufferPos = scan.file.bufferPos;
  uint32_t position = scan.position;
  uint64_t bitrateSum = scan.bitrateSum;
  bool isVbr = scan.isVbr;
  uint32_t header;  // the candidate's four bytes
  std::memcpy(&header, scan.candidate, 4);
  // Most headers repeat the one before: a comparison, which the processor predicts, lets it read
  // on to the next frame before a lookup of this one would have come back.
  uint32_t lastHeader = header;
  FrameSize size = LookUpFrameSize(scan.candidate);
  FrameSize lastSize = size;
  while (size.length != 0 && count < capacity && size.length <= bufferFill - bufferPos &&
         position + size.length < quietUntil) {
    FrameEntry& entry = entries[count++];
    std::memcpy(entry.rawHeader, &header, 4);
    entry.offset = position - 4;
    isVbr |= size.bitrate != firstBitrate;
    bitrateSum += size.bitrate;
    bufferPos += size.length;
    position += size.length;
    // The kernel's copy into the buffer leaves it out of the nearest caches; a header some
    // frames ahead is asked for now, so that it is there when the walk comes to it.
    const uint32_t ahead = bufferPos + 8 * size.length;
    __builtin_prefetch(buffer + (ahead < bufferFill ? ahead : bufferFill));
    std::memcpy(&header, buffer + bufferPos - 4, 4);
    if (header != lastHeader) {
      lastSize = LookUpFrameSize(buffer + bufferPos - 4);
      lastHeader = header;
    }
    size = lastSize;
  }
  scan.frames.count = count;
  scan.file.bufferPos = bufferPos;
  scan.position = position;
  scan.lastCount = position;
  scan.bitrateSum = bitrateSum;
  scan.isVbr = isVbr;
  std::memcpy(scan.candidate, &header, 4);
}

// From the first candidate to the end of the walk.
const char* Walk(Scan& scan) {
  for (;;) {
    // Only the walk's first candidate is a searched one here; the others follow a frame.
    if (scan.frames.count > 0) WalkBufferedFrames(scan);
    DecodeFrameHeader(scan.header, scan.candidate);
    const bool accepted =
        ValidateFrameHeader(scan.header) && (scan.frames.count > 0 || Confirmed(scan));
    if (!accepted) {
      if (IsTag(scan.candidate)) {
        scan.hasId3v1 = true;
        return EndWalk(scan);
      }
      switch (Resynchronise(scan)) {
        case Resync::Found: break;
        case Resync::EndOfWalk: return EndWalk(scan);
        case Resync::Canceled: return kCanceled;
        case Resync::ReadError: return kCantReadFile;
      }
    }
    if (!AcceptFrame(scan)) return kNotEnoughMemory;
    const uint32_t frameLength = static_cast<uint32_t>(scan.header.frameLength);
    uint64_t ignored;
    SeekFile(scan.file, frameLength - 4, SeekOrigin::Current, ignored);
    if (ReadFileBytes(scan.file, scan.candidate, 4) != 4) {
      return ReadFailed(scan) ? kCantReadFile : EndWalk(scan);
    }
    scan.position += frameLength;
    if (!Progress(scan)) return kCanceled;
  }
}

// Stream start and sync search; then the walk.
const char* RunScan(Scan& scan) {
  StreamInfo& info = scan.info;
  if (!FindStreamStart(scan.file, scan.candidate, scan.position, info.hasId3v2,
                       info.isWaveEmbedded)) {
    return kCantReadFile;
  }
  if (!ReadFileByte(scan.file, scan.candidate[3])) return ReadFailed(scan) ? kCantReadFile : kNoFrameFound;
  for (;;) {
    ++scan.position;
    if (!Progress(scan)) return kCanceled;
    if (IsSync(scan.candidate)) break;
    PassOverCandidates(scan, kSyncPattern);
    ShiftCandidate(scan);
    if (!ReadFileByte(scan.file, scan.candidate[3])) {
      return ReadFailed(scan) ? kCantReadFile : kNoFrameFound;
    }
  }
  return Walk(scan);
}

}  // namespace

const char* ScanStream(File& file, uint64_t fileSize, StreamInfo& info, FrameTable*& table,
                       const JobProgress& progress) {
  Scan scan{file, fileSize, progress, info};
  const char* result = RunScan(scan);
  std::free(scan.frames.entries);
  if (scan.table != nullptr) table = scan.table;
  return result;
}
