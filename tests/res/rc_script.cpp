/*
 * Reads the dialogs out of the text of a resource script, for tests, into ScriptDialog records
 * that hold their controls. ReadScriptDialogs goes through the script line by line and keeps track
 * of whether it is outside a dialog, in its head or in its body, which decides the helper that
 * gets the line. The helpers split a statement into arguments and convert them, and answer false
 * for a form they do not know. Only ReadScriptDialogs turns that into a test failure, after which
 * it carries on with the next line.
 */
#include "tests/res/rc_script.h"

#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string_view>

namespace {

// A script string without its quotes, its doubled quotes made single.
std::string Unquoted(std::string_view quoted) {
  // The bounds leave out the outer quotes, and a text shorter than two characters gives an empty
  // string. For "a""b" the loop takes a, takes one quote and skips its twin, then takes b.
  std::string text;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    text += quoted[i];
    if (quoted[i] == '"') ++i;
  }
  return text;
}

// A statement's arguments: split at the commas outside quotes, spaces around them dropped.
std::vector<std::string> Arguments(std::string_view text) {
  // Starts with one empty argument, so back() is valid from the first character on; an empty text
  // yields one empty argument, not none.
  std::vector<std::string> arguments(1);
  bool quoted = false;
  for (char c : text) {
    // A doubled quote flips the flag twice and so leaves the string open. The quotes stay in the
    // argument, which lets callers tell a string from a bare word.
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      arguments.emplace_back();
    } else if (quoted || c != ' ' || !arguments.back().empty()) {
      arguments.back() += c;
    }
  }
  for (std::string& argument : arguments) {
    while (!argument.empty() && argument.back() == ' ') argument.pop_back();
  }
  return arguments;
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// A number as the script writes it, decimal or 0x hexadecimal; false for anything else.
bool ReadNumber(std::string_view text, long& value) {
  const bool hex = StartsWith(text, "0x");
  if (hex) text.remove_prefix(2);
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, hex ? 16 : 10);
  // The whole text must be used up: "12a" stops at the a and "0x" has no digits left, so both
  // fail. The value may have been overwritten even then.
  return !text.empty() && error == std::errc() && stop == end;
}

// The count must match exactly: with first 4 and four targets there must be eight arguments.
// Targets filled before a bad number keep their new values.
bool ReadInts(const std::vector<std::string>& arguments, size_t first, std::vector<int*> out) {
  if (arguments.size() != first + out.size()) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    long value = 0;
    if (!ReadNumber(arguments[first + i], value)) return false;
    *out[i] = static_cast<int>(value);
  }
  return true;
}

// The style of a CONTROL statement: a word, and perhaps "| NOT" and the bits it takes away.
bool ReadStyle(std::string_view text, uint32_t& word, uint32_t& cleared) {
  const size_t bar = text.find(" | NOT ");
  long value = 0;
  // Without a bar the position is npos, and substr then takes the whole text.
  if (!ReadNumber(text.substr(0, bar), value)) return false;
  word = static_cast<uint32_t>(value);
  cleared = 0;
  if (bar == std::string_view::npos) return true;
  // Skips the seven characters of " | NOT ". The word is not reduced by these bits; the caller
  // gets both numbers.
  if (!ReadNumber(text.substr(bar + 7), value)) return false;
  cleared = static_cast<uint32_t>(value);
  return true;
}

bool ReadControl(std::string_view line, ScriptControl& control) {
  while (StartsWith(line, " ")) line.remove_prefix(1);
  if (!StartsWith(line, "CONTROL ")) return false;
  const std::vector<std::string> arguments = Arguments(line.substr(8));
  // The order is text, id, class, style, x, y, width, height; the count is tested first because
  // the indexes below rely on it.
  if (arguments.size() != 8 || arguments[0].empty() || !StartsWith(arguments[2], "\"")) {
    return false;
  }
  control.textIsResource = arguments[0][0] != '"';
  control.text = control.textIsResource ? arguments[0] : Unquoted(arguments[0]);
  long id = 0;
  if (!ReadNumber(arguments[1], id)) return false;
  // Cut to 16 bits, so an id written as -1 becomes 65535.
  control.id = static_cast<uint16_t>(id);
  control.className = Unquoted(arguments[2]);
  return ReadStyle(arguments[3], control.style, control.cleared) &&
         ReadInts(arguments, 4, {&control.x, &control.y, &control.width, &control.height});
}

