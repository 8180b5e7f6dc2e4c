// split's pieces as files: names that are no device and that the system tells apart, the folder
// they go into, a CUE sheet read only from a regular file, and an interrupt while the pieces are
// planned. The program is run as a script runs it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using Names = std::vector<std::string>;

using fixture::kCbr128;                   // 417 bytes, 26 ms
constexpr uint32_t kCbr32 = 0xFFFB1064;  // 104 bytes, 26 ms: long streams in few bytes

struct Outcome {
  int status;  // the exit status; -1 for a signal, -2 for a program that never ended
  std::string out, err;
};

Names Listed(const std::string& folder) {
  Names names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Text(const std::string& path) {
  const Bytes bytes = fixture::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A sheet of tracks a second apart, with these titles.
std::string Sheet(const Names& titles) {
  std::string text;
  for (size_t i = 0; i < titles.size(); ++i) {
    // Appended piece by piece: GCC 12 takes a chain of + on a literal for an overflow.
    text.append("TRACK ").append(i < 9 ? "0" : "").append(std::to_string(i + 1));
    text.append(" AUDIO\n  TITLE \"").append(titles[i]).append("\"\n  INDEX 01 00:0");
    text.append(std::to_string(i)).append(":00\n");
  }
  return text;
}

class SplitNamesTest : public testing::Test {
 protected:
  TempDir dir, runtime;
  const std::string song = dir.File("song.mp3");

  void SetUp() override { fixture::WriteBytes(song, fixture::Frames(kCbr128, 300)); }

  std::string WriteText(const std::string& name, const std::string& text) {
    fixture::WriteBytes(dir.File(name), Bytes(text.begin(), text.end()));
    return dir.File(name);
  }

  // Standard output into the file "stdout", or into the descriptor given.
  pid_t Spawn(std::vector<std::string> args, int output = -1) {
    args.insert(args.begin(), TRIMMOX_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string variable = "XDG_RUNTIME_DIR=" + runtime.path();
    std::vector<char*> envp = {variable.data()};
    for (char** v = environ; *v != nullptr; ++v) {
      if (std::string(*v).rfind("XDG_RUNTIME_DIR=", 0) != 0) envp.push_back(*v);
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output < 0) {
      posix_spawn_file_actions_addopen(&actions, 1, dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else {
      posix_spawn_file_actions_adddup2(&actions, output, 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, TRIMMOX_CLI, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // A program that has not ended after a minute hangs: it is killed and said to be stuck.
  Outcome Wait(pid_t pid, bool outputToFile = true) {
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
      if (waited == 6000) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return {-2, "", Text(dir.File("stderr"))};
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            outputToFile ? Text(dir.File("stdout")) : "", Text(dir.File("stderr"))};
  }

  Outcome Run(std::vector<std::string> args) { return Wait(Spawn(std::move(args))); }
};

// A CUE sheet's titles, and templates, that would name a device, or a name that Windows would
// shorten: each piece is a file of its own, named as the plan said.
TEST_F(SplitNamesTest, NamesThatWouldBeDevicesAreFilesOfTheirOwn) {
  const std::string out = dir.File("out");
  fs::create_directory(out);
  const std::string sheet =
      WriteText("devices.cue", Sheet({"CON", "nul.mp3", "Com1 .x", "LPT\u00b9", "aux..", "Wait. ."}));
  const Outcome o = Run({"split", song, "--cue", sheet, "--name", "{title}", "--folder", out, "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  const Names names = {"_CON", "_nul.mp3", "_Com1 .x", "_LPT\u00b9", "_aux", "Wait"};
  Names reported;
  for (size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1) {
    const nlohmann::json piece = nlohmann::json::parse(o.out.substr(at, end - at));
    EXPECT_EQ(piece["result"], "Done");
    reported.push_back(fs::path(piece["path"].get<std::string>()).filename());
  }
  EXPECT_EQ(reported, names);
  Names sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Listed(out), sorted);
  for (const std::string& name : names) EXPECT_TRUE(fs::is_regular_file(out + "/" + name)) << name;

  const Outcome single = Run({"split", song, "--parts", "1", "--name", "PRN.mp3", "--folder", out});
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_EQ(fs::file_size(out + "/_PRN.mp3"), 417u + 300 * 417);  // the header frame, then all
}

// Without --name: a CUE track without a performer or a title is named without the separator,
// and the pieces of Layers II and I end in .mp2 and .mp1.
TEST_F(SplitNamesTest, DefaultNamesDropAnEmptyFieldAndFollowTheLayer) {
  const std::string sheet = WriteText(
      "album.cue",
      "PERFORMER \"\"\nTRACK 01 AUDIO\n  TITLE \"HTOA\"\n  INDEX 01 00:00:00\n"
      "TRACK 02 AUDIO\n  TITLE \"Song\"\n  PERFORMER \"Artist\"\n  INDEX 01 00:02:00\n"
      "TRACK 03 AUDIO\n  PERFORMER \"Artist\"\n  INDEX 01 00:04:00\n");
  const std::string cued = dir.File("cued");
  const Outcome o = Run({"split", song, "--cue", sheet, "--folder", cued});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Listed(cued), (Names{"01 HTOA.mp3", "02 Artist - Song.mp3", "03 Artist.mp3"}));

  const struct {
    uint32_t header;
    const char* layer;
    Names names;
  } rows[] = {
      {0xFFFD8004, "Layer II, 128 kbit/s", {"song-01.mp2", "song-02.mp2"}},
      {0xFFFF4004, "Layer I, 128 kbit/s", {"song-01.mp1", "song-02.mp1"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.layer);
    fixture::WriteBytes(song, fixture::Frames(row.header, 100));
    const std::string out = dir.File(std::to_string(row.header));
    const Outcome split = Run({"split", song, "--parts", "2", "--folder", out});
    ASSERT_EQ(split.status, 0) << split.err;
    EXPECT_EQ(Listed(out), row.names);
  }
}

// On Linux names are told apart by their bytes, as the system tells them apart: "Same" and
// "same" are two pieces. Names that are one file are refused before anything is written.
TEST_F(SplitNamesTest, NamesAreComparedAsThisSystemComparesThem) {
  const std::string out = dir.File("out");
  fs::create_directory(out);
  const std::string cases = WriteText("cases.cue", Sheet({"Same", "same", "SAME"}));
  const Outcome o = Run({"split", song, "--cue", cases, "--name", "{title}.mp3", "--folder", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Listed(out), (Names{"SAME.mp3", "Same.mp3", "same.mp3"}));

  // "x." and "x" are one name once the dot is dropped, also under --overwrite.
  const std::string dots = WriteText("dots.cue", Sheet({"x", "x."}));
  const Outcome twice =
      Run({"split", song, "--cue", dots, "--name", "{title}", "--folder", out, "--overwrite"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err, "trimmox-cli: piece 2 (" + out + "/x): another piece has that name too; "
                       "give --name a field that tells them apart\n");
  EXPECT_FALSE(fs::exists(out + "/x"));
}

// --folder: empty is bad usage; a missing one is made with the folders above it, not by a dry
// run; a file where a folder should be refuses the split before anything is written.
TEST_F(SplitNamesTest, TheFolderIsMadeWhenMissingAndRefusedWhenItIsAFile) {
  fixture::WriteBytes(dir.File("file"), Bytes(5, 1));
  const std::string made = dir.File("new/deeper/out");
  struct Row {
    std::string folder;
    bool dryRun;
    int status;
    std::string err;    // stderr's first line, "" for what a piece written says
    std::string piece;  // the first piece's path, "" for none
  };
  const Row rows[] = {
      {"", false, 2, "trimmox-cli: empty path for --folder", ""},
      {made, true, 0, "trimmox-cli: " + made + ": no such folder yet; the split makes it", ""},
      {dir.File("file"), true, 1, "trimmox-cli: " + dir.File("file") + ": not a folder", ""},
      {dir.File("file"), false, 1, "trimmox-cli: " + dir.File("file") + ": not a folder", ""},
      {dir.File("file/a/b"), false, 1,
       "trimmox-cli: " + dir.File("file/a/b") + ": " + dir.File("file") + " is not a folder", ""},
      {made, false, 0, "", made + "/song-1.mp3"},
      {made + "/", false, 0, "", made + "/song-1.mp3"},  // one separator between them
  };
  const mode_t mask = umask(0);
  umask(mask);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder + (row.dryRun ? " --dry-run" : ""));
    std::vector<std::string> args = {"split", song, "--parts", "2", "--name", "song-{n}.mp3",
                                     "--folder", row.folder, "--overwrite"};
    if (row.dryRun) args.push_back("--dry-run");
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, row.status) << o.err;
    if (!row.err.empty()) {
      EXPECT_EQ(FirstLine(o.err), row.err);
    }
    if (!row.piece.empty()) {
      EXPECT_EQ(FirstLine(o.err).find("piece 1 of 2: " + row.piece + ": "), 0u) << o.err;
      EXPECT_TRUE(fs::is_regular_file(row.piece));
      for (const std::string& folder : {dir.File("new"), dir.File("new/deeper"), made}) {
        struct stat status {};
        ASSERT_EQ(stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0777 & ~mask) << folder;
      }
    } else {
      EXPECT_FALSE(fs::exists(dir.File("new")));
    }
  }
  EXPECT_EQ(fixture::ReadBytes(dir.File("file")), Bytes(5, 1));
  EXPECT_FALSE(fs::exists("/song-1.mp3"));
}

// A CUE sheet that is no regular file is refused at once with its reason: a FIFO that nobody
// writes, a directory, a device; and one larger than a sheet can be.
TEST_F(SplitNamesTest, ACueSheetIsReadOnlyFromARegularFile) {
  const std::string fifo = dir.File("fifo.cue");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.File("folder.cue"));
  WriteText("large.cue", Sheet({"a"}) + std::string((1 << 20) - Sheet({"a"}).size() + 1, '\n'));
  WriteText("largest.cue", Sheet({"a"}) + std::string((1 << 20) - Sheet({"a"}).size(), '\n'));
  const struct {
    std::string sheet;
    int status;
    std::string err;
  } rows[] = {
      {fifo, 1, fifo + ": cannot be read (not a regular file)"},
      {dir.File("folder.cue"), 1, dir.File("folder.cue") + ": cannot be read (Is a directory)"},
      {"/dev/zero", 1, "/dev/zero: cannot be read (not a regular file)"},
      {dir.File("large.cue"), 1, dir.File("large.cue") + ": too large for a CUE sheet (more than 1 MiB)"},
      {dir.File("largest.cue"), 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.sheet);
    const Outcome o = Run({"split", song, "--cue", row.sheet, "--dry-run"});
    EXPECT_EQ(o.status, row.status) << o.err;
    if (row.status != 0) {
      EXPECT_EQ(o.err, "trimmox-cli: " + row.err + "\n");
    }
  }
}

// Ctrl-C or SIGTERM while thousands of pieces are planned (their names, their gapless leads,
// which read the file piece by piece) ends the split with the signal's status and the stop's
// reason, nothing written. The planning is the time between the load, whose job runs on a thread
// of its own, and the close of the input, which the planning reads: while the program has the
// input open with two threads (its own and the one that takes the signals).
TEST_F(SplitNamesTest, AnInterruptEndsThePlanning) {
  const std::string input = dir.File("long.mp3");
  fixture::WriteBytes(input, fixture::Frames(kCbr32, 200000));  // 87 minutes
  const std::string out = dir.File("out");
  fs::create_directory(out);
  const auto planning = [&](pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    size_t threads = 0;
    for (const auto& task : fs::directory_iterator(proc + "/task", error)) threads += task.exists();
    if (threads != 2) return false;
    for (const auto& fd : fs::directory_iterator(proc + "/fd", error)) {
      if (fs::read_symlink(fd.path(), error) == input) return true;
    }
    return false;
  };
  const struct {
    std::vector<std::string> args;
    int signal;
  } rows[] = {
      {{"--parts", "100000", "--gapless", "--dry-run"}, SIGINT},
      {{"--parts", "100000", "--gapless"}, SIGTERM},
      {{"--every", "0.06"}, SIGINT},
  };
  // Whether the program has ended, leaving it to Wait.
  const auto ended = [](pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
  };
  for (const auto& row : rows) {
    std::vector<std::string> args = {"split", input, "--folder", out};
    args.insert(args.end(), row.args.begin(), row.args.end());
    SCOPED_TRACE(args.back());
    // A run whose planning went by between two looks tests nothing: it is run again.
    bool signalled = false;
    for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
      const pid_t pid = Spawn(args);
      while (!signalled && !ended(pid)) signalled = planning(pid);
      if (signalled) kill(pid, row.signal);
      const Outcome o = Wait(pid);
      if (!signalled) {
        fs::remove_all(out);
        fs::create_directory(out);
        continue;
      }
      EXPECT_EQ(o.status, 128 + row.signal) << o.err;
      EXPECT_EQ(o.err, "trimmox-cli: " + input + ": Canceled (stopped by " +
                           (row.signal == SIGINT ? "Ctrl-C" : "SIGTERM") + ")\n");
      EXPECT_EQ(Listed(out), Names{});
    }
    EXPECT_TRUE(signalled) << "the planning was never seen";
  }
}

// A plan printed into a pipe that nobody reads ends at an interrupt, as any listing does.
TEST_F(SplitNamesTest, AnInterruptEndsAPlanThatNobodyReads) {
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  const std::string input = dir.File("long.mp3");
  fixture::WriteBytes(input, fixture::Frames(kCbr32, 20000));
  fs::create_directory(dir.File("out"));
  const pid_t pid = Spawn({"split", input, "--parts", "20000", "--folder", dir.File("out"),
                           "--dry-run", "--json"},
                          pipeEnds[1]);
  close(pipeEnds[1]);
  // The pipe holds 64 KiB of the plan's 3 MB; the program waits to write the rest.
  for (int polls = 0; polls < 1000; ++polls) {
    int queued = 0;
    ioctl(pipeEnds[0], FIONREAD, &queued);
    if (queued >= 65536) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGINT);
  const Outcome o = Wait(pid, false);
  close(pipeEnds[0]);
  EXPECT_EQ(o.status, 130) << o.err;
  EXPECT_EQ(o.err, "trimmox-cli: " + input + ": Canceled (stopped by Ctrl-C)\n");
}

}  // namespace
