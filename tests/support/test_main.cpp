#include <gtest/gtest.h>

#include "platform/named_mutex.h"
#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  TempDir lockDirectory;
  if (!SetNamedMutexDirectory(lockDirectory.path().c_str())) return 2;
  return RUN_ALL_TESTS();
}
