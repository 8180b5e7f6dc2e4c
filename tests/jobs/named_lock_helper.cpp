// A second process for the named-lock tests. Its lock directory is the first argument; it reads
// one command a line from stdin and answers each with "ok" or "no":
//   create NAME | open NAME | acquire MS | release | close
// It ends at the end of its input, or when it is killed.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "jobs/named_lock.h"

int main(int argc, char** argv) {
  if (argc != 2 || !SetNamedMutexDirectory(argv[1])) return 2;
  NamedLock lock{};
  char line[512];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    line[std::strcspn(line, "\n")] = '\0';
    char* argument = std::strchr(line, ' ');
    if (argument != nullptr) *argument++ = '\0';
    bool ok = false;
    if (std::strcmp(line, "create") == 0 && argument != nullptr) {
      ok = lock.Create(argument);
    } else if (std::strcmp(line, "open") == 0 && argument != nullptr) {
      ok = lock.Open(argument);
    } else if (std::strcmp(line, "acquire") == 0 && argument != nullptr) {
      ok = lock.Acquire(static_cast<int32_t>(std::atoi(argument)));
    } else if (std::strcmp(line, "release") == 0) {
      ok = lock.Release();
    } else if (std::strcmp(line, "close") == 0) {
      ok = lock.Close();
    }
    std::printf(ok ? "ok\n" : "no\n");
    std::fflush(stdout);
  }
  return 0;
}
