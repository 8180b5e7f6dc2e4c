/*
 * Runs a command through popen, reading its output to the end before pclose collects the exit
 * status.
 */
#include "tests/support/shell_tools.h"

#include <sys/wait.h>

#include <cstdio>

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote inside closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

Ran Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

bool Installed(const char* tool) {
  return Shell(std::string("command -v ") + tool + " >/dev/null").status == 0;
}
