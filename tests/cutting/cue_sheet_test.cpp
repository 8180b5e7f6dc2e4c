// CUE sheets as the tracks of a split: their texts in every encoding and line end that sheets
// come in, and the reasons for a sheet that cannot be split, which name its line and its track
// as the sheet writes them.

#include "cutting/cue_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/playing_time.h"
#include "cutting/split_plan.h"
#include "tests/support/frame_writer.h"

namespace {

// A sheet in UTF-16 behind its byte order mark.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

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
      "  TRACK 3 AUDIO\r\n"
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
  EXPECT_EQ(cue.tracks[2].startTicks, (123 * 60 + 4) * kTicksPerSecond + 74 * kTicksPerSecond / 75);
  EXPECT_EQ(cue.tracks[2].title, "");
  EXPECT_EQ(CueStartName(cue.tracks[1]), "line 12: track 02 (INDEX 01 05:00:00)");
  EXPECT_EQ(CueStartName(cue.tracks[2]), "line 14: track 3 (INDEX 01 123:04:74)");
}

TEST(CueSheet, Latin1IsReadAsLatin1) {
  CueSheet cue;
  std::string error;
  ASSERT_TRUE(ReadCueSheet("TRACK 1 AUDIO\nTITLE \"Caf\xE9\"\nINDEX 01 00:00:00\n", cue, error));
  EXPECT_EQ(cue.tracks[0].title, "Caf\xC3\xA9");
}

// Sheets written by hand often leave the quotes out; the title is then the whole rest of the
// line. A quoted title runs to the last quote, so that quotes inside it stay.
TEST(CueSheet, ATextWithoutQuotesKeepsAllItsWords) {
  const struct {
    const char* line;
    const char* text;
  } rows[] = {
      {"TITLE First Song", "First Song"},
      {"  title   First   Song  \t", "First   Song"},
      {"TITLE \"Quoted Song\" ", "Quoted Song"},
      {"TITLE \"Say \"Hi\" Now\"", "Say \"Hi\" Now"},
      {"TITLE \"Unclosed Song", "Unclosed Song"},
      {"TITLE \"\"", ""},
      {"TITLE", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    CueSheet cue;
    std::string error;
    const std::string sheet = std::string("PERFORMER The Band\nTRACK 01 AUDIO\n") + row.line +
                              "\nPERFORMER Guest With Band\nINDEX 01 00:00:00\n";
    ASSERT_TRUE(ReadCueSheet(sheet, cue, error)) << error;
    EXPECT_EQ(cue.performer, "The Band");
    EXPECT_EQ(cue.tracks[0].title, row.text);
    EXPECT_EQ(cue.tracks[0].performer, "Guest With Band");
  }
}

// LF, CR LF and CR alone (old Mac sheets) each end a line, in the tracks and in the line that a
// reason names.
TEST(CueSheet, EveryLineEndEndsALine) {
  const std::string lines[] = {"TITLE Album", "TRACK 01 AUDIO", "INDEX 01 00:00:00", "",
                               "TRACK 02 AUDIO", "TITLE Two Words", "INDEX 01 01:00:00"};
  for (const char* end : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(end));
    std::string sheet;
    for (const std::string& line : lines) sheet += line + end;
    CueSheet cue;
    std::string error;
    ASSERT_TRUE(ReadCueSheet(sheet, cue, error)) << error;
    ASSERT_EQ(cue.tracks.size(), 2u);
    EXPECT_EQ(cue.title, "Album");
    EXPECT_EQ(cue.tracks[1].title, "Two Words");
    EXPECT_EQ(cue.tracks[1].startTicks, 60 * kTicksPerSecond);
    EXPECT_EQ(CueStartName(cue.tracks[1]), "line 7: track 02 (INDEX 01 01:00:00)");
    EXPECT_FALSE(ReadCueSheet(sheet + "INDEX 01 0:60:00" + end, cue, error));
    EXPECT_EQ(error, "line 8: not a time of mm:ss:ff: 0:60:00");
  }
  CueSheet cue;
  std::string error;
  // Mixed ends, and a last line without one.
  EXPECT_FALSE(ReadCueSheet("TRACK 01 AUDIO\r\n\r\rTITLE A\n\r\nINDEX 01 0:0:0\rTRACK 02 AUDIO", cue,
                            error));
  EXPECT_EQ(error, "line 7: track 02 has no INDEX 01");
}

