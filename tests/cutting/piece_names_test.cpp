// Piece names that are one file on Linux and on Windows alike: never a device, never a name that
// Windows shortens, and compared as each system compares them.

#include "cutting/piece_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Names made from a title, as a CUE sheet from either system gives them.
TEST(PieceNamesOnEverySystem, AreNoDeviceAndKeepNoTrailingDotOrSpace) {
  const struct {
    const char* title;
    const char* name;  // "" where the name comes out empty
  } rows[] = {
      {"CON", "_CON"},
      {"con.mp3", "_con.mp3"},
      {"Nul.tar.gz", "_Nul.tar.gz"},
      {"AUX .mp3", "_AUX .mp3"},        // Windows drops the spaces before the dot too
      {"prn. .", "_prn"},               // the trailing dots and spaces go first
      {"COM1", "_COM1"},
      {"lpt9.txt", "_lpt9.txt"},
      {"COM0", "_COM0"},
      {"com\u00b9.mp3", "_com\u00b9.mp3"},  // the superscripts that Windows counts as digits
      {"LPT\u00b3", "_LPT\u00b3"},
      {"COM\xb2", "_COM\xb2"},          // the same in a legacy code page
      {"CONIN$", "_CONIN$"},
      {"conout$.log", "_conout$.log"},
      // Names that only look like devices are left alone.
      {"CONSOLE.mp3", "CONSOLE.mp3"},
      {"COM10", "COM10"},
      {"LPT", "LPT"},
      {"COM\u2074", "COM\u2074"},       // superscript four is no device number
      {"NUL_.mp3", "NUL_.mp3"},
      {"x.CON", "x.CON"},
      {"My Song.", "My Song"},
      {"Wait... ", "Wait"},
      {" lead", " lead"},               // Windows keeps leading spaces
      {"..", ""},
      {" . ", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    std::string name, error;
    const bool made = ExpandPieceName("{title}", {"s", 1, row.title, ""}, name, error);
    EXPECT_EQ(made, row.name[0] != '\0') << error;
    if (made) {
      EXPECT_EQ(name, row.name);
      EXPECT_FALSE(IsDeviceName(name));
    } else {
      EXPECT_EQ(error, "the name {title} gives piece 1 no name");
    }
  }
}

// Linux tells every two byte strings apart; Windows takes these pairs for one name.
TEST(PieceNamesOnEverySystem, AreComparedAsTheSystemComparesThem) {
  const struct {
    const char* a;
    const char* b;
    bool oneOnWindows;
  } rows[] = {
      {"Same.mp3", "same.MP3", true},
      {"x", "x.", true},
      {"x", "x . ", true},
      {"\u00c9t\u00e9", "\u00e9T\u00c9", true},          // Latin-1: Été
      {"\u00ff", "\u0178", true},                      // ÿ and Ÿ
      {"\u0141\u00f3d\u017a", "\u0142\u00d3D\u0179", true},  // Latin Extended-A: Łódź
      {"\u03a3\u03bf\u03c2", "\u03c3\u039f\u03a3", true},    // Greek, final sigma
      {"\u0422\u0435\u0441\u0442", "\u0442\u0415\u0421\u0422", true},  // Cyrillic
      {"\u0451", "\u0401", true},                      // ё and Ё
      {"\xc9t\xe9", "\xe9T\xc9", true},                // Latin-1 bytes of a legacy code page
      {"a", "b", false},
      {"\u00df", "SS", false},                         // ß has no one-letter capital
      {"e\u0301", "\u00e9", false},                    // no normalisation: two spellings, two files
      {"x.", ".x", false},
      {" x", "x", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " | " + row.b);
    EXPECT_EQ(NameKey(row.a, NameComparison::AsWindows) == NameKey(row.b, NameComparison::AsWindows),
              row.oneOnWindows);
    EXPECT_NE(NameKey(row.a, NameComparison::Exact), NameKey(row.b, NameComparison::Exact));
  }
  // Bytes that are no UTF-8 are kept apart from the letters they are not, on Linux.
  EXPECT_NE(NameKey("\xc3\x89", NameComparison::Exact), NameKey("\xc9", NameComparison::Exact));
  EXPECT_EQ(NameKey("\xc3", NameComparison::AsWindows), NameKey("\xe3", NameComparison::AsWindows));
}

// A field that gives no text goes with the text that joins it to the next field, or to the one
// before where it is the last; the text in front of the first field and behind the last stays.
TEST(PieceNames, AnEmptyFieldGoesWithItsSeparator) {
  const std::string cue = DefaultPieceName(true, 3);
  const struct {
    std::string pattern;
    const char* performer;
    const char* title;
    const char* name;
  } rows[] = {
      {cue, "Artist", "Song", "01 Artist - Song.mp3"},
      {cue, "", "HTOA", "01 HTOA.mp3"},
      {cue, "Artist", "", "01 Artist.mp3"},
      {cue, "", "", "01.mp3"},
      {"[{performer}] {title} ({n})", "", "Song", "[Song (1)"},  // the text in front stays
      {"{performer} - {title}.mp3", "", "Song", "Song.mp3"},
      {"{performer} - {title}.mp3", "Artist", "", "Artist.mp3"},
      {"{title}_{performer}_{n:02}.mp3", "", "", "01.mp3"},
      {"{title}_{performer}_{n:02}.mp3", "", "T", "T_01.mp3"},
      {"{title}_{performer}_{n:02}.mp3", "P", "", "P_01.mp3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern + " / " + row.performer + " / " + row.title);
    std::string name, error;
    ASSERT_TRUE(ExpandPieceName(row.pattern, {"s", 1, row.title, row.performer}, name, error))
        << error;
    EXPECT_EQ(name, row.name);
  }
}

// Without --name the pieces take the extension of the stream's layer.
TEST(PieceNames, TheDefaultNameTakesTheLayersExtension) {
  const struct {
    bool fromCue;
    int32_t layer;
    const char* pattern;
  } rows[] = {
      {false, 3, "{stem}-{n:02}.mp3"},
      {false, 2, "{stem}-{n:02}.mp2"},
      {false, 1, "{stem}-{n:02}.mp1"},
      {true, 3, "{n:02} {performer} - {title}.mp3"},
      {true, 2, "{n:02} {performer} - {title}.mp2"},
      {true, 1, "{n:02} {performer} - {title}.mp1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.pattern);
    EXPECT_EQ(DefaultPieceName(row.fromCue, row.layer), row.pattern);
  }
}

}  // namespace
