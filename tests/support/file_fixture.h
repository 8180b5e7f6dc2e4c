#pragma once
// Opens a fixture for reading through the program's own file layer.
#include <string>

#include "platform/file.h"
#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

struct FixtureFile {
  TempDir dir;
  std::string path;
  File file;

  explicit FixtureFile(const fixture::Bytes& bytes) : path(dir.File("input.mp3")) {
    fixture::WriteBytes(path, bytes);
    OpenFileForReading(file, path.c_str());
  }
  ~FixtureFile() { CloseFile(file); }
};
