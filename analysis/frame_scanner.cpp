#include "analysis/frame_scanner.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "analysis/frame_header.h"
#include "analysis/frame_level.h"
#include "analysis/level_reader.h"
#include "analysis/stream_start.h"
#include "analysis/sync_search.h"
#include "jobs/result_texts.h"
#include "platform/memory.h"

// The scan goes through the bytes that the file hands out, candidate by candidate: a candidate is
// four bytes of the file, where a header may stand. Searching, the next candidate ends one byte
// on; walking, one frame length on, behind the frame that the last one began. A candidate may
// begin in the bytes handed out before and end in the next ones, however few the file hands out
// at a time.
//
// Its state lives in one record, the Scan, in ScanStream's frame. The routines that take it are
// inlined there, and the others get what they need by value: as long as the record's address
// never leaves the frame, the compiler keeps the fields that a walk from frame to frame changes
// in registers. Were it to leave, the stores into the frame sequence could change them as far as
// the compiler can tell, and each would be read again for every frame.

namespace {

using Bytes4 = std::array<uint8_t, 4>;

Bytes4 BytesOf(uint32_t word) {
  Bytes4 bytes;
  std::memcpy(bytes.data(), &word, 4);
  return bytes;
}

uint32_t WordOf(Bytes4 bytes) {
  uint32_t word;
  std::memcpy(&word, bytes.data(), 4);
  return word;
}

// The accepted frames in file order, grown as the walk goes: one block of capacity entries and,
// when the scan reads levels, then capacity level bytes, so that the table ends up with its levels
// behind it (FrameLevels).
//
// Whether and where it reads them is a template argument of the walk's routines (kReading), so
// that a scan without them runs the walk as it is without any level code, not one that asks at
// every frame. Read beside the walk, the levels come from the reader at the end (EndWalk): the
// sequence keeps their room behind the entries but writes nothing there.
constexpr bool Reads(LevelReading reading) { return reading != LevelReading::kNone; }
constexpr bool ReadsOnWalk(LevelReading reading) { return reading == LevelReading::kOnWalk; }

struct FrameSequence {
  FrameEntry* entries = nullptr;
  uint8_t* levels = nullptr;  // entries + capacity; null unless the walk reads the levels
  uint32_t count = 0;
  uint32_t capacity = 0;
  uint32_t prepared = 0;  // entries whose pages were asked for at once (PrepareMemory)
  uint32_t ready = 0;     // the count up to which entries are appended without growing or preparing
};

// The pages of a long sequence are asked for a megabyte at a time, some way ahead of the entries
// written: a page fault for each would cost the walk of a file in the page cache a tenth of its
// time.
constexpr uint32_t kPrepareEntries = 128 * 1024;
constexpr uint32_t kPrepareBefore = kPrepareEntries / 8;

// The bytes of a sequence or table of count frames.
template <LevelReading kReading>
size_t BytesFor(uint32_t count) {
  return size_t{count} * (Reads(kReading) ? kTableBytesPerFrame : sizeof(FrameEntry));
}

// The sequence with room for its next entry and its pages asked for ahead; entries null when
// there is no memory for it.
template <LevelReading kReading>
FrameSequence Readied(FrameSequence frames) {
  if (frames.count == frames.capacity) {
    const uint32_t capacity = frames.capacity == 0 ? 4096 : frames.capacity * 2;
    void* grown = std::realloc(frames.entries, BytesFor<kReading>(capacity));
    if (grown == nullptr) return FrameSequence{};
    frames.entries = static_cast<FrameEntry*>(grown);
    if constexpr (ReadsOnWalk(kReading)) {
      // The levels move behind the new capacity, onto pages asked for at once as the entries' are.
      uint8_t* levels = reinterpret_cast<uint8_t*>(frames.entries + capacity);
      PrepareMemory(levels, frames.prepared);
      std::memmove(levels, frames.entries + frames.capacity, frames.count);
      frames.levels = levels;
    }
    frames.capacity = capacity;
  }
  if (frames.count + kPrepareBefore > frames.prepared && frames.prepared < frames.capacity) {
    const uint32_t more = std::min(frames.capacity - frames.prepared, kPrepareEntries);
    PrepareMemory(frames.entries + frames.prepared, sizeof(FrameEntry) * more);
    if constexpr (ReadsOnWalk(kReading)) PrepareMemory(frames.levels + frames.prepared, more);
    frames.prepared += more;
  }
  const uint32_t preparedEnough =
      frames.prepared == frames.capacity ? frames.capacity : frames.prepared - kPrepareBefore;
  frames.ready = std::max(frames.count + 1, std::min(frames.capacity, preparedEnough));
  return frames;
}

// Appends the entry, and with levels its level.
template <LevelReading kReading>
[[gnu::always_inline]] inline bool Append(FrameSequence& frames, const FrameEntry& entry,
                                          uint8_t level) {
  if (frames.count == frames.ready) {
    const FrameSequence readied = Readied<kReading>(frames);
    if (readied.entries == nullptr) return false;
    frames = readied;
  }
  if constexpr (ReadsOnWalk(kReading)) frames.levels[frames.count] = level;
  frames.entries[frames.count++] = entry;
  return true;
}

// What the walk has counted, for the summary.
struct Totals {
  uint32_t firstBitrate = 0;  // the first accepted frame's
  uint64_t bitrateSum = 0;
  uint32_t badFrameCount = 0;
  bool isVbr = false;
  bool metTag = false;  // the walk ended at an ID3v1 tag
};

struct Scan {
  File& file;
  uint32_t streamEnd = 0;  // where the tags at the end begin: no byte from there is handed out
  // The bytes handed out that the scan has not gone through yet, and the read position, the file
  // offset of the first of them: the bytes gone through from the start of the file.
  const uint8_t* next = nullptr;
  const uint8_t* end = nullptr;
  uint32_t position = 0;
  uint32_t handedOutAt = 0;  // the read position when the file last handed bytes out
  uint32_t pending = 1;      // bytes from the read position to the next candidate's end
  // The last candidate's four bytes, in file order as they lie in memory; while the next one is on
  // its way across hand-outs, those of its bytes that came already are shifted in behind them.
  uint32_t candidate = 0;
  HeaderPattern pattern = kSyncPattern;  // what the search looks for
  bool walking = false;      // the next candidate follows an accepted frame
  bool wentBack = false;     // the search follows lost bytes: the frame it finds is a bad frame
  // The header of the walk's last frame, its length and its bit rate. Most headers repeat the one
  // before: a comparison, which the processor predicts, lets it read on to the next frame before a
  // lookup would have come back.
  uint32_t lastHeader = 0;
  uint32_t lastLength = 0;
  uint32_t lastBitrate = 0;
  // Where the side information of the walk's frames holds their levels, and the header bits that
  // it follows from (version, layer, protection, channel mode, sample rate), asked again only
  // when they change.
  Layer3Form form{};
  uint32_t formBits = UINT32_MAX;
  LevelHandOver handOver{};  // read beside the walk: where the walk stands in the reader's ring
  // The bytes behind the header that have to be handed out for the walk to hand over the frame's
  // side information (HandOverLevel): its whole body, and the slot's bytes; UINT32_MAX for other
  // layers.
  uint32_t handOverNeeds = UINT32_MAX;
  FrameSequence frames{};
  Totals totals{};
};

bool IsTag(const uint8_t* bytes) { return bytes[0] == 'T' && bytes[1] == 'A' && bytes[2] == 'G'; }

// The header questions, asked of a copy of the candidate so that the Scan's address stays home.
FrameSize SizeOf(uint32_t candidate) { return LookUpFrameSize(BytesOf(candidate).data()); }
bool Matches(uint32_t candidate, HeaderPattern pattern) {
  return MatchesPattern(BytesOf(candidate).data(), pattern);
}
bool IsTagWord(uint32_t candidate) { return IsTag(BytesOf(candidate).data()); }

// The candidate with count bytes more at its end, the first ones shifted out.
uint32_t ShiftedIn(uint32_t candidate, const uint8_t* from, uint32_t count) {
  Bytes4 bytes = BytesOf(candidate);
  std::memmove(bytes.data(), bytes.data() + count, 4 - count);
  std::memcpy(bytes.data() + 4 - count, from, count);
  return WordOf(bytes);
}

// The file hands out more bytes, behind those gone through; false when none come (the end of the
// file, or readError).
[[gnu::always_inline]] inline bool HandOutMore(Scan& scan) {
  TakeBufferedBytes(scan.file, scan.position - scan.handedOutAt);
  scan.handedOutAt = scan.position;
  const std::span<const uint8_t> bytes = BufferedBytes(scan.file);
  const uint32_t room = scan.streamEnd > scan.position ? scan.streamEnd - scan.position : 0;
  const size_t count = std::min<size_t>(bytes.size(), room);
  scan.next = bytes.data();
  scan.end = bytes.data() + count;
  return count != 0;
}

[[gnu::always_inline]] inline uint32_t Rest(const Scan& scan) {
  return static_cast<uint32_t>(scan.end - scan.next);
}

// The next candidate ends past the bytes handed out: those of them among its four go into it,
// the others are passed over.
[[gnu::always_inline]] inline void GoThroughRest(Scan& scan) {
  const uint32_t rest = Rest(scan);
  const uint32_t beyond = scan.pending - rest;  // of the step, the bytes still to come
  const uint32_t into = beyond < 4 ? std::min(rest, 4 - beyond) : 0;
  if (into != 0) scan.candidate = ShiftedIn(scan.candidate, scan.end - into, into);
  scan.next = scan.end;
  scan.position += rest;
  scan.pending = beyond;
}

// The next candidate ends in the bytes handed out: it is taken, and the scan stands at its end.
[[gnu::always_inline]] inline void Reach(Scan& scan) {
  const uint8_t* candidateEnd = scan.next + scan.pending;
  if (scan.pending >= 4) {
    std::memcpy(&scan.candidate, candidateEnd - 4, 4);
  } else {
    scan.candidate = ShiftedIn(scan.candidate, scan.next, scan.pending);
  }
  scan.next = candidateEnd;
  scan.position += scan.pending;
}

// How many of the next candidates a search for pattern may pass over at once, with nothing but
// reports that the rule leaves out (room of them at most): those that cannot be accepted, as they
// do not match the pattern or their header is unusable. Every pattern begins with 0xFF, so they are
// told apart by the 0xFF pairs in the bytes ahead: up to the first one at memchr's pace, which
// nothing beats where there are none (zeros), and from there on pair by pair, where junk would
// make memchr stop every few hundred bytes. The passing stops before the last byte of the first
// candidate that has to be looked at, or of the last one the bytes ahead hold.
uint32_t PassableCandidates(uint32_t candidate, const uint8_t* bytes, uint32_t ahead, uint32_t room,
                            HeaderPattern pattern) {
  // The next three candidates begin with the candidate's last three bytes.
  const Bytes4 last = BytesOf(candidate);
  if (last[1] == 0xFF || last[2] == 0xFF || last[3] == 0xFF) return 0;
  const uint32_t limit = std::min(ahead, room);
  const auto* first =
      limit == 0 ? nullptr : static_cast<const uint8_t*>(std::memchr(bytes, 0xFF, limit));
  uint32_t from = first == nullptr ? limit : static_cast<uint32_t>(first - bytes);
  while (from < limit) {
    const uint32_t at = from + FindSyncCandidate(bytes + from, limit - from, pattern.bits[1]);
    if (at >= limit) break;
    if (at + 3 >= limit) return at;  // its last byte is not here, or its report is due
    if (MatchesPattern(bytes + at, pattern) && LookUpFrameSize(bytes + at).length != 0) {
      return at + 3;
    }
    from = at + 1;
  }
  return limit;
}

// A header found by searching, whose frame ends at next, is taken only when what stands right
// there confirms it: the end of the stream, an ID3v1 tag, or a header of the same stream. The
// look-ahead leaves the read position alone.
bool Confirmed(File& file, uint32_t streamEnd, uint64_t next, uint32_t searched) {
  if (next == streamEnd) return true;
  uint8_t bytes[4];
  if (PeekFileBytes(file, next, bytes, 4) != 4) return false;
  return IsTag(bytes) || ConfirmsHeader(bytes, BytesOf(searched).data());
}

// The walk goes on behind the candidate, a header of the given size, and the frames that repeat
// it: the bit rate of each is counted.
template <LevelReading kReading>
[[gnu::always_inline]] inline void Follow(Scan& scan, FrameSize size) {
  if constexpr (Reads(kReading)) {
    const Bytes4 header = BytesOf(scan.candidate);
    const uint32_t formBits = (header[1] & (kVersionMask | kLayerMask | kProtectionMask)) |
                              (header[3] & kChannelModeMask) << 8 |
                              (header[2] & kSampleRateIndexMask) << 16;
    if (formBits != scan.formBits) [[unlikely]] {
      scan.form = Layer3FormOf(header.data());
      scan.formBits = formBits;
    }
  }
  scan.lastHeader = scan.candidate;
  scan.lastLength = size.length;
  scan.lastBitrate = size.bitrate;
  if constexpr (kReading == LevelReading::kBesideWalk) {
    scan.handOverNeeds = scan.form.blocks == 0 ? UINT32_MAX
                                               : std::max<uint32_t>(size.length - 4, kSlotBytes + kCheckWordLength);
  }
  scan.totals.isVbr |= size.bitrate != scan.totals.firstBitrate;
}

// Whether the walk's candidate, which differs from the header before it, is usable; it is then
// followed.
template <LevelReading kReading>
[[gnu::always_inline]] inline bool FollowsNewHeader(Scan& scan) {
  // Looked up where it lies, when the bytes handed out hold it whole.
  const bool held = scan.position - scan.handedOutAt >= 4;
  const FrameSize size = held ? LookUpFrameSize(scan.next - 4) : SizeOf(scan.candidate);
  if (size.length == 0) return false;
  Follow<kReading>(scan, size);
  return true;
}

// The level of a frame whose first bytes behind the header are not all handed out yet: they are
// looked at where they lie, and the read position stays. Out of line: it is rare.
[[gnu::noinline]] uint8_t LevelLookedAt(File& file, uint32_t candidate, uint32_t position,
                                        uint32_t count) {
  uint8_t body[kLevelBytes];
  if (PeekFileBytes(file, position, body, count) != count) return kLevelUnknown;
  return FrameLevel(BytesOf(candidate).data(), body, count);
}

// The level of the walk's frame, whose header ends at the read position: a Layer III frame's
// read inline where its side information is handed out whole. A frame that the tags at the end
// cut short is damaged: its level is unknown.
[[gnu::always_inline]] inline uint8_t LevelOf(Scan& scan) {
  const uint32_t body = scan.lastLength - 4;
  if (body > scan.streamEnd - scan.position) return kLevelUnknown;
  if (scan.form.blocks != 0 && scan.form.bytes <= Rest(scan)) [[likely]] {
    return Layer3Level(scan.next, scan.form);
  }
  const uint32_t count = std::min(body, kLevelBytes);
  if (count <= Rest(scan)) [[likely]] {
    return FrameLevel(BytesOf(scan.candidate).data(), scan.next, count);
  }
  return LevelLookedAt(scan.file, scan.candidate, scan.position, count);
}

// The same, handed over to the reader: a Layer III frame's side information where its body and
// the slot's bytes are handed out (they may run into the next frame, which the reading leaves
// alone; the bytes handed out end at the stream's end at the latest, so the frame is whole), any
// other frame's level as LevelOf reads it.
[[gnu::always_inline]] inline void HandOverLevel(Scan& scan) {
  if (scan.handOverNeeds <= Rest(scan)) [[likely]] {
    HandOverSide(scan.handOver, scan.next, scan.form);
  } else {
    HandOverCode(scan.handOver, kGivenLevel, LevelOf(scan));
  }
}

// Records the candidate, the header that the walk follows, as an accepted frame: the next
// candidate stands behind it.
template <LevelReading kReading>
[[gnu::always_inline]] inline bool Accept(Scan& scan) {
  FrameEntry entry;
  std::memcpy(entry.rawHeader, &scan.candidate, 4);
  entry.offset = scan.position - 4;
  uint8_t level = kLevelUnknown;
  if constexpr (ReadsOnWalk(kReading)) level = LevelOf(scan);
  if constexpr (kReading == LevelReading::kBesideWalk) HandOverLevel(scan);
  if (!Append<kReading>(scan.frames, entry, level)) return false;
  scan.totals.bitrateSum += scan.lastBitrate;
  scan.pending = scan.lastLength;
  // The kernel's copy into the buffer leaves it out of the nearest caches; a header some frames
  // ahead is asked for now, so that it is there when the walk comes to it.
  if (scan.next != scan.end) {
    __builtin_prefetch(scan.next + std::min<uint32_t>(8 * scan.pending, Rest(scan) - 1));
  }
  return true;
}

// The search found the first frame of a walk.
template <LevelReading kReading>
[[gnu::always_inline]] inline bool BeginWalk(Scan& scan, FrameSize size) {
  if (scan.frames.count == 0) scan.totals.firstBitrate = size.bitrate;
  if (scan.wentBack) ++scan.totals.badFrameCount;
  scan.wentBack = false;
  scan.walking = true;
  Follow<kReading>(scan, size);
  return Accept<kReading>(scan);
}

// The walk has ended: the table and the summary.
template <LevelReading kReading>
const char* EndWalk(FrameSequence frames, Totals totals, LevelHandOver handOver,
                    const StreamEnd& end, uint32_t fileSize, StreamInfo& info, FrameEntry*& table) {
  if (frames.count == 0) return kNoFrameFound;
  // The sequence becomes the table, cut to exactly frameCount entries: a large block shrinks in
  // place, so the frames are not copied again.
  const uint32_t frameCount = frames.count;
  if constexpr (ReadsOnWalk(kReading)) {
    SmoothLevels(frames.levels, frameCount);
    std::memmove(frames.entries + frameCount, frames.levels, frameCount);
  }
  if constexpr (kReading == LevelReading::kBesideWalk) {
    StopLevelReader(handOver);
    const LevelRing& ring = *handOver.ring;
    if (ring.outOfMemory || ring.count != frameCount) return kNotEnoughMemory;
    std::memcpy(frames.entries + frameCount, ring.levels, frameCount);
  }
  table = static_cast<FrameEntry*>(std::realloc(frames.entries, BytesFor<kReading>(frameCount)));
  if (table == nullptr) return kNotEnoughMemory;

  // The last accepted header, decoded again from its entry.
  FrameHeader last{};
  DecodeFrameHeader(last, table[frameCount - 1].rawHeader);
  ValidateFrameHeader(last);
  info.mpegVersion = MpegVersionNumber(last);
  info.channelMode = last.channelMode;
  info.layerNumber = LayerNumber(last);
  info.sampleRate = last.sampleRate;
  info.averageBitrate = static_cast<uint32_t>(totals.bitrateSum / frameCount);
  info.frameCount = frameCount;
  info.badFrameCount = totals.badFrameCount;
  info.isVbr = totals.isVbr ? 1 : 0;
  info.hasId3v1 = totals.metTag ? 1 : 0;
  info.hasApe = end.hasApe ? 1 : 0;
  info.hasLevels = Reads(kReading) ? 1 : 0;
  info.streamEnd = end.offset;
  info.endTagsLength = fileSize - end.offset;
  // In 64 bits: long files at low sample rates pass 2^32 samples.
  info.durationSeconds = static_cast<uint32_t>(static_cast<uint64_t>(frameCount) *
                                               SamplesPerFrame(last) /
                                               static_cast<uint32_t>(last.sampleRate));
  return kDone;
}

// The walk lost its frames: the search starts again right behind the last accepted header, for
// one of the same stream. The file then stands three bytes behind it, the candidate's last three.
// False when those cannot be read.
template <LevelReading kReading>
[[gnu::always_inline]] inline bool GoBack(Scan& scan) {
  const FrameEntry last = scan.frames.entries[scan.frames.count - 1];
  // No frame followed it where its length said: its own bytes are not to be trusted.
  if constexpr (ReadsOnWalk(kReading)) scan.frames.levels[scan.frames.count - 1] = kLevelUnknown;
  if constexpr (kReading == LevelReading::kBesideWalk) HandOverCode(scan.handOver, kRetracted, 0);
  scan.pattern = ResyncPattern(last.rawHeader);
  uint64_t ignored;
  SeekFile(scan.file, last.offset + int64_t{4}, SeekOrigin::Begin, ignored);
  uint8_t behind[4] = {};
  if (ReadFileBytes(scan.file, behind + 1, 3) != 3) return false;
  std::memcpy(&scan.candidate, behind, 4);
  scan.next = scan.end = nullptr;
  scan.position = scan.handedOutAt = last.offset + 7;
  scan.walking = false;
  scan.pending = 1;
  scan.wentBack = true;
  return true;
}

// What the search makes of its candidate: the first frame of a walk, or the step to the next
// candidate it has to look at. False when there is no memory for the frame.
template <LevelReading kReading>
[[gnu::always_inline]] inline bool Search(Scan& scan, Reporter& reporter) {
  if (Matches(scan.candidate, scan.pattern)) {
    const FrameSize size = SizeOf(scan.candidate);
    const uint64_t frameEnd = scan.position - 4ull + size.length;
    if (size.length != 0 && Confirmed(scan.file, scan.streamEnd, frameEnd, scan.candidate)) {
      return BeginWalk<kReading>(scan, size);
    }
  }
  scan.pending = 1 + PassableCandidates(scan.candidate, scan.next, Rest(scan),
                                        reporter.QuietRoom(scan.position), scan.pattern);
  return true;
}

// From the stream start to the end of the walk, one candidate after the other: each is counted and
// told as the reporter's rule says, then looked at. The walk takes a usable header as the next
// frame, and ends at an ID3v1 tag or where the tags at the end begin; at anything else it goes back
// and searches, for a usable header that matches the search's pattern and is confirmed.
template <LevelReading kReading>
[[gnu::always_inline]] inline const char* RunScan(Scan& scan, uint32_t fileSize, Reporter& reporter,
                                                  StreamInfo& info, FrameEntry*& table) {
  uint8_t start[4] = {};  // the stream's first bytes, which the first step shifts to the front
  uint32_t consumed = 0;
  if (!FindStreamStart(scan.file, start + 1, consumed, info)) return kReadFailed;
  StreamEnd end{};
  if (!FindStreamEnd(scan.file, consumed - 3, fileSize, end)) return kReadFailed;
  scan.streamEnd = end.offset;
  std::memcpy(&scan.candidate, start, 4);
  scan.position = scan.handedOutAt = consumed;
  for (;;) {
    if (scan.pending > Rest(scan)) [[unlikely]] {
      GoThroughRest(scan);
      if (!HandOutMore(scan)) break;
      continue;
    }
    Reach(scan);
    if (!reporter.Tell(scan.position)) return kCanceled;
    if (!scan.walking) {
      if (!Search<kReading>(scan, reporter)) return kNotEnoughMemory;
    } else if (scan.candidate == scan.lastHeader || FollowsNewHeader<kReading>(scan)) [[likely]] {
      if (!Accept<kReading>(scan)) return kNotEnoughMemory;
    } else if (IsTagWord(scan.candidate)) {
      scan.totals.metTag = true;
      return EndWalk<kReading>(scan.frames, scan.totals, scan.handOver, end, fileSize, info, table);
    } else if (!GoBack<kReading>(scan)) {
      break;
    }
  }
  // A walk whose last frame ends right where the tags at the end begin meets their ID3v1 tag, as
  // it would meet one right behind the frame; a walk lost in front of them does not.
  if (scan.walking && end.hasId3v1) {
    const FrameEntry& last = scan.frames.entries[scan.frames.count - 1];
    scan.totals.metTag = last.offset + scan.lastLength == scan.streamEnd;
  }
  return scan.file.readError ? kReadFailed
                             : EndWalk<kReading>(scan.frames, scan.totals, scan.handOver, end, fileSize, info, table);
}

// One walk for each choice of levels, each with its own frame: the walk gets the registers to
// itself.
// A reader beside the walk is started here and handed to the Scan by value, so that the Scan's
// address stays in this frame; without a thread for it, the walk reads the levels itself.
template <LevelReading kReading>
[[gnu::noinline]] const char* ScanWith(File& file, uint64_t fileSize, StreamInfo& info,
                                       FrameEntry*& table, const WorkReports& reports) {
  LevelHandOver handOver{};
  if constexpr (kReading == LevelReading::kBesideWalk) {
    if (!StartLevelReader(handOver)) {
      return ScanWith<LevelReading::kOnWalk>(file, fileSize, info, table, reports);
    }
  }
  Reporter reporter{reports};
  Scan scan{file};
  scan.handOver = handOver;
  FrameEntry* made = nullptr;
  // Offsets are 32 bits: the load job refuses a larger file.
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(fileSize, UINT32_MAX));
  const char* result = RunScan<kReading>(scan, size, reporter, info, made);
  if (made != nullptr) {
    table = made;
  } else {
    std::free(scan.frames.entries);
  }
  if constexpr (kReading == LevelReading::kBesideWalk) FreeLevelReader(scan.handOver);
  return result;
}

}  // namespace

const char* ScanStreamReading(File& file, uint64_t fileSize, StreamInfo& info, FrameEntry*& table,
                              LevelReading reading, const WorkReports& reports) {
  switch (reading) {
    case LevelReading::kOnWalk:
      return ScanWith<LevelReading::kOnWalk>(file, fileSize, info, table, reports);
    case LevelReading::kBesideWalk:
      return ScanWith<LevelReading::kBesideWalk>(file, fileSize, info, table, reports);
    case LevelReading::kNone:
      break;
  }
  return ScanWith<LevelReading::kNone>(file, fileSize, info, table, reports);
}

const char* ScanStream(File& file, uint64_t fileSize, StreamInfo& info, FrameEntry*& table,
                       bool withLevels, const WorkReports& reports) {
  const LevelReading reading = !withLevels                 ? LevelReading::kNone
                               : ProcessorsAvailable() > 1 ? LevelReading::kBesideWalk
                                                           : LevelReading::kOnWalk;
  return ScanStreamReading(file, fileSize, info, table, reading, reports);
}
