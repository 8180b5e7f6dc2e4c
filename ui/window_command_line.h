#pragma once
// What the window program takes on its command line: a file to load once the window shows, and
// the options that a packager's or a user's shell expects of any program (--help, --version),
// answered without a window, so without a display.

#include <string>

struct WindowCommandLine {
  bool runWindow = true;  // false: the program ends at once with `status`
  int status = 0;
  std::string file;       // "" when none was named; else from the root, as a chooser gives it
};

// Reads argv; prints the help, the version or the problem itself (stdout for the first two,
// stderr for a problem, exit status 2). "--" ends the options, so that a file whose name begins
// with "-" can be named.
WindowCommandLine ReadWindowCommandLine(int argc, char** argv);
