// trimmox-cli's outputs lose nothing and leave nothing: a cut killed or interrupted while it
// writes, or whose folder is renamed away, leaves only what stood at OUT before; a piece never
// writes through a link out of its folder; a replaced OUT keeps its mode, and one the user could
// not open for writing is refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;

const Bytes kOld(5000, 7);

struct Outcome {
  int status;  // exit status; -1 when ended by a signal
  std::string err;
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class OutputSafetyTest : public testing::Test {
 protected:
  // A stream of about 400 MB, which takes the copy a good part of a second: long enough to be
  // interrupted while it writes. Made once for all tests.
  static void SetUpTestSuite() {
    shared = new TempDir;
    const Bytes thousand = fixture::Frames(fixture::kCbr128, 1000);
    std::ofstream big(shared->File("big.mp3"), std::ios::binary);
    for (int i = 0; i < 1000; ++i) big.write(reinterpret_cast<const char*>(thousand.data()), thousand.size());
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  static std::string Big() { return shared->File("big.mp3"); }
  static inline TempDir* shared = nullptr;

  TempDir dir;       // the program's stderr, the small inputs
  TempDir runtime;   // its lock directory
  TempDir outputs;   // the folder of OUT, which must hold nothing else afterwards
  std::string out = outputs.File("out.mp3");

  // Starts trimmox-cli with its stderr in a file, through `through` (a user switch) when given.
  pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& through = {}) {
    args.insert(args.begin(), TRIMMOX_CLI);
    args.insert(args.begin(), through.begin(), through.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime.path()};
    for (char** variable = environ; *variable != nullptr; ++variable) {
      if (!std::string(*variable).starts_with("XDG_RUNTIME_DIR=")) environment.push_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  Outcome Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(dir.File("stderr"));
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
  }

  Outcome Run(std::vector<std::string> args, const std::vector<std::string>& through = {}) {
    return Wait(Spawn(std::move(args), through));
  }

  // Waits until the program writes a file in OUT's folder (named or not) and bytes have reached
  // it; false when the program ended first.
  bool AwaitWriting(pid_t pid) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 30000; ++i) {
      std::error_code error;
      for (const auto& fd : fs::directory_iterator(fds, error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(fd.path(), unreadable).string();
        struct stat status {};
        if (!unreadable && target.starts_with(outputs.path() + "/") &&
            stat(fd.path().c_str(), &status) == 0 && status.st_size > 0) {
          return true;
        }
      }
      if (error) return false;
      usleep(1000);
    }
    return false;
  }
};

// Killed, or stopped by a signal that ends a job, while the copy runs: nothing is left beside OUT,
// and OUT is as it was (a stopped cut never replaces a file that stood there); a job that one
// signal stopped ends with 128 and the signal, and says which stopped it.
TEST_F(OutputSafetyTest, AnInterruptedCutLeavesNothingBeside) {
  const struct {
    std::vector<int> signals;
    int status;
    const char* stopped;  // the stop reason; null when the program cannot say
  } rows[] = {
      {{SIGKILL}, -1, nullptr},
      {{SIGHUP}, 128 + SIGHUP, "stopped by SIGHUP"},
      {{SIGUSR1}, 128 + SIGUSR1, "stopped by SIGUSR1"},
      {{SIGUSR2}, 128 + SIGUSR2, "stopped by SIGUSR2"},
      {{SIGALRM}, 128 + SIGALRM, "stopped by SIGALRM"},
      {{SIGXFSZ}, 128 + SIGXFSZ, "stopped by SIGXFSZ"},
      {{SIGTERM}, 128 + SIGTERM, "stopped by SIGTERM"},
      // Two at once, as two quick presses of Ctrl-C come before the first is answered: the
      // program is held while they are sent, so that both wait for it (two of one kind would be
      // one), and the second ends it at once.
      {{SIGINT, SIGTERM}, 128 + SIGTERM, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "signal " << row.signals.front() << " of " << row.signals.size());
    fixture::WriteBytes(out, kOld);
    const pid_t pid = Spawn({"cut", Big(), out, "--begin", "0", "--end", "999999"});
    ASSERT_TRUE(AwaitWriting(pid)) << "the cut ended before it was interrupted";
    if (row.signals.size() > 1) kill(pid, SIGSTOP);
    for (const int signal : row.signals) kill(pid, signal);
    if (row.signals.size() > 1) kill(pid, SIGCONT);
    const Outcome o = Wait(pid);
    EXPECT_EQ(o.status, row.status) << o.err;
    if (row.stopped != nullptr) {
      EXPECT_EQ(FirstLine(o.err), "trimmox-cli: " + out + ": Canceled (" + row.stopped + ")");
    }
    EXPECT_EQ(Names(outputs.path()), std::set<std::string>{"out.mp3"});
    EXPECT_EQ(fixture::ReadBytes(out), kOld);
  }
}

// OUT's folder renamed while the cut writes: the publish fails with the reason the system gives,
// and the renamed folder holds what it held.
TEST_F(OutputSafetyTest, AFolderRenamedAwayDuringTheCutKeepsWhatItHeld) {
  const std::string folder = outputs.File("folder");
  fs::create_directories(folder);
  fixture::WriteBytes(folder + "/out.mp3", kOld);
  const pid_t pid = Spawn({"cut", Big(), folder + "/out.mp3", "--end", "999999"});
  ASSERT_TRUE(AwaitWriting(pid));
  fs::rename(folder, outputs.File("moved"));
  const Outcome o = Wait(pid);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(FirstLine(o.err),
            "trimmox-cli: " + folder + "/out.mp3: Can't write file (No such file or directory)");
  EXPECT_EQ(Names(outputs.File("moved")), std::set<std::string>{"out.mp3"});
  EXPECT_EQ(fixture::ReadBytes(outputs.File("moved/out.mp3")), kOld);
}

// A write past the file size limit fails (EFBIG) instead of killing the program: the cut fails
// cleanly, and OUT is as it was.
TEST_F(OutputSafetyTest, TheFileSizeLimitFailsTheCut) {
  fixture::WriteBytes(out, kOld);
  const Outcome o = Run({"cut", Big(), out, "--end", "999999"},
                        {"/bin/sh", "-c", "ulimit -f 1024 && exec \"$0\" \"$@\""});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(FirstLine(o.err).starts_with("trimmox-cli: " + out + ": Can't write file (")) << o.err;
  EXPECT_EQ(Names(outputs.path()), std::set<std::string>{"out.mp3"});
  EXPECT_EQ(fixture::ReadBytes(out), kOld);
}

// split --overwrite replaces a link at a piece's name, never the file outside --folder that it
// leads to; a cut follows a link to the file it names, also one that does not exist yet.
TEST_F(OutputSafetyTest, LinksAtThePiecesNamesAreReplacedAndACutFollowsItsLink) {
  const std::string song = dir.File("song.mp3");
  fixture::WriteBytes(song, fixture::Frames(fixture::kCbr128, 100));
  const std::string outside = dir.File("outside.mp3");
  fixture::WriteBytes(outside, kOld);
  fs::create_symlink(outside, outputs.File("song-01.mp3"));
  fs::create_symlink(dir.File("nowhere.mp3"), outputs.File("song-02.mp3"));
  Outcome o = Run({"split", song, "--parts", "2", "--raw", "--overwrite", "--folder", outputs.path()});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fixture::ReadBytes(outside), kOld);
  EXPECT_FALSE(fs::exists(dir.File("nowhere.mp3")));
  for (const char* piece : {"song-01.mp3", "song-02.mp3"}) {
    EXPECT_FALSE(fs::is_symlink(outputs.File(piece))) << piece;
    EXPECT_EQ(fs::file_size(outputs.File(piece)), 50u * 417) << piece;
  }

