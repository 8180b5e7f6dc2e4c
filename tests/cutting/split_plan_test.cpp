// Where a split's pieces start (frames, times, equal parts, lengths, CUE sheets) and what they are
// called.

#include "cutting/split_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cutting/cue_sheet.h"
#include "cutting/piece_names.h"
#include "cutting/playing_time.h"
#include "tests/support/frame_writer.h"

namespace {

constexpr uint32_t kCbr128 = 0xFFFB9064;   // 1152 samples at 44100 Hz
constexpr uint32_t kMpeg2 = 0xFFF38004;    // 576 samples at 22050 Hz: the same 26.12 ms

// Lays the entries end to end from offset 0. Only rawHeader and offset are set, so the planners
// under test have just the headers to reckon time from.
std::vector<FrameEntry> Table(const std::vector<uint32_t>& headers) {
  std::vector<FrameEntry> table;
  uint32_t offset = 0;
  for (const uint32_t header : headers) {
    FrameEntry entry{};
    const fixture::Bytes raw = fixture::HeaderBytes(header);
    std::memcpy(entry.rawHeader, raw.data(), 4);
    entry.offset = offset;
    offset += fixture::FrameLength(header);
    table.push_back(entry);
  }
  return table;
}

// The division runs first, so this is exact only as long as kTicksPerSecond is a multiple of
// 44100. Frames of kMpeg2 last as long, so in a mix of the two, frame n starts at n * kFrameTicks.
constexpr uint64_t kFrameTicks = 1152 * (kTicksPerSecond / 44100);

// Leaves just begin and end, so that one EXPECT_EQ compares a whole plan. The end is exclusive: it
// is also the begin of the next piece.
std::vector<std::pair<uint32_t, uint32_t>> Ranges(const std::vector<PlannedPiece>& pieces) {
  std::vector<std::pair<uint32_t, uint32_t>> ranges;
  for (const PlannedPiece& p : pieces) ranges.emplace_back(p.begin, p.end);
  return ranges;
}

using Ranges_t = std::vector<std::pair<uint32_t, uint32_t>>;

// The stream is frames 1 to 99, as 100 is the exclusive end. Two starts give three pieces, because
// the frames before the first start make a piece too.
TEST(SplitPlan, StartsAtFramesCoverTheStream) {
  std::vector<PlannedPiece> pieces;
  std::string error;
  ASSERT_TRUE(PlanPiecesAtFrames({10, 40}, 1, 100, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 10}, {10, 40}, {40, 100}}));
  ASSERT_TRUE(PlanPiecesAtFrames({0, 50}, 1, 100, pieces, error)) << error;  // 0: the start
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{1, 50}, {50, 100}}));
  // The texts count starts from 1. A 0 is replaced by the first frame before the next start is
  // compared, so {0, 0} names frame 0 and then frame 1.
  const struct {
    std::vector<uint32_t> starts;
    const char* error;
  } refused[] = {
      {{10, 10}, "start 2 (frame 10) does not come after the start before it (frame 10)"},
      {{50, 20}, "start 2 (frame 20) does not come after the start before it (frame 50)"},
      {{100}, "start 1 (frame 100) lies past the last frame, 99"},
      {{0, 0}, "start 2 (frame 0) does not come after the start before it (frame 1)"},
  };
  for (const auto& row : refused) {
    EXPECT_FALSE(PlanPiecesAtFrames(row.starts, 1, 100, pieces, error));
    EXPECT_EQ(error, row.error);
  }
}

// A time starts the piece at the frame whose start is nearest, the later one on a tie; frames of
// another rate count their own time.
// The pieces of a split ask for their start in order; a count that goes on from the last one
// must give what counting from the first frame gives, at every rate, and so must one asked again.
TEST(PlayingTime, TheElapsedTimeIsThatOfTheFramesBeforeHoweverItIsAsked) {
  std::vector<uint32_t> headers(30, kCbr128);
  headers.insert(headers.end(), 30, kMpeg2);
  headers.insert(headers.end(), 30, 0xFFFB9464);  // 48000 Hz
  const std::vector<FrameEntry> table = Table(headers);
  ElapsedTime elapsed(table.data(), 3);
  // The rate changes at frames 30 and 60, and counting begins at 3, where nothing has elapsed. The
  // order crosses both changes up to 90, one past the last frame, then goes back twice and at last
  // covers everything in one step.
  for (const uint32_t frame : {3u, 4u, 20u, 31u, 60u, 89u, 90u, 45u, 3u, 90u}) {
    EXPECT_EQ(Milliseconds(elapsed.Before(frame)), PlayingMilliseconds(table.data(), 3, frame))
        << frame;
  }
}

