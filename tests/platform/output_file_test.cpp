// An output is whole or not at all: until it is published, what stands at its name is untouched;
// publishing replaces it whole, or, when asked, never replaces anything; a discarded output
// leaves nothing behind. Devices are written where they stand.

#include "platform/output_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/frame_writer.h"
#include "tests/support/system_paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

const Bytes kOld(5000, 7);
const Bytes kNew{'n', 'e', 'w'};

class OutputFileTest : public testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.File("out.mp3");
  OutputFile output{};

  void Write(const Bytes& bytes) {
    ASSERT_EQ(WriteFileBytes(output.file, bytes.data(), static_cast<uint32_t>(bytes.size())),
              bytes.size());
  }

  std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

// Published with or without replacing, over nothing or over a file: the table of what the name
// then holds, and nothing else is left in the folder.
TEST_F(OutputFileTest, WhatStandsAtTheNameIsUntouchedUntilPublished) {
  const struct {
    bool existed;
    bool replace;
    Publication published;
    const Bytes& after;
  } rows[] = {
      {false, true, Publication::Published, kNew},
      {true, true, Publication::Published, kNew},
      {false, false, Publication::Published, kNew},
      {true, false, Publication::NameTaken, kOld},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.existed << row.replace);
    fs::remove(path);
    if (row.existed) fixture::WriteBytes(path, kOld);
    ASSERT_TRUE(OpenOutputFile(output, path.c_str()));
    Write(kNew);
    if (row.existed) {
      EXPECT_EQ(fixture::ReadBytes(path), kOld);
    }
    EXPECT_EQ(fs::exists(path), row.existed);
    EXPECT_EQ(PublishOutputFile(output, row.replace), row.published);
    EXPECT_EQ(fixture::ReadBytes(path), row.after);
    EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
  }
}

// The name taken while the output was written (a file made meanwhile by another program) is never
// replaced when replacing was not asked for.
TEST_F(OutputFileTest, ANameTakenWhileWritingIsKept) {
  ASSERT_TRUE(OpenOutputFile(output, path.c_str()));
  Write(kNew);
  fixture::WriteBytes(path, kOld);
  EXPECT_EQ(PublishOutputFile(output, false), Publication::NameTaken);
  EXPECT_EQ(fixture::ReadBytes(path), kOld);
  EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
}

TEST_F(OutputFileTest, ADiscardedOutputLeavesNothing) {
  fixture::WriteBytes(path, kOld);
  ASSERT_TRUE(OpenOutputFile(output, path.c_str()));
  Write(kNew);
  DiscardOutputFile(output);
  EXPECT_EQ(fixture::ReadBytes(path), kOld);
  EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
}

// A replaced file is replaced whole: a second name of the old file still has the old bytes.
TEST_F(OutputFileTest, AHardLinkKeepsTheOldFile) {
  fixture::WriteBytes(path, kOld);
  fs::create_hard_link(path, dir.File("link.mp3"));
  ASSERT_TRUE(OpenOutputFile(output, path.c_str()));
  Write(kNew);
  EXPECT_EQ(PublishOutputFile(output, true), Publication::Published);
  EXPECT_EQ(fixture::ReadBytes(path), kNew);
  EXPECT_EQ(fixture::ReadBytes(dir.File("link.mp3")), kOld);
}

// The longest name a folder holds still leaves room for the new file beside it.
TEST_F(OutputFileTest, TheLongestNameIsPublished) {
  const std::string longest = dir.File(std::string(255 - 4, 'n') + ".mp3");
  ASSERT_TRUE(OpenOutputFile(output, longest.c_str()));
  Write(kNew);
  EXPECT_EQ(PublishOutputFile(output, true), Publication::Published);
  EXPECT_EQ(fixture::ReadBytes(longest), kNew);
}

TEST_F(OutputFileTest, AFolderThatCannotBeWrittenGivesNoOutput) {
  EXPECT_FALSE(OpenOutputFile(output, dir.File("no/such/folder.mp3").c_str()));
  EXPECT_FALSE(OpenOutputFile(output, dir.path().c_str()));  // a folder is no output
  EXPECT_FALSE(IsFileOpen(output.file));
}

#ifndef _WIN32
// A symbolic link stays a link: the file it leads to is replaced.
TEST_F(OutputFileTest, ALinkPublishesOntoTheFileItLeadsTo) {
  fixture::WriteBytes(dir.File("target.mp3"), kOld);
  fs::create_symlink("target.mp3", path);
  ASSERT_TRUE(OpenOutputFile(output, path.c_str()));
  Write(kNew);
  EXPECT_EQ(PublishOutputFile(output, true), Publication::Published);
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(fixture::ReadBytes(dir.File("target.mp3")), kNew);
}

// The new file has the mode that a plain create gives under the caller's umask.
TEST_F(OutputFileTest, TheModeIsThatOfAPlainCreate) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    fs::remove(path);
    const mode_t previous = umask(mask);
    ASSERT_TRUE(OpenOutputFile(output, path.c_str()));
    umask(previous);
    EXPECT_EQ(PublishOutputFile(output, true), Publication::Published);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
  }
}

// A device is written where it stands: nothing is made beside it, and publishing is the close.
TEST_F(OutputFileTest, ADeviceIsWrittenDirectly) {
  if (!HasLinuxDevices()) GTEST_SKIP() << "no /dev/null here";
  ASSERT_TRUE(OpenOutputFile(output, kNullDevicePath));
  EXPECT_STREQ(output.newPath, "");
  Write(kNew);
  EXPECT_EQ(PublishOutputFile(output, false), Publication::Published);
  ASSERT_TRUE(OpenOutputFile(output, kFullDevicePath));
  Write(kNew);
  EXPECT_EQ(PublishOutputFile(output, true), Publication::Failed);  // the close finds no room
}
#endif

}  // namespace
