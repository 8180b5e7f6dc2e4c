#include "cutting/frame_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>
#include <vector>

#include "analysis/frame_header.h"
#include "jobs/result_texts.h"
#include "tests/support/count_recorder.h"
#include "tests/support/frame_writer.h"
#include "tests/support/scanned_file.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::Lcg;
using fixture::operator+;

// Long runs of frames of several lengths, with junk and lost headers between them, and a long
// frame whose body holds short frames that the scan finds again after going back: the copy takes
// the bytes between frames too, and a frame may end before one ahead of it in the table does.
Bytes Stream(Lcg& next) {
  constexpr uint32_t kHeaders[] = {0xFFFB9064, 0xFFFBA064, 0xFFFB9264, 0xFFE5EA00, 0xFFF380C4};
  constexpr uint32_t kShort = 0xFFFB9064, kLong = 0xFFFBE064;  // 417 and 1044 bytes
  Bytes file;
  for (int piece = 0; piece < 12; ++piece) {
    const uint32_t header = kHeaders[next() % 5];
    file = file + fixture::Frames(header, 200 + next() % 2000, static_cast<uint8_t>(next() % 200));
    if (next() % 2 == 0) {
      Bytes holder = fixture::Frame(kLong, 1);
      for (size_t at = 20; at + 4 <= holder.size(); at += 417) {
        fixture::Put(holder, at, fixture::HeaderBytes(kShort));
      }
      file = file + fixture::Frames(kShort, 50) + holder + fixture::Repeat(0x33, 50) +
             fixture::Frames(kShort, 300, 2);
    }
    file = file + fixture::Repeat(static_cast<uint8_t>(next()), next() % 3000);
  }
  return file;
}

struct Copied {
  const char* result;
  uint32_t endedAt;
  Bytes output;
  std::vector<uint32_t> told;
};

// Quiet runs of up to 5000 frames, drawn from seed.
fixture::QuietRuns QuietRuns(uint32_t seed) { return fixture::DrawnQuietRuns(seed, 5000); }

// The sizes a copy reads with: its chunks, and the input's buffer.
struct Sizes {
  uint32_t chunk = kCopyChunkSize;
  uint32_t readBuffer = kReadBufferSize;
  uint32_t mostFrames = UINT32_MAX;  // a range this long at most: a byte per read is slow
};

// A range of the table's frames drawn by next, no longer than sizes allow (counted in 64 bits:
// mostFrames may be UINT32_MAX); begin == end when the draw gave none. whole: every frame.
std::pair<uint32_t, uint32_t> DrawnRange(Lcg& next, uint32_t frameCount, const Sizes& sizes,
                                         bool whole) {
  uint32_t begin = whole ? 0 : next() % frameCount;
  uint32_t end = whole ? frameCount : next() % frameCount + 1;
  if (begin >= end) std::swap(begin, end);
  end = static_cast<uint32_t>(std::min<uint64_t>(end, uint64_t{begin} + sizes.mostFrames));
  return {begin, end};
}

// A copy that hears of every frame (no quiet runs), or one whose context opens quiet runs.
Copied Copy(const std::string& input, const std::string& output, const FrameEntry* table,
            uint32_t begin, uint32_t end, fixture::QuietRuns quietRuns, size_t stopAt,
            Sizes sizes = {}, Gaps gaps = Gaps::Kept) {
  fixture::CountRecorder recorder(std::move(quietRuns), stopAt);
  auto* buffer = static_cast<uint8_t*>(
      ::operator new(CopyBufferSize(sizes.chunk), std::align_val_t{kCopyBufferAlignment}));
  File in, out;
  EXPECT_TRUE(OpenFileForReading(in, input.c_str(), sizes.readBuffer));
  std::filesystem::remove(output);
  EXPECT_TRUE(OpenFileForWriting(out, output.c_str()));
  Copied copied{};
  copied.result = CopyFrames(in, out, table, begin, end, CopyBuffer{buffer, sizes.chunk},
                             recorder.reports(), copied.endedAt, nullptr, gaps);
  CloseFile(in);
  EXPECT_TRUE(CloseFile(out));
  ::operator delete(buffer, std::align_val_t{kCopyBufferAlignment});
  copied.output = fixture::ReadBytes(output);
  copied.told = recorder.told();
  return copied;
}