TEST(SplitPlan, ATimeStartsThePieceAtTheNearestFrame) {
  std::vector<uint32_t> headers(100, kCbr128);
  // Half the samples at half the rate: counted as 1152 samples, these frames would last twice as
  // long, and the last row's 60 would come out as 50 + 10 / 2 = 55.
  for (uint32_t i = 50; i < 100; ++i) headers[i] = kMpeg2;
  const std::vector<FrameEntry> table = Table(headers);
  const struct {
    uint64_t ticks;
    uint32_t frame;
  } rows[] = {
      {10 * kFrameTicks, 10},
      {10 * kFrameTicks + kFrameTicks / 2 - 1, 10},
      {10 * kFrameTicks + kFrameTicks / 2, 11},  // a tie
      {60 * kFrameTicks + 1, 60},                // in the MPEG-2 frames, as long as the others
  };
  for (const auto& row : rows) {
    std::vector<PlannedPiece> pieces;
    std::string error;
    ASSERT_TRUE(PlanPiecesAtTimes(table.data(), 0, 100, {row.ticks}, pieces, error)) << error;
    // One start makes two pieces, so the first one's end is the frame the time was rounded to.
    EXPECT_EQ(pieces.front().end, row.frame) << row.ticks;
  }
  std::vector<PlannedPiece> pieces;
  std::string error;
  // A start right at the end is refused too, which is why the text shows one time twice: 100 *
  // 1152 / 44100 = 2.612 s.
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, {100 * kFrameTicks}, pieces, error));
  EXPECT_EQ(error, "start 1 (0:00:02.612) lies past the end, 0:00:02.612");
  EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100, {kFrameTicks, kFrameTicks + 5}, pieces, error));
  EXPECT_NE(error.find("the piece between would be empty"), std::string::npos) << error;
}

TEST(SplitPlan, PartsAndLengths) {
  const std::vector<FrameEntry> table = Table(std::vector<uint32_t>(1000, kCbr128));
  std::vector<PlannedPiece> pieces;
  std::string error;
  ASSERT_TRUE(PlanParts(table.data(), 0, 1000, 4, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 250}, {250, 500}, {500, 750}, {750, 1000}}));
  // Each inner border is rounded by itself: 333.33 gives 333 and 666.67 gives 667. Adding 333
  // twice would give 666.
  ASSERT_TRUE(PlanParts(table.data(), 0, 1000, 3, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 333}, {333, 667}, {667, 1000}}));
  ASSERT_TRUE(PlanEvery(table.data(), 0, 1000, 300 * kFrameTicks, pieces, error)) << error;
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 300}, {300, 600}, {600, 900}, {900, 1000}}));
  // A last piece that would hold no frame is not made.
  ASSERT_TRUE(PlanEvery(table.data(), 0, 1000, 1000 * kFrameTicks - 1, pieces, error)) << error;
  // A second piece would start one tick before the end, and the frame border nearest to that is
  // 1000, the end itself.
  EXPECT_EQ(Ranges(pieces), (Ranges_t{{0, 1000}}));
  EXPECT_FALSE(PlanParts(table.data(), 0, 1000, 1001, pieces, error));
  EXPECT_FALSE(PlanParts(table.data(), 0, 1000, 0, pieces, error));
}

