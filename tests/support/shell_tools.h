#pragma once
// The field's own tools (ffmpeg, mpg123, lame, GStreamer...) run through the shell by the tests
// that judge the program's output with them.

#include <string>

// text in single quotes, for the shell.
std::string Quoted(const std::string& text);

struct Ran {
  int status;       // the exit status, -1 when the command did not end by itself
  std::string out;  // stdout and stderr together
};

Ran Shell(const std::string& command);

// True when the shell finds the tool.
bool Installed(const char* tool);