  fs::create_symlink("../" + fs::path(dir.path()).filename().string() + "/made.mp3", out);
  o = Run({"cut", song, out, "--end", "10"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_symlink(out));
  EXPECT_EQ(fs::file_size(dir.File("made.mp3")), 10u * 417);
}

// A replaced OUT keeps its permissions.
TEST_F(OutputSafetyTest, AReplacedOutputKeepsItsMode) {
  const std::string song = dir.File("song.mp3");
  fixture::WriteBytes(song, fixture::Frames(fixture::kCbr128, 100));
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}}) {
    fixture::WriteBytes(out, kOld);
    ASSERT_EQ(chmod(out.c_str(), mode), 0);
    const Outcome o = Run({"cut", song, out, "--end", "10"});
    ASSERT_EQ(o.status, 0) << o.err;
    struct stat status {};
    ASSERT_EQ(stat(out.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
}

// Run as nobody: an OUT that nobody could open for writing is refused as such an open is, also
// where the folder would let the program replace it: a read-only file of its own, and root's.
TEST_F(OutputSafetyTest, AnOutputTheUserCouldNotOpenForWritingIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv";
  const std::vector<std::string> nobody = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  for (const std::string& folder : {dir.path(), outputs.path()}) {
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  }
  const std::string song = dir.File("song.mp3");
  fixture::WriteBytes(song, fixture::Frames(fixture::kCbr128, 100));
  const struct {
    uid_t owner;
    mode_t mode;
  } rows[] = {{65534, 0444}, {0, 0644}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.owner);
    fixture::WriteBytes(out, kOld);
    ASSERT_EQ(chown(out.c_str(), row.owner, row.owner), 0);
    ASSERT_EQ(chmod(out.c_str(), row.mode), 0);
    const Outcome o = Run({"cut", song, out, "--end", "10"}, nobody);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(FirstLine(o.err), "trimmox-cli: " + out + ": Can't open file (Permission denied)");
    EXPECT_EQ(fixture::ReadBytes(out), kOld);
    EXPECT_EQ(Names(outputs.path()), std::set<std::string>{"out.mp3"});
    fs::remove(out);
  }
}

}  // namespace