// Keywords before the first TRACK describe the album, those after it the track. The byte order
// mark, CRLF line ends and indentation must not reach a title.
TEST(CueSheet, TracksStartAtIndexOneAndTakeTheAlbumsPerformer) {
  const std::string sheet =
      "\xEF\xBB\xBFREM GENRE Test\r\n"
      "PERFORMER \"The Band\"\r\n"
      "TITLE \"Album\"\r\n"
      "FILE \"album.mp3\" MP3\r\n"
      "  TRACK 01 AUDIO\r\n"
      "    TITLE \"First: \xC3\xA9t\xC3\xA9\"\r\n"
      "    INDEX 01 00:00:00\r\n"
      "  TRACK 02 AUDIO\r\n"
      "    TITLE \"Second\"\r\n"
      "    PERFORMER \"Guest\"\r\n"
      "    INDEX 00 04:58:30\r\n"
      "    INDEX 01 05:00:00\r\n"
      "  TRACK 03 AUDIO\r\n"
      "    INDEX 01 123:04:74\r\n";
  CueSheet cue;
  std::string error;
  ASSERT_TRUE(ReadCueSheet(sheet, cue, error)) << error;
  EXPECT_EQ(cue.title, "Album");
  ASSERT_EQ(cue.tracks.size(), 3u);
  EXPECT_EQ(cue.tracks[0].title, "First: \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(cue.tracks[0].performer, "The Band");
  EXPECT_EQ(cue.tracks[1].performer, "Guest");
  EXPECT_EQ(cue.tracks[1].startTicks, 300 * kTicksPerSecond);  // INDEX 00 starts nothing
  // A second has 75 cue frames, so 74 is the highest, and the minutes may run past 99.
  EXPECT_EQ(cue.tracks[2].startTicks, (123 * 60 + 4) * kTicksPerSecond + 74 * kTicksPerSecond / 75);
  EXPECT_EQ(cue.tracks[2].title, "");
}

TEST(CueSheet, Latin1IsReadAsLatin1) {
  CueSheet cue;
  std::string error;
  ASSERT_TRUE(ReadCueSheet("TRACK 1 AUDIO\nTITLE \"Caf\xE9\"\nINDEX 01 00:00:00\n", cue, error));
  // The lone byte E9 is no valid UTF-8, so the text is taken as Latin-1 and the letter comes out
  // as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(cue.tracks[0].title, "Caf\xC3\xA9");
}

TEST(CueSheet, WhatCannotBeReadNamesItsLine) {
  const struct {
    const char* sheet;
    const char* error;
  } rows[] = {
      {"TRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 2: not a time of mm:ss:ff: 00:60:00"},
      {"TRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 2: not a time of mm:ss:ff: 00:00:75"},
      {"INDEX 01 00:00:00\n", "line 1: INDEX before any TRACK"},
      {"TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n", "line 3: track 01 does not follow track 2"},
      {"TRACK 01 AUDIO\nINDEX 01 01:00:00\nTRACK 02 AUDIO\nINDEX 01 00:30:00\n",
       "line 4: INDEX 01 00:30:00 is not later than the track before's"},
      {"TRACK 01 AUDIO\nTRACK 02 AUDIO\n", "line 2: the track before has no INDEX 01"},
      {"FILE \"a.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.mp3\" MP3\n",
       "line 4: a second FILE: the sheet must describe one file"},
      {"REM nothing\n", "line 2: no TRACK in the sheet"},
  };
  for (const auto& row : rows) {
    CueSheet cue;
    std::string error;
    EXPECT_FALSE(ReadCueSheet(row.sheet, cue, error)) << row.sheet;
    EXPECT_EQ(error, row.error);
  }
}

TEST(PieceNames, FieldsAndWhatANameCannotHold) {
  // In the title the slash, the colon, both quotes and the question mark each become one
  // underscore, while blanks stay.
  const PieceNameFields fields{"song", 7, "A/B: \"C\"?", "Me"};
  const struct {
    const char* pattern;
    const char* name;
  } rows[] = {
      {"{stem}-{n:02}.mp3", "song-07.mp3"},
      {"{n:3} {performer} - {title}.mp3", "  7 Me - A_B_ _C__.mp3"},
      {"{n}{n:03}", "7007"},
      {"plain", "plain"},
  };
  for (const auto& row : rows) {
    std::string name, error;
    ASSERT_TRUE(ExpandPieceName(row.pattern, fields, name, error)) << error;
    EXPECT_EQ(name, row.name);
  }
  std::string name, error;
  EXPECT_FALSE(ExpandPieceName("{album}.mp3", fields, name, error));
  EXPECT_NE(error.find("unknown field {album}"), std::string::npos);
  EXPECT_FALSE(ExpandPieceName("{stem", fields, name, error));
  EXPECT_FALSE(ExpandPieceName("{title}", PieceNameFields{"s", 1, "", ""}, name, error));
  EXPECT_EQ(StemOf("/music/song.mp3"), "song");
  // Backslashes part folders as well, and a dot that opens the name starts no extension.
  EXPECT_EQ(StemOf("C:\\m\\.hidden"), ".hidden");
  EXPECT_EQ(StemOf("a.b.mp3"), "a.b");
}

}  // namespace
