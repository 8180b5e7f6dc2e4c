/*
 * Turns the text of a CUE sheet into tracks with start times in ticks, and writes such a sheet
 * from a list of starts. Reading first brings the whole text to UTF-8, then splits it into lines
 * and hands them one at a time to a keyword dispatcher. The handlers share one Reading, which
 * refers to the caller's sheet and error and remembers whether the newest track has its start.
 * Order therefore matters: a track must get its INDEX 01 before the next TRACK or the end of the
 * sheet. The first failure stops the reading and may leave the sheet partly filled.
 */
#include "cutting/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "analysis/playing_time.h"

namespace {

constexpr uint64_t kCueFramesPerSecond = 75;
constexpr uint64_t kCueFrameTicks = kTicksPerSecond / kCueFramesPerSecond;
static_assert(kTicksPerSecond % kCueFramesPerSecond == 0, "a 75th of a second is whole ticks");

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // The lead byte carries the top bits and the byte after it the low six: 0xE9 becomes 0xC3
    // 0xA9.
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

std::string Latin1AsUtf8(const std::string& text) {
  std::string out;
  // A Latin-1 byte is its own code point. Without the cast, a signed char from 0x80 up would widen
  // to a huge code.
  for (const char c : text) AppendUtf8(out, static_cast<unsigned char>(c));
  return out;
}

// UTF-16 behind its byte order mark, as UTF-8. False for a text cut inside a unit or a surrogate
// that has no partner: no character can be made of them.
bool Utf16AsUtf8(const std::string& text, bool bigEndian, std::string& out, std::string& error) {
  if (text.size() % 2 != 0) {
    error = "a UTF-16 sheet that ends in half a character";
    return false;
  }
  const auto unit = [&](size_t at) {
    const auto a = static_cast<unsigned char>(text[at]), b = static_cast<unsigned char>(text[at + 1]);
    return static_cast<uint32_t>(bigEndian ? a << 8 | b : b << 8 | a);
  };
  out.clear();
  for (size_t at = 0; at < text.size(); at += 2) {
    uint32_t code = unit(at);
    if (code >= 0xD800 && code < 0xE000) {
      // The size test stands before the reads of the second unit, so a high surrogate at the very
      // end is refused without reading past the text. A low surrogate that comes first fails at
      // once.
      const bool paired = code < 0xDC00 && at + 3 < text.size() && unit(at + 2) >= 0xDC00 &&
                          unit(at + 2) < 0xE000;
      if (!paired) {
        // +2: the byte order mark before the text
        error = "a UTF-16 sheet with half a surrogate pair at byte " + std::to_string(at + 2);
        return false;
      }
      // Each half gives ten bits: 0xD83D 0xDE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
      // extra step of 2 below passes over the second half.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
      at += 2;
    }
    AppendUtf8(out, code);
  }
  return true;
}

// The sheet's text in UTF-8, by its byte order mark, else as UTF-8 where it is, else as Latin-1.
bool SheetAsUtf8(const std::string& text, std::string& utf8, std::string& error) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return Utf16AsUtf8(text.substr(2), text[0] == '\xFE', utf8, error);
  }
  utf8 = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
  // One malformed sequence makes the whole text count as Latin-1, not just the bytes concerned.
  if (!IsUtf8(utf8)) utf8 = Latin1AsUtf8(utf8);
  return true;
}

std::string Upper(std::string word) {
  // std::toupper is undefined for negative values other than EOF, which a plain char above 0x7F
  // can be.
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The words of a line, a quoted text taken whole.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (IsSpace(line[i])) {
      ++i;
    } else if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      // A quote that is never closed takes the rest of the line; i then lands one past the end,
      // which still stops the loop.
      const size_t end = close == std::string::npos ? line.size() : close;
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !IsSpace(line[end])) ++end;
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// The text of a line behind its keyword: between its first and its last quote (a title may
// quote a word inside), or without quotes the rest of the line, all its words.
std::string TextAfterKeyword(const std::string& line) {
  size_t at = 0;
  while (at < line.size() && IsSpace(line[at])) ++at;
  while (at < line.size() && !IsSpace(line[at])) ++at;
  while (at < line.size() && IsSpace(line[at])) ++at;
  size_t end = line.size();
  while (end > at && IsSpace(line[end - 1])) --end;
  if (at < end && line[at] == '"') {
    // When the opening quote is the only one, rfind finds that same quote, and the text runs to
    // the trimmed end instead.
    const size_t close = line.rfind('"', end - 1);
    return line.substr(at + 1, (close > at ? close : end) - at - 1);
  }
  return line.substr(at, end - at);
}

