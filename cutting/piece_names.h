#pragma once
// The file names of a split's pieces, from a template: {stem} the input's name without its
// folder and extension, {n} the piece's number from 1 ({n:02} zero-padded to two digits, {n:3}
// to three), {title} and {performer} of its CUE track. A field that comes out empty is left out
// with the text that joins it to the next field (to the one before, for the last field): "{n:02}
// {performer} - {title}.mp3" names "01 Title.mp3" or "01 Performer.mp3" where a track lacks the
// other; what stands before the first field and behind the last stays. A sheet or a template made on one system
// is used on the other, so a name is made to be one file on Linux and on Windows alike:
// - what a file name cannot hold on either (a slash or backslash, : * ? " < > |, a control
//   character) becomes "_";
// - trailing dots and spaces are dropped, as Windows drops them when it opens the name;
// - a name that Windows reads as a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 and
//   COM or LPT with a superscript digit, with any extension and in any letter case) gets a "_" in
//   front: "_CON.mp3", never the device.

#include <cstdint>
#include <string>

struct PieceNameFields {
  std::string stem;
  uint32_t number;
  std::string title;
  std::string performer;
};

// The name, or false with the reason in `error`: an unknown field, a brace left open, a name
// that comes out empty (also one of dots and spaces alone).
bool ExpandPieceName(const std::string& pattern, const PieceNameFields& fields, std::string& name,
                     std::string& error);

// The template of names when --name gives none: "{stem}-{n:02}", or with a CUE sheet "{n:02}
// {performer} - {title}", and the extension of the stream's layer: .mp3, .mp2 or .mp1.
std::string DefaultPieceName(bool fromCue, int32_t layerNumber);

// The input's file name, "song.mp3" of "/music/song.mp3", and its stem, "song".
std::string FileNameOf(const std::string& path);
std::string StemOf(const std::string& path);

// Whether Windows opens the name as a device, whatever its extension: "nul.mp3", "COM1 .txt".
bool IsDeviceName(const std::string& name);

// How the file system of a system tells two names of one folder apart: Linux by their bytes;
// Windows regardless of letter case and of trailing dots and spaces.
enum class NameComparison { Exact, AsWindows };

#ifdef _WIN32
constexpr NameComparison kSystemNameComparison = NameComparison::AsWindows;
#else
constexpr NameComparison kSystemNameComparison = NameComparison::Exact;
#endif

// What the system sees of a name: two names with the same key are one file. For Windows, the
// name without its trailing dots and spaces, in capitals: letters of ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic, read as UTF-8, a byte that is no UTF-8 as its Latin-1 letter
// (the legacy code pages hold those there). Where it errs, it takes two distinct names for one,
// which refuses a split that would have worked, never one that would lose a piece.
std::u32string NameKey(const std::string& name, NameComparison comparison);