// A context may let the copy leave reports out. The copy then writes the same bytes and ends as
// one that reports every frame, and tells the counts that the reporter's rule keeps, in order; a
// stop at any of those reports leaves exactly the same whole frames as it does there; a short
// read ends at the same frame with the same bytes. And so whatever the sizes it reads with: the
// edges of its chunks and of the input's buffer fall anywhere in the frames.
TEST(FrameCopy, LeavingReportsOutChangesNothingElse) {
  TempDir dir;
  const std::string input = dir.File("input.mp3");
  const Sizes kSizes[] = {{}, {1, 1, 100}, {17, 512}, {512, 17}, {4096, 1}};
  Lcg next{4242};
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const Bytes content = Stream(next);
    fixture::WriteBytes(input, content);
    const fixture::ScannedFile scan = fixture::ScanFile(input);
    ASSERT_STREQ(scan.result, kDone);
    const std::vector<FrameEntry>& table = scan.table;
    ASSERT_GT(scan.info.badFrameCount, 0u);
    const auto frameCount = static_cast<uint32_t>(table.size());
    if (round % 2 == 1) {  // shortened after the scan: the copy meets the end of the file
      std::filesystem::resize_file(input, content.size() * 3 / 4);
    }
    for (int range = 0; range < 4; ++range) {
      const Sizes sizes = kSizes[(round * 4 + range) % std::size(kSizes)];
      const auto [begin, end] = DrawnRange(next, frameCount, sizes, false);
      if (begin == end) continue;
      SCOPED_TRACE(testing::Message() << begin << ".." << end << ", chunks of " << sizes.chunk
                                      << ", read buffer of " << sizes.readBuffer);
      const uint32_t seed = next();
      const Copied every =
          Copy(input, dir.File("every.mp3"), table.data(), begin, end, {}, 0, sizes);
      const Copied quiet =
          Copy(input, dir.File("quiet.mp3"), table.data(), begin, end, QuietRuns(seed), 0, sizes);
      EXPECT_EQ(quiet.result, every.result);
      EXPECT_EQ(quiet.endedAt, every.endedAt);
      EXPECT_EQ(quiet.output, every.output);
      const Copied plain = Copy(input, dir.File("plain.mp3"), table.data(), begin, end, {}, 0);
      EXPECT_EQ(every.output, plain.output);
      const std::vector<uint32_t> told = fixture::CountsKept(every.told, QuietRuns(seed));
      ASSERT_EQ(quiet.told, told);
      // A stop at one of the reports told: the frames up to it, whole, as when every frame is
      // reported and the stop comes at that frame.
      for (size_t stop = 1; stop < told.size(); stop += 1 + told.size() / 12) {
        const Copied stopped = Copy(input, dir.File("stopped.mp3"), table.data(), begin, end,
                                    QuietRuns(seed), stop, sizes);
        size_t everyStop = 0;
        while (every.told[everyStop] != told[stop - 1]) ++everyStop;
        const Copied there = Copy(input, dir.File("there.mp3"), table.data(), begin, end, {},
                                  everyStop + 1, sizes);
        ASSERT_EQ(stopped.result, there.result) << stop;
        ASSERT_EQ(stopped.endedAt, there.endedAt) << stop;
        ASSERT_EQ(stopped.output, there.output) << stop;
      }
    }
  }
}

// The frames' own bytes, each whole, in the table's order: what a copy that leaves the gaps out
// writes of frames begin to end - 1.
Bytes FramesAlone(const Bytes& content, const std::vector<FrameEntry>& table, uint32_t begin,
                  uint32_t end) {
  Bytes frames;
  for (uint32_t i = begin; i < end; ++i) {
    const size_t from = table[i].offset;
    const size_t to = std::min(content.size(), from + LookUpFrameSize(table[i].rawHeader).length);
    frames.insert(frames.end(), content.begin() + static_cast<long>(from),
                  content.begin() + static_cast<long>(to));
  }
  return frames;
}

// With the gaps left out, the copy writes each frame whole and back to back: the junk between
// frames goes, and a frame found again inside a longer one is written whole after it. So whatever
// the sizes it reads with, and with reports left out; a stop leaves the frames before it, whole;
// CopiedLength tells the bytes it writes.
TEST(FrameCopy, LeavingTheGapsOutWritesTheFramesAlone) {
  TempDir dir;
  const std::string input = dir.File("input.mp3");
  const Sizes kSizes[] = {{}, {1, 1, 100}, {17, 512}, {512, 17}, {4096, 1}};
  Lcg next{777};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Bytes content = Stream(next);
    fixture::WriteBytes(input, content);
    const fixture::ScannedFile scan = fixture::ScanFile(input);
    ASSERT_STREQ(scan.result, kDone);
    const std::vector<FrameEntry>& table = scan.table;
    const auto frameCount = static_cast<uint32_t>(table.size());
    for (int range = 0; range < 5; ++range) {
      const Sizes sizes = kSizes[(round * 5 + range) % std::size(kSizes)];
      const auto [begin, end] = DrawnRange(next, frameCount, sizes, range == 0);
      if (begin == end) continue;
      SCOPED_TRACE(testing::Message() << begin << ".." << end << ", chunks of " << sizes.chunk
                                      << ", read buffer of " << sizes.readBuffer);
      const uint32_t seed = next();
      const Copied copied = Copy(input, dir.File("frames.mp3"), table.data(), begin, end,
                                 QuietRuns(seed), 0, sizes, Gaps::Left);
      ASSERT_STREQ(copied.result, kDone);
      const Bytes alone = FramesAlone(content, table, begin, end);
      ASSERT_EQ(copied.output, alone);
      EXPECT_EQ(CopiedLength(table.data(), begin, end, Gaps::Left), alone.size());
      const std::vector<uint32_t> told = copied.told;
      for (size_t stop = 1; stop < told.size(); stop += 1 + told.size() / 6) {
        const Copied stopped = Copy(input, dir.File("stopped.mp3"), table.data(), begin, end,
                                    QuietRuns(seed), stop, sizes, Gaps::Left);
        ASSERT_STREQ(stopped.result, kCanceled);
        ASSERT_EQ(stopped.output, FramesAlone(content, table, begin, begin + told[stop - 1] + 1))
            << stop;
      }
    }
  }
}