// At most nine decimal digits and nothing else, as CUE numbers and time fields are written.
bool ReadDecimal(const std::string& text, uint64_t& value) {
  // Nine digits give at most 999999999, so the value also fits the 32-bit track number that
  // ReadTrack makes of it.
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// mm:ss:ff in ticks. Nine digits of minutes are some 8.5e17 ticks: far below 2^64.
bool CueTime(const std::string& text, uint64_t& ticks) {
  const size_t first = text.find(':');
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  uint64_t minutes, seconds, frames;
  // The test for the second colon comes first, since the substr calls need both positions. A third
  // colon ends up in the frames text, where ReadDecimal refuses it.
  if (second == std::string::npos || !ReadDecimal(text.substr(0, first), minutes) ||
      !ReadDecimal(text.substr(first + 1, second - first - 1), seconds) ||
      !ReadDecimal(text.substr(second + 1), frames) || seconds >= 60 || frames >= kCueFramesPerSecond) {
    return false;
  }
  // For 04:58:30 this is 298 whole seconds plus 30 frames.
  ticks = (minutes * 60 + seconds) * kTicksPerSecond + frames * kCueFrameTicks;
  return true;
}

// Where a sheet stands while it is read line by line.
struct Reading {
  CueSheet& sheet;
  std::string& error;
  // Raised before a line is read, so the first line is 1 in the reasons.
  uint32_t line = 0;
  uint32_t trackLine = 0;  // of the last TRACK
  bool sawFile = false;
  // Belongs to the last track in the sheet: ReadTrack clears it, and ReadIndex sets it.
  bool trackHasStart = false;

  bool FailAt(uint32_t at, const std::string& why) {
    error = "line " + std::to_string(at) + ": " + why;
    return false;
  }
  bool Fail(const std::string& why) { return FailAt(line, why); }
  // The last track has its INDEX 01, or the sheet is refused at the track's own line.
  bool TrackStarted() {
    if (sheet.tracks.empty() || trackHasStart) return true;
    return FailAt(trackLine, "track " + sheet.tracks.back().numberText + " has no INDEX 01");
  }
};

bool ReadTrack(Reading& r, const std::vector<std::string>& words) {
  uint64_t number;
  if (words.size() < 2 || !ReadDecimal(words[1], number) || number == 0) {
    return r.Fail("TRACK needs its number");
  }
  // Must run before the push, while the last track is still the one that needs its start.
  if (!r.TrackStarted()) return false;
  // Numbers must rise but may skip: 03 may follow 01, while a repeated 01 is refused.
  if (!r.sheet.tracks.empty() && number <= r.sheet.tracks.back().number) {
    return r.Fail("track " + words[1] + " does not follow track " + r.sheet.tracks.back().numberText);
  }
  r.sheet.tracks.push_back({static_cast<uint32_t>(number), "", "", 0, words[1], "", 0});
  r.trackLine = r.line;
  r.trackHasStart = false;
  return true;
}

bool ReadIndex(Reading& r, const std::vector<std::string>& words) {
  uint64_t number, ticks;
  if (words.size() < 3 || !ReadDecimal(words[1], number)) return r.Fail("INDEX needs its number and time");
  if (!CueTime(words[2], ticks)) return r.Fail("not a time of mm:ss:ff: " + words[2]);
  if (r.sheet.tracks.empty()) return r.Fail("INDEX before any TRACK");
  // Comes after the time was checked, so an INDEX 00 with a malformed time still refuses the
  // sheet.
  if (number != 1) return true;  // INDEX 00 and the sub-indexes start no piece
  CueTrack& track = r.sheet.tracks.back();
  if (r.trackHasStart) return r.Fail("track " + track.numberText + " has a second INDEX 01");
  if (r.sheet.tracks.size() > 1) {
    // This track has its start already, because ReadTrack takes no new track until the one before
    // is started.
    const CueTrack& before = r.sheet.tracks[r.sheet.tracks.size() - 2];
    if (ticks <= before.startTicks) {
      return r.Fail("track " + track.numberText + ": INDEX 01 " + words[2] +
                    " is not later than track " + before.numberText + "'s, " + before.startText);
    }
  }
  track.startTicks = ticks;
  track.startText = words[2];
  track.startLine = r.line;
  r.trackHasStart = true;
  return true;
}

bool ReadLine(Reading& r, const std::string& line) {
  if (line.find('\0') != std::string::npos) {
    return r.Fail("a NUL character: no text (a UTF-16 sheet needs its byte order mark)");
  }
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return true;
  const std::string keyword = Upper(words[0]);
  if (keyword == "TRACK") return ReadTrack(r, words);
  if (keyword == "INDEX") return ReadIndex(r, words);
  if (keyword == "FILE") {
    if (r.sawFile) return r.Fail("a second FILE: the sheet must describe one file");
    r.sawFile = true;
  } else if (keyword == "TITLE" || keyword == "PERFORMER") {
    // Before the first TRACK, a title or performer belongs to the album; afterwards to the newest
    // track. A repeated one replaces the earlier.
    const bool album = r.sheet.tracks.empty();
    std::string& field = keyword == "TITLE" ? (album ? r.sheet.title : r.sheet.tracks.back().title)
                                            : (album ? r.sheet.performer : r.sheet.tracks.back().performer);
    field = TextAfterKeyword(line);
  }
  return true;  // REM, FLAGS, ISRC, CATALOG and the like tell nothing about the pieces
}

}  // namespace

bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the length, as 0xC3 >> 5 is 6 and means two bytes. A
    // continuation byte in the lead's place gives 0 and is refused.
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                          : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

bool ReadCueSheet(const std::string& text, CueSheet& sheet, std::string& error) {
  sheet = CueSheet{};
  std::string utf8;
  if (!SheetAsUtf8(text, utf8, error)) return false;
  Reading r{sheet, error};
  size_t at = 0;
  while (at <= utf8.size()) {
    // A line ends in LF, CR LF or CR alone, as old Mac sheets end them.
    const size_t end = std::min(utf8.find_first_of("\r\n", at), utf8.size());
    ++r.line;
    if (!ReadLine(r, utf8.substr(at, end - at))) return false;
    // At the end of the text the comparison sees an empty string, and the step of 1 moves past the
    // size and ends the loop.
    at = end + (utf8.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (sheet.tracks.empty()) return r.Fail("no TRACK in the sheet");
  if (!r.TrackStarted()) return false;
  for (CueTrack& track : sheet.tracks) {
    // Done after the last line, so that a track's own PERFORMER has had its chance to come first.
    if (track.performer.empty()) track.performer = sheet.performer;
  }
  return true;
}

std::string CueStartName(const CueTrack& track) {
  return "line " + std::to_string(track.startLine) + ": track " + track.numberText + " (INDEX 01 " +
         track.startText + ")";
}

uint64_t CueGridTicks(uint64_t ticks) {
  // Working from quotient and remainder avoids adding half a step to ticks, a sum that could
  // overflow.
  return (ticks / kCueFrameTicks + (ticks % kCueFrameTicks >= kCueFrameTicks / 2 ? 1 : 0)) *
         kCueFrameTicks;
}

std::string CueSheetText(const std::string& fileName, const std::vector<uint64_t>& starts) {
  std::string text = "FILE \"" + fileName + "\" MP3\n";
  char line[96];
  for (size_t i = 0; i < starts.size(); ++i) {
    // The division drops any part of a 75th, so starts should have gone through CueGridTicks
    // first. Then 22380 frames print as 04:58:30: 22380 / 4500 is 4, 298 % 60 is 58, and 22380 %
    // 75 is 30.
    const uint64_t frames = starts[i] / kCueFrameTicks;
    const auto number = static_cast<unsigned>(i + 1);
    std::snprintf(line, sizeof line,
                  "  TRACK %02u AUDIO\n    TITLE \"Track %02u\"\n    INDEX 01 %02llu:%02llu:%02llu\n",
                  number, number, static_cast<unsigned long long>(frames / (60 * kCueFramesPerSecond)),
                  static_cast<unsigned long long>(frames / kCueFramesPerSecond % 60),
                  static_cast<unsigned long long>(frames % kCueFramesPerSecond));
    text += line;
  }
  return text;
}
