// An output is whole or not at all: until it is published, what stands at its name is untouched;
// publishing replaces it whole, or, when asked, never replaces anything; a discarded output
// leaves nothing behind, nor does a killed writer. Devices are written where they stand.

#include "platform/output_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>

#include "platform/output_file_system.h"
#include "tests/support/frame_writer.h"
#include "tests/support/helper_process.h"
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

  // The unnamed kind where the file system has it, or the named kind.
  bool Open(bool named, const std::string& name, bool replaceLinks = false) {
    return named ? OpenNamedOutputFile(output, name.c_str(), replaceLinks)
                 : OpenOutputFile(output, name.c_str(), replaceLinks);
  }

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
  for (const bool named : {false, true})
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << named << row.existed << row.replace);
    fs::remove(path);
    if (row.existed) fixture::WriteBytes(path, kOld);
    ASSERT_TRUE(Open(named, path));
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
  for (const bool named : {false, true}) {
    ASSERT_TRUE(Open(named, path));
    Write(kNew);
    DiscardOutputFile(output);
    EXPECT_EQ(fixture::ReadBytes(path), kOld);
    EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
  }
}

// A writer killed while it writes leaves nothing: the unnamed kind (and on Windows the file marked
// for deletion) at once; a named new file is what the next output in its folder removes.
TEST_F(OutputFileTest, AKilledWriterLeavesNothing) {
  fixture::WriteBytes(path, kOld);
  for (const char* kind : {"open", "named"}) {
    SCOPED_TRACE(kind);
    HelperProcess writer(OUTPUT_FILE_HELPER, "");
    ASSERT_EQ(writer.Ask(std::string(kind) + " " + path), "ok");
    writer.Kill();
    ASSERT_TRUE(OpenOutputFile(output, dir.File("other.mp3").c_str()));
    DiscardOutputFile(output);
    EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
    EXPECT_EQ(fixture::ReadBytes(path), kOld);
  }
}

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

#ifdef _WIN32
// A read-only file is refused as an open for writing refuses it.
TEST_F(OutputFileTest, AReadOnlyFileIsRefused) {
  fixture::WriteBytes(path, kOld);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(OpenOutputFile(output, path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(fixture::ReadBytes(path), kOld);
  EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
}
#else
// A symbolic link stays a link, through a chain of them in other folders, relative or not, and
// the file it leads to is replaced, or made when it does not exist yet. With links replaced, the
// link at the name is what the output replaces.
TEST_F(OutputFileTest, ALinkPublishesOntoTheFileItLeadsTo) {
  fs::create_directories(dir.File("a/b"));
  const struct {
    const char* name;
    bool targetExists;
    bool replaceLinks;
  } rows[] = {
      {"target.mp3", true, false},
      {"target.mp3", false, false},
      {"a/hop.mp3", true, false},  // a/hop.mp3 leads on to b/end.mp3, relative to a/
      {"a/hop.mp3", false, false},
      {"target.mp3", true, true},
  };
  fs::create_symlink("b/end.mp3", dir.File("a/hop.mp3"));
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.name << row.targetExists << row.replaceLinks);
    const std::string final = row.name == std::string("a/hop.mp3") ? dir.File("a/b/end.mp3")
                                                                     : dir.File(row.name);
    fs::remove(path);
    fs::remove(final);
    if (row.targetExists) fixture::WriteBytes(final, kOld);
    fs::create_symlink(row.name, path);
    for (const bool named : {false, true}) {
      ASSERT_TRUE(Open(named, path, row.replaceLinks));
      Write(kNew);
      EXPECT_EQ(PublishOutputFile(output, true), Publication::Published);
      EXPECT_EQ(fs::is_symlink(path), !row.replaceLinks);
      EXPECT_EQ(fixture::ReadBytes(path), kNew);
      if (row.replaceLinks) {
        EXPECT_EQ(fixture::ReadBytes(final), kOld);
        fs::remove(path);
        fs::create_symlink(row.name, path);
      }
    }
  }
}

// What a second interrupt removes: the named new files not yet published or discarded.
TEST_F(OutputFileTest, UnfinishedNewFilesAreRemovedOnRequest) {
  ASSERT_TRUE(Open(true, path));
  Write(kNew);
  RemoveUnfinishedOutputs();
  EXPECT_EQ(Names(), std::set<std::string>{});
  DiscardOutputFile(output);
  ASSERT_TRUE(Open(true, path));
  EXPECT_EQ(PublishOutputFile(output, true), Publication::Published);
  RemoveUnfinishedOutputs();  // a published one is no longer unfinished
  EXPECT_EQ(Names(), std::set<std::string>{"out.mp3"});
}