// A table made by hand: a frame of the longest kind whose body holds six short frames, each of
// them ending before it, between runs of short frames. Stopped at any report, with any quiet runs,
// the copy keeps the bytes up to the end of the long frame as long as no frame after it reaches
// further.
TEST(FrameCopy, AFrameThatReachesFurthestIsKeptWhateverReportsAreLeftOut) {
  TempDir dir;
  const std::string input = dir.File("input.mp3");
  constexpr uint32_t kShort = 0xFFFB9064, kLongest = 0xFFE5EA00;  // 417 and 2881 bytes
  Bytes content;
  std::vector<FrameEntry> table;
  auto add = [&](uint32_t header, uint32_t offset) {
    FrameEntry entry{};
    const Bytes bytes = fixture::HeaderBytes(header);
    std::copy(bytes.begin(), bytes.end(), entry.rawHeader);
    entry.offset = offset;
    table.push_back(entry);
  };
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < 30; ++i) {
      add(kShort, static_cast<uint32_t>(content.size()));
      content = content + fixture::Frame(kShort, static_cast<uint8_t>(block + 1));
    }
    const auto holder = static_cast<uint32_t>(content.size());
    add(kLongest, holder);
    content = content + fixture::Frame(kLongest, static_cast<uint8_t>(block + 100)) +
              fixture::Repeat(0x33, 50);
    // The short frames inside carry their headers, as a scan would have found them there.
    const Bytes inner = fixture::HeaderBytes(kShort);
    for (uint32_t inside = 0; inside < 6; ++inside) {
      add(kShort, holder + 20 + inside * 417);
      std::copy(inner.begin(), inner.end(), content.begin() + holder + 20 + inside * 417);
    }
  }
  fixture::WriteBytes(input, content);
  const auto end = static_cast<uint32_t>(table.size());
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    const Copied every = Copy(input, dir.File("every.mp3"), table.data(), 0, end, {}, 0);
    EXPECT_EQ(every.output, Bytes(content.begin(), content.end() - 50));  // no junk at the end
    const std::vector<uint32_t> told = fixture::CountsKept(every.told, QuietRuns(seed));
    for (size_t stop = 1; stop < told.size(); stop += 1 + seed % 7) {
      const Copied stopped =
          Copy(input, dir.File("stopped.mp3"), table.data(), 0, end, QuietRuns(seed), stop);
      const uint32_t at = told[stop - 1];
      uint64_t reach = 0;
      for (uint32_t i = 0; i <= at; ++i) {
        reach = std::max<uint64_t>(reach, table[i].offset + fixture::FrameLength(
                                              table[i].rawHeader[2] == 0xEA ? kLongest : kShort));
      }
      ASSERT_EQ(stopped.endedAt, at);
      ASSERT_EQ(stopped.output, Bytes(content.begin(), content.begin() + static_cast<long>(reach)))
          << "stopped at " << at;
    }
  }
}

// A file changed since it was scanned: a frame whose first four bytes are no longer the header of
// its table entry ends the copy with "Can't read file", wherever the header stands: inside a
// chunk, across the end of one (the 38 frames of 522 bytes put frame 2505 one byte before the
// first chunk's end), or at the last frame; with every frame reported or with reports left out.
TEST(FrameCopy, AFrameWhoseHeaderChangedSinceTheScanEndsTheCopy) {
  TempDir dir;
  const std::string input = dir.File("input.mp3");
  const Bytes content = fixture::Frames(0xFFFBA064, 38) + fixture::Frames(0xFFFB9064, 2600);
  fixture::WriteBytes(input, content);
  const std::vector<FrameEntry> table = fixture::ScanFile(input).table;
  const auto frames = static_cast<uint32_t>(table.size());
  ASSERT_EQ(table[2505].offset + 1u, kCopyChunkSize);
  for (const uint32_t changed : {10u, 2505u, frames - 1}) {
    for (const bool quiet : {false, true}) {
      SCOPED_TRACE(testing::Message() << "frame " << changed << (quiet ? ", quiet" : ""));
      Bytes altered = content;
      altered[table[changed].offset + 2] ^= 0x02;  // the padding bit: a header still, another one
      fixture::WriteBytes(input, altered);
      const Copied copied = Copy(input, dir.File("out.mp3"), table.data(), 0, frames,
                                 quiet ? QuietRuns(7) : fixture::QuietRuns{}, 0);
      EXPECT_STREQ(copied.result, kReadFailed);
      EXPECT_EQ(copied.endedAt, changed);
    }
  }
  fixture::WriteBytes(input, content);
  EXPECT_STREQ(Copy(input, dir.File("out.mp3"), table.data(), 0, frames, QuietRuns(7), 0).result,
               kDone);
}

}  // namespace
