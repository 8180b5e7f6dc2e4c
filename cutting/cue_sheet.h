#pragma once
// A CUE sheet as the tracks of one file: where each track starts (its INDEX 01; an INDEX 00
// before it marks a pregap, which plays at the end of the track before), its title and
// performer. Times are mm:ss:ff, with 75 frames to the second and minutes of any count.
//
//   PERFORMER "Album artist"
//   TITLE "Album"
//   FILE "album.mp3" MP3
//     TRACK 01 AUDIO
//       TITLE "First"
//       INDEX 01 00:00:00
//     TRACK 02 AUDIO
//       INDEX 00 04:58:30
//       INDEX 01 05:00:00
//
// A TITLE or PERFORMER without quotes is the rest of its line, all its words.

#include <cstdint>
#include <string>
#include <vector>

struct CueTrack {
  uint32_t number;
  std::string title;       // "" when the sheet gives none
  std::string performer;   // the track's, else the album's
  uint64_t startTicks;     // INDEX 01, in ticks (analysis/playing_time.h)
  // As the sheet writes them, for the reasons: "02", "05:00:00", and the line of the INDEX 01.
  std::string numberText;
  std::string startText;
  uint32_t startLine;
};

struct CueSheet {
  std::string title;       // the album's
  std::string performer;
  std::vector<CueTrack> tracks;
};

// Reads a sheet in UTF-8 (with or without a byte order mark), in UTF-16 with its byte order mark
// (little or big endian) or, where it is neither, in Latin-1; the texts come out in UTF-8. Lines
// end in LF, CR LF or CR alone. False with the line and the reason in `error` for a sheet that
// cannot be read: a time out of range, a track or index number out of order, an INDEX 01 missing,
// given twice or earlier than the one before, a second FILE, no track at all, a NUL character
// (UTF-16 without its mark), a UTF-16 text cut short or with half a surrogate pair.
bool ReadCueSheet(const std::string& text, CueSheet& sheet, std::string& error);

// Whether text is valid UTF-8, as every text that ReadCueSheet gives is.
bool IsUtf8(const std::string& text);

// A time as a sheet can name it: to the nearest 75th of a second, a half up, in ticks.
uint64_t CueGridTicks(uint64_t ticks);

// A sheet of one file's tracks as the program writes it: FILE names fileName (as a sheet beside
// the file names it), and track n, from 1, is TITLE "Track nn" and starts at starts[n - 1],
// each a time on the grid. Read back, its tracks start at exactly those times.
std::string CueSheetText(const std::string& fileName, const std::vector<uint64_t>& starts);

// How a reason about where the track starts names it: "line 9: track 02 (INDEX 01 05:00:00)".
std::string CueStartName(const CueTrack& track);