// "101 DIALOG 0, 0, 230, 197", perhaps with memory words such as MOVEABLE before the numbers.
bool ReadHead(std::string_view line, ScriptDialog& dialog) {
  // The spaces belong to the search, so a longer keyword such as DIALOGEX does not match.
  const size_t keyword = line.find(" DIALOG ");
  if (keyword == std::string_view::npos) return false;
  long id = 0;
  if (!ReadNumber(line.substr(0, keyword), id)) return false;
  dialog = {};
  dialog.id = static_cast<int>(id);
  // The search starts at the keyword so that it cannot hit the digits of the id, and it passes
  // over any memory words.
  const size_t numbers = line.find_first_of("0123456789", keyword);
  return numbers != std::string_view::npos &&
         ReadInts(Arguments(line.substr(numbers)), 0,
                  {&dialog.x, &dialog.y, &dialog.width, &dialog.height});
}

bool ReadHeadLine(std::string_view line, ScriptDialog& dialog) {
  if (StartsWith(line, "STYLE ")) {
    long word = 0;
    if (!ReadNumber(line.substr(6), word)) return false;
    dialog.style = static_cast<uint32_t>(word);
    return true;
  }
  if (StartsWith(line, "CAPTION \"")) {
    // Cuts off only the eight characters before the opening quote, since Unquoted expects the
    // quotes to be there.
    dialog.caption = Unquoted(line.substr(8));
    return true;
  }
  if (StartsWith(line, "FONT ")) {
    const std::vector<std::string> arguments = Arguments(line.substr(5));
    if (arguments.size() != 2 || !StartsWith(arguments[1], "\"")) return false;
    dialog.fontName = Unquoted(arguments[1]);
    return ReadInts({arguments[0]}, 0, {&dialog.pointSize});
  }
  return false;
}

}  // namespace

std::vector<ScriptDialog> ReadScriptDialogs(const std::string& script) {
  std::vector<ScriptDialog> dialogs;
  std::istringstream lines(script);
  std::string line;
  enum { kOutside, kHead, kBody } place = kOutside;
  while (std::getline(lines, line)) {
    // getline leaves the carriage return of a CRLF line, and with it the comparisons with BEGIN
    // and END would fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ScriptDialog head;
    if (place == kOutside) {
      if (ReadHead(line, head)) {
        dialogs.push_back(head);
        place = kHead;
      }
      // Anything outside a dialog that is not a head is passed over silently, so other resources
      // in the script do no harm.
      continue;
    }
    // There is a last dialog here, as the place leaves kOutside only after a push_back; the vector
    // does not grow while this reference is in use.
    ScriptDialog& dialog = dialogs.back();
    if (place == kHead) {
      if (line == "BEGIN") {
        place = kBody;
      } else if (!ReadHeadLine(line, dialog)) {
        ADD_FAILURE() << "in the head of dialog " << dialog.id << ": " << line;
      }
    } else if (line == "END") {
      place = kOutside;
    } else {
      ScriptControl control;
      if (ReadControl(line, control)) {
        dialog.controls.push_back(control);
      } else {
        // The unread control is left out of the dialog, so its list can be shorter than the body.
        ADD_FAILURE() << "in the body of dialog " << dialog.id << ": " << line;
      }
    }
  }
  if (place != kOutside) ADD_FAILURE() << "dialog " << dialogs.back().id << " has no END";
  return dialogs;
}

// Returns the first dialog with the id, or null. The pointer leads into the caller's vector and is
// valid only while that vector lives unchanged.
const ScriptDialog* FindScriptDialog(const std::vector<ScriptDialog>& dialogs, int id) {
  for (const ScriptDialog& dialog : dialogs) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}