TEST(CueSheet, Utf16WithItsByteOrderMarkIsRead) {
  const std::u16string sheet =
      u"PERFORMER \"Caf\u00e9 \U0001D11E\"\r\nTRACK 01 AUDIO\r\nTITLE \u65e5\u672c\r\n"
      u"INDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nINDEX 01 00:30:00\r\n";
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian);
    CueSheet cue;
    std::string error;
    ASSERT_TRUE(ReadCueSheet(Utf16(sheet, bigEndian), cue, error)) << error;
    EXPECT_EQ(cue.performer, "Caf\xC3\xA9 \xF0\x9D\x84\x9E");
    ASSERT_EQ(cue.tracks.size(), 2u);
    EXPECT_EQ(cue.tracks[0].title, "\xE6\x97\xA5\xE6\x9C\xAC");
    EXPECT_EQ(cue.tracks[1].startTicks, 30 * kTicksPerSecond);
  }
}

TEST(CueSheet, WhatCannotBeReadNamesItsLineAndTrack) {
  const std::string good = Utf16(u"TRACK 01 AUDIO\nINDEX 01 00:00:00\n", false);
  const struct {
    std::string sheet;
    const char* error;
  } rows[] = {
      {"TRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 2: not a time of mm:ss:ff: 00:60:00"},
      {"TRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 2: not a time of mm:ss:ff: 00:00:75"},
      {"INDEX 01 00:00:00\n", "line 1: INDEX before any TRACK"},
      {"TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n", "line 3: track 01 does not follow track 02"},
      {"TRACK 01 AUDIO\nINDEX 01 01:00:00\nTRACK 2 AUDIO\nINDEX 01 00:30:00\n",
       "line 4: track 2: INDEX 01 00:30:00 is not later than track 01's, 01:00:00"},
      {"TRACK 01 AUDIO\nREM\nTRACK 02 AUDIO\n", "line 1: track 01 has no INDEX 01"},
      {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 00 00:01:00\n",
       "line 3: track 02 has no INDEX 01"},
      {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:00:05\n", "line 3: track 01 has a second INDEX 01"},
      {"FILE \"a.mp3\" MP3\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE \"b.mp3\" MP3\n",
       "line 4: a second FILE: the sheet must describe one file"},
      {"REM nothing\n", "line 2: no TRACK in the sheet"},
      // UTF-16 cut short, with half a surrogate pair, or without its byte order mark.
      {good.substr(0, good.size() - 1), "a UTF-16 sheet that ends in half a character"},
      {good + "\x3D\xD8", "a UTF-16 sheet with half a surrogate pair at byte 68"},
      {good + std::string("\x3D\xD8" "A\0", 4), "a UTF-16 sheet with half a surrogate pair at byte 68"},
      {good + "\x1E\xDD", "a UTF-16 sheet with half a surrogate pair at byte 68"},
      {good.substr(2), "line 1: a NUL character: no text (a UTF-16 sheet needs its byte order mark)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.sheet));
    CueSheet cue;
    std::string error;
    EXPECT_FALSE(ReadCueSheet(row.sheet, cue, error));
    EXPECT_EQ(error, row.error);
  }
}

// A track that the stream cannot hold is named by the sheet's line and words, not by its place
// among the planner's starts.
TEST(CueSheet, ATrackThePlanCannotMakeIsNamedAsTheSheetWritesIt) {
  // 2.612 s of MPEG-1 Layer III at 44.1 kHz
  const std::vector<FrameEntry> table = fixture::FrameTable({fixture::kCbr128}, 100);
  const struct {
    const char* second;  // the INDEX 01 of TRACK 02 and of TRACK 03
    const char* third;
    const char* error;
  } rows[] = {
      {"00:05:00", "00:06:00", "line 4: track 02 (INDEX 01 00:05:00) lies past the end, 0:02.612"},
      {"00:01:00", "999999999:59:74",
       "line 6: track 03 (INDEX 01 999999999:59:74) lies past the end, 0:02.612"},
      // 40 and 53.3 ms are nearest to the same frame's start, 52.2 ms.
      {"00:00:03", "00:00:04", "line 6: track 03 (INDEX 01 00:00:04) falls on the frame of the start "
                               "before it: the piece between would be empty"},
  };
  for (const auto& row : rows) {
    CueSheet cue;
    std::string error;
    const std::string sheet = std::string("TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 ") +
                              row.second + "\nTRACK 03 AUDIO\nINDEX 01 " + row.third + "\n";
    ASSERT_TRUE(ReadCueSheet(sheet, cue, error)) << error;
    std::vector<PlannedPiece> pieces;
    EXPECT_FALSE(PlanPiecesAtTimes(table.data(), 0, 100,
                                   {cue.tracks[1].startTicks, cue.tracks[2].startTicks},
                                   {CueStartName(cue.tracks[1]), CueStartName(cue.tracks[2])},
                                   pieces, error));
    EXPECT_EQ(error, row.error);
  }
}

}  // namespace
