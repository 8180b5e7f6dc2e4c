// A second process for the output file tests: it opens outputs and writes into them, then waits
// to be killed. One command a line on stdin, each answered with "ok" or "no":
//   open PATH | named PATH   (the second makes the named kind even where an unnamed one could be)
// It ends at the end of its input, leaving its outputs unpublished.

#include <cstdio>
#include <cstring>

#include "platform/output_file.h"
#include "platform/output_file_system.h"

int main() {
  static OutputFile outputs[4];
  int used = 0;
  char line[4200];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    char* path = std::strchr(line, ' ');
    if (path != nullptr) *path++ = '\0';
    bool ok = false;
    if (path != nullptr && used < 4) {
      OutputFile& output = outputs[used++];
      const bool opened = std::strcmp(line, "named") == 0 ? OpenNamedOutputFile(output, path, false)
                                                          : OpenOutputFile(output, path);
      // Written through the buffer to the file, so that a leftover would not be empty.
      static const char kBytes[2 * kWriteBufferSize] = {};
      ok = opened && WriteFileBytes(output.file, kBytes, sizeof kBytes) == sizeof kBytes;
    }
    std::printf(ok ? "ok\n" : "no\n");
    std::fflush(stdout);
  }
  return 0;
}
