/*
 * Turns the text of a CUE sheet into tracks with start times, titles and performers. ReadCueSheet
 * brings the text to UTF-8 and feeds it line by line to ReadLine, which splits it into words and
 * passes TRACK and INDEX lines to their own readers. A Reading carries the state between lines,
 * and the last track in the sheet is the one being filled. The first error stops the reading, with
 * its line number in the message.
 */
#include "cutting/cue_sheet.h"

#include <cctype>
#include <cstdlib>

#include "cutting/playing_time.h"

namespace {

constexpr uint64_t kCueFramesPerSecond = 75;

// Checks lead bytes and the continuation bytes they call for, enough to tell Latin-1 apart: an e
// acute there is 0xE9, which would start three bytes, so a space after it fails the test.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                          : (lead >> 3) == 0x1E ? 4 : 0;
    // Comes before the loop, which would otherwise read past the end when the text breaks off
    // inside a character.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

std::string Latin1AsUtf8(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE9 becomes 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | byte >> 6);
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string Upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// The words of a line, a quoted text taken whole.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
    } else if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      // A quote left open takes the rest of the line. The step to end + 1 then lies past the end,
      // which ends the loop.
      const size_t end = close == std::string::npos ? line.size() : close;
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = i;
      while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
      words.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// Nine digits at most, so the value stays below 2^32 and ReadTrack can narrow it without loss.
bool Number(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// mm:ss:ff in ticks.
bool CueTime(const std::string& text, uint64_t& ticks) {
  const size_t first = text.find(':');
  const size_t second = first == std::string::npos ? first : text.find(':', first + 1);
  uint64_t minutes, seconds, frames;
  // The test for the second colon must come first, since the substr calls count on both positions.
  // A third colon would land in the frames field, where Number refuses it.
  if (second == std::string::npos || !Number(text.substr(0, first), minutes) ||
      !Number(text.substr(first + 1, second - first - 1), seconds) ||
      !Number(text.substr(second + 1), frames) || seconds >= 60 || frames >= kCueFramesPerSecond) {
    return false;
  }
  // The example 04:58:30 is 298 seconds and 30/75 of one, so 298.4 seconds in ticks. The inner
  // division is in integers: it is exact only while kTicksPerSecond is a multiple of 75.
  ticks = (minutes * 60 + seconds) * kTicksPerSecond + frames * (kTicksPerSecond / kCueFramesPerSecond);
  return true;
}

// Where a sheet stands while it is read line by line.
struct Reading {
  // References to the caller's objects, so a sheet that fails midway is left partly filled.
  // trackHasStart speaks of the last track alone.
  CueSheet& sheet;
  std::string& error;
  int line = 0;
  bool sawFile = false;
  bool trackHasStart = false;

  bool Fail(const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
};

bool ReadTrack(Reading& r, const std::vector<std::string>& words) {
  uint64_t number;
  if (words.size() < 2 || !Number(words[1], number) || number == 0) {
    return r.Fail("TRACK needs its number");
  }
  // A track is checked for its start when the next one begins; ReadCueSheet does the same for the
  // last.
  if (!r.sheet.tracks.empty() && !r.trackHasStart) return r.Fail("the track before has no INDEX 01");
  // Numbers must rise but may skip: 1, 3 passes, while 3, 3 is refused.
  if (!r.sheet.tracks.empty() && number <= r.sheet.tracks.back().number) {
    return r.Fail("track " + words[1] + " does not follow track " +
                  std::to_string(r.sheet.tracks.back().number));
  }
  r.sheet.tracks.push_back({static_cast<uint32_t>(number), "", "", 0});
  r.trackHasStart = false;
  return true;
}

bool ReadIndex(Reading& r, const std::vector<std::string>& words) {
  uint64_t number, ticks;
  if (words.size() < 3 || !Number(words[1], number)) return r.Fail("INDEX needs its number and time");
  // Checked before the index number is looked at, so a malformed INDEX 00 refuses the sheet too.
  if (!CueTime(words[2], ticks)) return r.Fail("not a time of mm:ss:ff: " + words[2]);
  if (r.sheet.tracks.empty()) return r.Fail("INDEX before any TRACK");
  if (number != 1) return true;  // INDEX 00 and the sub-indexes start no piece
  CueTrack& track = r.sheet.tracks.back();
  // The track before is known to have its start, because ReadTrack demanded it. Equal times are
  // refused as well, so the starts rise strictly.
  if (r.sheet.tracks.size() > 1 && ticks <= r.sheet.tracks[r.sheet.tracks.size() - 2].startTicks) {
    return r.Fail("INDEX 01 " + words[2] + " is not later than the track before's");
  }
  track.startTicks = ticks;
  r.trackHasStart = true;
  return true;
}

bool ReadLine(Reading& r, const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return true;
  const std::string keyword = Upper(words[0]);
  const std::string value = words.size() > 1 ? words[1] : "";
  if (keyword == "TRACK") return ReadTrack(r, words);
  if (keyword == "INDEX") return ReadIndex(r, words);
  if (keyword == "FILE") {
    if (r.sawFile) return r.Fail("a second FILE: the sheet must describe one file");
    r.sawFile = true;
  } else if (keyword == "TITLE" || keyword == "PERFORMER") {
    // Before the first TRACK these lines describe the album, after it the latest track.
    const bool album = r.sheet.tracks.empty();
    std::string& field = keyword == "TITLE" ? (album ? r.sheet.title : r.sheet.tracks.back().title)
                                            : (album ? r.sheet.performer : r.sheet.tracks.back().performer);
    field = value;
  }
  return true;  // REM, FLAGS, ISRC, CATALOG and the like tell nothing about the pieces
}

}  // namespace

bool ReadCueSheet(const std::string& text, CueSheet& sheet, std::string& error) {
  sheet = CueSheet{};
  // Left in place, the byte order mark would stick to the first word and hide its keyword.
  std::string utf8 = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
  if (!IsUtf8(utf8)) utf8 = Latin1AsUtf8(utf8);
  Reading r{sheet, error};
  size_t at = 0;
  // The <= lets the loop end by itself: the last line sets at to size + 1. Text that ends in a
  // newline gives one more empty line, which ReadLine passes over.
  while (at <= utf8.size()) {
    size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    std::string line = utf8.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++r.line;
    if (!ReadLine(r, line)) return false;
    at = end + 1;
  }
  if (sheet.tracks.empty()) return r.Fail("no TRACK in the sheet");
  if (!r.trackHasStart) return r.Fail("the last track has no INDEX 01");
  // An empty PERFORMER counts as none here. Titles get no such fallback.
  for (CueTrack& track : sheet.tracks) {
    if (track.performer.empty()) track.performer = sheet.performer;
  }
  return true;
}
