/*
 * Gives a test a fresh directory and deletes it with everything in it when the object goes. The
 * constructor stores the path only once the directory exists, and the destructor removes that
 * path.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <cstdio>
#include <random>
#endif

TempDir::TempDir() {
#ifdef _WIN32
  // No mkdtemp: a random name, drawn again while a directory of that name exists.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "trimmox-test-%08x", static_cast<unsigned>(random()));
    if (std::filesystem::create_directory(base / name)) {
      path_ = (base / name).string();
      return;
    }
  }
#else
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/trimmox-test-XXXXXX";
  // mkdtemp replaces the six X in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure instead of throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