// A replaced file is replaced whole: a second name of the old file still has the old bytes.
TEST_F(OutputFileTest, ALinkLoopIsRefused) {
  fs::create_symlink("loop.mp3", path);
  fs::create_symlink("out.mp3", dir.File("loop.mp3"));
  EXPECT_FALSE(OpenOutputFile(output, path.c_str()));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(Names(), (std::set<std::string>{"loop.mp3", "out.mp3"}));
}

// A replaced file keeps its permission bits, without setuid and setgid, and its owner and group
// where the user may give them; a new one has the mode of a plain create.
TEST_F(OutputFileTest, AReplacedFileKeepsItsModeAndOwner) {
  const bool root = geteuid() == 0;
  const struct {
    mode_t mode;
    bool otherOwner;  // as root: the file belongs to nobody
  } rows[] = {{0600, false}, {0640, false}, {04755, false}, {0444, false}, {0604, true}};
  for (const bool named : {false, true})
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << named << std::oct << row.mode << row.otherOwner);
    if (row.otherOwner && !root) continue;
    fs::remove(path);
    fixture::WriteBytes(path, kOld);
    if (row.otherOwner) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), row.mode), 0);
    if (row.mode == 0444 && !root) {
      EXPECT_FALSE(Open(named, path));  // refused as an open for writing refuses it
      EXPECT_EQ(errno, EACCES);
      continue;
    }
    ASSERT_TRUE(Open(named, path));
    Write(kNew);
    ASSERT_EQ(PublishOutputFile(output, true), Publication::Published);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, row.mode & 0777);
    EXPECT_EQ(status.st_uid, row.otherOwner ? 65534u : geteuid());
    EXPECT_EQ(status.st_gid, row.otherOwner ? 65534u : getegid());
    EXPECT_EQ(fixture::ReadBytes(path), kNew);
  }
}

// A new output removes the named new files that a killed writer left in its folder, and nothing
// else: not a live writer's, not another user's, not a link, not a user's file with a similar
// name.
TEST_F(OutputFileTest, OnlyDeadWritersLeftoversAreRemoved) {
  const std::string dead = ".trimmox-deadWriter01.new";
  fixture::WriteBytes(dir.File(dead), kOld);
  OutputFile live{};
  ASSERT_TRUE(OpenNamedOutputFile(live, dir.File("live.mp3").c_str(), false));
  const std::string liveName = fs::path(live.newPath).filename().string();
  std::set<std::string> kept = {liveName, "target.mp3"};
  fixture::WriteBytes(dir.File("target.mp3"), kOld);
  fs::create_symlink("target.mp3", dir.File(".trimmox-aLinkToAFile.new"));
  kept.insert(".trimmox-aLinkToAFile.new");
  for (const char* similar : {".trimmox-deadWriter0.new", ".trimmox-deadWriter012.new",
                              ".trimmox-dead-Writer1.new", ".trimmox-deadWriter01.new~",
                              "trimmox-deadWriter01.new", ".trimmox-deadWriter01.tmp"}) {
    fixture::WriteBytes(dir.File(similar), kOld);
    kept.insert(similar);
  }
  if (geteuid() == 0) {
    const std::string others = ".trimmox-otherUsers01.new";
    fixture::WriteBytes(dir.File(others), kOld);
    ASSERT_EQ(chown(dir.File(others).c_str(), 65534, 65534), 0);
    kept.insert(others);
  }
  for (const bool named : {false, true}) {
    fixture::WriteBytes(dir.File(dead), kOld);
    ASSERT_TRUE(Open(named, path));
    DiscardOutputFile(output);
    EXPECT_EQ(Names(), kept);
  }
  DiscardOutputFile(live);
}

// The folder renamed away while the output is written: the publish fails with the rename's or
// the link's own error, and nothing is left in the folder under either name.
TEST_F(OutputFileTest, APublishIntoAFolderRenamedAwayFailsWithItsReason) {
  fs::create_directories(dir.File("folder"));
  for (const bool named : {false, true})
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(testing::Message() << named << replace);
    ASSERT_TRUE(Open(named, dir.File("folder/out.mp3")));
    Write(kNew);
    fs::rename(dir.File("folder"), dir.File("moved"));
    EXPECT_EQ(PublishOutputFile(output, replace), Publication::Failed);
    EXPECT_EQ(OutputNamingError(), ENOENT);
    EXPECT_TRUE(fs::is_empty(dir.File("moved")));
    fs::remove_all(dir.File("moved"));
    fs::create_directories(dir.File("folder"));
    ASSERT_TRUE(Open(named, dir.File("folder/out.mp3")));
    EXPECT_EQ(OutputNamingError(), 0);  // a new output starts with none
    DiscardOutputFile(output);
  }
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
