// The tags at the end of a file: where the end reading finds them, and that the scan's frames end
// in front of them, also when an APEv2 tag stands before the ID3v1 tag and its items hold bytes
// that look like frames.

#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/frame_scanner.h"
#include "analysis/stream_start.h"
#include "jobs/result_texts.h"
#include "tests/support/count_recorder.h"
#include "tests/support/file_fixture.h"

namespace {

using fixture::Bytes;
using fixture::operator+;
using fixture::ApeTag;
using fixture::Frames;
using fixture::Id3v1Tag;
using fixture::Repeat;

constexpr uint32_t kCbr128 = 0xFFFB9064;  // 417 bytes a frame
const Bytes kStream = Frames(kCbr128, 20);
// Items that hold frames of the stream's own kind, as a picture's bytes may.
const Bytes kFramesInItems = Bytes{3, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 't', 0} + Frames(kCbr128, 3);

struct EndCase {
  const char* what;
  Bytes tail;  // behind kStream
  uint32_t tagsLength;
  bool hasId3v1, hasApe;
};

const std::vector<EndCase>& EndCases() {
  static const std::vector<EndCase> cases = {
      {"none", {}, 0, false, false},
      {"ID3v1", Id3v1Tag(), 128, true, false},
      {"APEv2 with a header, then ID3v1", ApeTag(kFramesInItems, true) + Id3v1Tag(),
       64 + 1263 + 128, true, true},
      {"APEv2 without a header, then ID3v1", ApeTag(Repeat('x', 40), false) + Id3v1Tag(), 72 + 128,
       true, true},
      {"ID3v1, then APEv2", Id3v1Tag() + ApeTag(kFramesInItems, false), 128 + 1295, true, true},
      {"APEv2 alone", ApeTag(Repeat('x', 10), true), 74, false, true},
      {"a footer whose size passes the stream's start is no tag",
       Bytes{'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 7, 0, 0, 0xFF, 0xFF, 0, 0} + Repeat(0, 16),
       0, false, false},
      {"a footer that says it has a header that is not there",
       [] {
         Bytes tag = ApeTag(Repeat('x', 10), true);
         tag[0] = 'Q';
         return tag;
       }(),
       42, false, true},
      {"junk between the frames and ID3v1: the tag still ends the file", Repeat(0, 7) + Id3v1Tag(), 128,
       true, false},
  };
  return cases;
}

TEST(StreamEnd, FindsTheTagsInEitherOrder) {
  for (const EndCase& c : EndCases()) {
    SCOPED_TRACE(c.what);
    FixtureFile input(kStream + c.tail);
    const auto size = static_cast<uint32_t>(kStream.size() + c.tail.size());
    StreamEnd end{};
    ASSERT_TRUE(FindStreamEnd(input.file, 0, size, end));
    EXPECT_EQ(end.offset, size - c.tagsLength);
    EXPECT_EQ(end.hasId3v1, c.hasId3v1);
    EXPECT_EQ(end.hasApe, c.hasApe);
    EXPECT_EQ(FilePosition(input.file), 0u);  // a look, not a move
  }
}

// No tag reaches in front of the stream: a file that is all ID3v2 tag but for its last bytes.
TEST(StreamEnd, NoTagBeginsInFrontOfTheStream) {
  FixtureFile input(Id3v1Tag());
  StreamEnd end{};
  ASSERT_TRUE(FindStreamEnd(input.file, 1, 128, end));
  EXPECT_EQ(end.offset, 128u);
  EXPECT_FALSE(end.hasId3v1);
  ASSERT_TRUE(FindStreamEnd(input.file, 0, 128, end));
  EXPECT_EQ(end.offset, 0u);
}

struct ScanOutcome {
  std::string result;
  StreamInfo info{};
  uint32_t lastFrameEnd = 0;
};

ScanOutcome Scan(const Bytes& bytes) {
  FixtureFile input(bytes);
  fixture::CountRecorder recorder({}, 0);
  ScanOutcome outcome;
  FrameEntry* table = nullptr;
  outcome.result = ScanStream(input.file, bytes.size(), outcome.info, table, false,
                              recorder.reports());
  if (table != nullptr) {
    outcome.lastFrameEnd = table[outcome.info.frameCount - 1].offset + 417;
    std::free(table);
  }
  return outcome;
}

// Behind the stream's twenty frames, in every case, whatever the tags hold: no bad frame, no frame
// of the tags' own. The walk that runs up to the tags meets their ID3v1 tag.
TEST(StreamEnd, TheScansFramesEndInFrontOfTheTags) {
  for (const EndCase& c : EndCases()) {
    SCOPED_TRACE(c.what);
    const ScanOutcome scan = Scan(kStream + c.tail);
    ASSERT_EQ(scan.result, kDone);
    EXPECT_EQ(scan.info.frameCount, 20u);
    EXPECT_EQ(scan.info.badFrameCount, 0u);
    EXPECT_EQ(scan.lastFrameEnd, kStream.size());
    EXPECT_EQ(scan.info.streamEnd, kStream.size() + c.tail.size() - c.tagsLength);
    EXPECT_EQ(scan.info.endTagsLength, c.tagsLength);
    // Only a tag right behind the last frame is one the walk meets, as before the end was read.
    const bool metRightBehind = c.hasId3v1 && scan.info.streamEnd == kStream.size();
    EXPECT_EQ(scan.info.hasId3v1, metRightBehind ? 1 : 0);
  }
}

}  // namespace
