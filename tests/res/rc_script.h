#pragma once
// Reads the dialogs back out of a resource script: the one make_rc writes, and the one the
// resource compiler writes when it turns a compiled resource file back into a script.

#include <cstdint>
#include <string>
#include <vector>

struct ScriptControl {
  std::string text;            // unquoted; for an icon static, the number of the icon resource
  bool textIsResource = false;  // the text was a number, not a string
  uint16_t id = 0;              // as the resource stores it: 65535 for none
  std::string className;
  uint32_t style = 0;    // the style word as written
  uint32_t cleared = 0;  // bits the statement takes away with NOT
  int x = 0, y = 0, width = 0, height = 0;
};

struct ScriptDialog {
  int id = 0;
  int x = 0, y = 0, width = 0, height = 0;
  uint32_t style = 0;
  std::string caption;
  int pointSize = 0;
  std::string fontName;
  std::vector<ScriptControl> controls;
};

// Every DIALOG block of the script, in the order they stand. A line of a block that is not
// understood fails the current test.
std::vector<ScriptDialog> ReadScriptDialogs(const std::string& script);

const ScriptDialog* FindScriptDialog(const std::vector<ScriptDialog>& dialogs, int id);
