// trimmox-cli while another process of the user damages its lock files: a cut of a large file into
// a pipe that the test reads slowly, so that the cut job runs for a while, and a cut stopped by
// Ctrl-C while it loads, run while a shell loop cuts every file in the run's private lock
// folder to nothing, writes junk over it, or removes it or the whole folder, as fast as it can.
// The locks live in the kernel, not in those bytes: the run ends as it would have, never by a
// signal.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using fixture::Bytes;

// Starts the program, or the shell for a damage loop, with the test's runtime directory, its
// standard output into that descriptor and its standard error into a file of the test's directory. SIGINT starts blocked, so that
// one sent before the program is ready waits for it instead of ending it.
pid_t Spawn(std::vector<std::string> args, const std::string& runtime, int output,
            const std::string& errors) {
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime};
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "XDG_RUNTIME_DIR=", 16) != 0) environment.push_back(*variable);
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &held);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// How the process ended: "exit N", or "signal NAME".
std::string End(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return "not waited for";
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "exit " + std::to_string(WEXITSTATUS(status));
}

// Shell loops over every file in the private lock folders, the run's among them. They go on until
// killed, and keep no descriptor of a lock file open between two damages.
constexpr const char kCutToNothing[] = ": >\"$f\"";
constexpr const char kJunkWrittenOver[] = "printf 'junk written over the lock\\377\\377' 1<>\"$f\"";
constexpr const char kRemoved[] = "rm -f \"$f\"";
constexpr const char kFolderRemoved[] = "rm -rf \"${f%/*}\"";

std::string DamageLoop(const char* damage) {
  return std::string("while :; do for f in \"$XDG_RUNTIME_DIR\"/trimmox/private-*/*; do "
                     "[ -f \"$f\" ] && ") +
         damage + "; done; done";
}

class LockFileTest : public testing::Test {
 protected:
  TempDir dir;
  TempDir runtime;
};

using Clock = std::chrono::steady_clock;

// Reads the pipe to its end, at most 64 KiB a millisecond; calls `at` with the milliseconds since
// the start between two reads.
template <typename At>
Bytes ReadSlowly(int fd, At at) {
  Bytes read;
  const Clock::time_point start = Clock::now();
  uint8_t buffer[65536];
  for (;;) {
    at(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 1) <= 0) continue;  // nothing yet: `at` is called again meanwhile
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EINTR)) return read;
    if (got > 0) read.insert(read.end(), buffer, buffer + got);
    usleep(1000);
  }
}

TEST_F(LockFileTest, ACutEndsAsItWouldWhileItsLockFilesAreDamaged) {
  // 32 MiB of frames, 26 MB of them cut: half a second or more through the slow pipe.
  constexpr uint32_t kFrames = 32u * 1024 * 1024 / 417;
  const Bytes content = fixture::Frames(fixture::kCbr128, kFrames);
  const std::string input = dir.File("large.mp3");
  fixture::WriteBytes(input, content);
  const uint32_t begin = kFrames / 10;
  const uint32_t end = kFrames * 9 / 10;
  const Bytes expected(content.begin() + size_t{begin} * 417, content.begin() + size_t{end} * 417);
  // Every byte 0xFF begins a candidate frame that is decoded and refused: a load of a second or
  // more, long enough for a Ctrl-C to find it running.
  const std::string slow = dir.File("slow.mp3");
  fixture::WriteBytes(slow, Bytes(64 << 20, 0xFF));

  const struct {
    const char* what;
    const char* damage;
    int damageFromMs;  // after the run's start: 0 before its first lock, 100 with the cut running
    bool interrupted;  // the slow load, and a Ctrl-C 200 ms after the start
  } cases[] = {
      {"cut to nothing from the start", kCutToNothing, 0, false},
      {"cut to nothing once running", kCutToNothing, 100, false},
      {"junk written over from the start", kJunkWrittenOver, 0, false},
      {"junk written over once running", kJunkWrittenOver, 100, false},
      {"removed from the start", kRemoved, 0, false},
      {"removed once running", kRemoved, 100, false},
      // Before the window has made its locks, a removed folder is a start refused with a message.
      {"folder removed once running", kFolderRemoved, 100, false},
      {"cut to nothing, stopped by Ctrl-C", kCutToNothing, 100, true},
      {"junk written over, stopped by Ctrl-C", kJunkWrittenOver, 100, true},
      {"folder removed, stopped by Ctrl-C", kFolderRemoved, 100, true},
  };
  const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(quiet, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t run = Spawn({TRIMMOX_CLI, "cut", c.interrupted ? slow : input, "-", "--begin",
                             std::to_string(begin), "--end", std::to_string(end)},
                            runtime.path(), ends[1], dir.File("run.stderr"));
    close(ends[1]);
    pid_t damager = -1;
    bool interrupted = false;
    const Bytes out = ReadSlowly(ends[0], [&](long long ms) {
      if (damager < 0 && ms >= c.damageFromMs) {
        damager = Spawn({"sh", "-c", DamageLoop(c.damage)}, runtime.path(), quiet,
                        dir.File("damage.stderr"));
      }
      if (c.interrupted && !interrupted && ms >= 200) interrupted = kill(run, SIGINT) == 0;
    });
    close(ends[0]);
    const std::string ended = End(run);
    if (damager > 0) {
      kill(damager, SIGKILL);
      waitpid(damager, nullptr, 0);
    }
    const std::string err = Slurp(dir.File("run.stderr"));
    if (c.interrupted) {
      EXPECT_EQ(ended, "exit 130") << err;
      EXPECT_EQ(err, "trimmox-cli: " + slow + ": Canceled (stopped by Ctrl-C)\n");
      EXPECT_EQ(out.size(), 0u);
    } else {
      EXPECT_EQ(ended, "exit 0") << err;
      EXPECT_EQ(out.size(), expected.size());
      EXPECT_TRUE(out == expected);
    }
  }
  close(quiet);
}

}  // namespace
