// The desktop program's command line: the file it is given is loaded under the name a chooser
// would give it, from the root, whatever the folder the program was started in.

#include "ui/window_command_line.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_main.h"

namespace {

WindowCommandLine Read(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  return ReadWindowCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Runs in a folder of its own, and goes back to the one it was started in.
class WindowCommandLineTest : public testing::Test {
 public:
  TempDir dir;
  std::string started;

  void SetUp() override {
    char folder[4096];
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    started = folder;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(started.c_str()), 0); }
};

TEST_F(WindowCommandLineTest, TheFileIsNamedFromTheRoot) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  const std::string folder = here;
  const struct {
    const char* given;
    std::string loaded;
  } rows[] = {
      {"relative.mp3", folder + "/relative.mp3"},
      {"./sub/../song.mp3", folder + "/song.mp3"},
      {"/already/from/root.mp3", "/already/from/root.mp3"},
      {"-dash.mp3", folder + "/-dash.mp3"},  // after "--"
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.given);
    const WindowCommandLine line = Read({"trimmox", "--", row.given});
    EXPECT_TRUE(line.runWindow);
    EXPECT_EQ(line.file, row.loaded);
  }
  EXPECT_EQ(Read({"trimmox"}).file, "");
}

}  // namespace
