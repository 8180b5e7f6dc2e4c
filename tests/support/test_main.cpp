/*
 * Points the process's named locks at a temporary directory before the tests run and keeps it
 * until they have finished; if that fails, the process exits with 2.
 */
#include "tests/support/test_main.h"

#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "tests/support/temp_dir.h"

namespace {

TempDir* lockDirectory = nullptr;

}  // namespace

const std::string& TestLockDirectory() { return lockDirectory->path(); }

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TempDir directory;
  lockDirectory = &directory;
  if (!SetNamedMutexDirectory(directory.path().c_str())) return 2;
  return RUN_ALL_TESTS();
}
