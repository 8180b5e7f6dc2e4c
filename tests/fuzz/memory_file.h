#pragma once
// A file in memory (memfd) that the program's file layer opens by path, as it opens any file: the
// fuzzers run the real file layer without touching the disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct MemoryFile {
  int fd = -1;
  std::string path;  // /proc/self/fd/N

  // Opens a new, empty memory file; exits the process when the system has none to give.
  explicit MemoryFile(const char* name);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  // Replaces the content.
  void Set(const uint8_t* data, size_t size);
  std::vector<uint8_t> Content() const;
};
