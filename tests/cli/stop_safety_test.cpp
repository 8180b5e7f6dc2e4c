// trimmox-cli runs that cannot end as asked: a cut stopped by a signal in the middle of its copy
// (the copy is held there by stop_at_write, loaded with LD_PRELOAD), and pieces and cuts of a
// stream whose last frame the file cuts short.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::operator+;
using fixture::kCbr128;

struct Ran {
  int status;       // the exit status, or -1 when a signal ended the program
  std::string err;  // what it wrote on standard error
};

class StopSafetyTest : public testing::Test {
 protected:
  TempDir dir;
  TempDir runtime;
  std::string input = dir.File("in.mp3");
  std::string output = dir.File("out.mp3");

  // Runs trimmox-cli with the words given (none may hold a quote) and the variables set before
  // them; its standard output is thrown away.
  Ran Run(const std::string& variables, const std::string& words) {
    const std::string command = "cd '" + dir.path() + "' && XDG_RUNTIME_DIR='" + runtime.path() +
                                "' " + variables + " '" + TRIMMOX_CLI + "' " + words +
                                " 2>&1 >/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string err;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) err.append(chunk, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
  }

  // The same, stopped by the signal at the copy's third chunk.
  Ran RunStopped(int signal, const std::string& words) {
    // ASan's runtime must come first among the libraries unless told otherwise.
    return Run("LD_PRELOAD='" + std::string(TRIMMOX_STOP_AT_WRITE) +
                   "' ASAN_OPTIONS=verify_asan_link_order=0 TRIMMOX_STOP_AT_WRITE=3 "
                   "TRIMMOX_STOP_SIGNAL=" + std::to_string(signal),
               words);
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

struct Stop {
  int signal;
  int status;
  const char* reason;
};
constexpr Stop kStops[] = {{SIGINT, 130, "stopped by Ctrl-C"},
                           {SIGTERM, 143, "stopped by SIGTERM"},
                           {SIGHUP, 129, "stopped by SIGHUP"}};

// A stop never costs an earlier output: a plain cut keeps its whole frames only under a free name;
// a cut whose header frame states the whole range keeps nothing, as that header would lie.
TEST_F(StopSafetyTest, AStopInTheCopyNeverCostsAnEarlierOutput) {
  const Bytes frames = fixture::Frames(kCbr128, 50000);  // 20 MB, 20 chunks of the copy
  fixture::WriteBytes(input, frames);
  const Bytes earlier = Bytes(15808, 7);
  struct Case {
    const char* what;
    const char* options;
    bool existed;
    bool keepsFrames;  // under a free name
  };
  const Case cases[] = {
      {"plain, into a file that was there", "", true, false},
      {"plain, into a free name", "", false, true},
      {"--fresh-header, into a file that was there", "--fresh-header", true, false},
      {"--fresh-header, into a free name", "--fresh-header", false, false},
      {"--gapless, into a free name", "--gapless", false, false},
  };
  for (const Stop& stop : kStops) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", signal " << stop.signal);
      fs::remove(output);
      if (c.existed) fixture::WriteBytes(output, earlier);
      const Ran ran = RunStopped(stop.signal, "cut in.mp3 out.mp3 --end 50000 " + std::string(c.options));
      EXPECT_EQ(ran.status, stop.status);
      EXPECT_EQ(ran.err, "trimmox-cli: out.mp3: Canceled (" + std::string(stop.reason) + ")\n");
      if (c.existed) {
        EXPECT_EQ(fixture::ReadBytes(output), earlier);
      } else if (c.keepsFrames) {
        const Bytes kept = fixture::ReadBytes(output);
        EXPECT_GT(kept.size(), 0u);
        EXPECT_LT(kept.size(), frames.size());
        EXPECT_EQ(kept.size() % 417, 0u);  // whole frames, the stream's first ones
        EXPECT_EQ(kept, Bytes(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(kept.size())));
      }
      EXPECT_EQ(Names(), c.existed || c.keepsFrames ? (std::vector<std::string>{"in.mp3", "out.mp3"})
                                                    : (std::vector<std::string>{"in.mp3"}));
    }
  }
}

// The stream's last frame is cut short: 117 of its 417 bytes are in the file.
class ShortLastFrameTest : public StopSafetyTest {
 protected:
  Bytes frames = fixture::Frames(kCbr128, 20);
  void SetUp() override {
    Bytes file = frames;
    file.resize(file.size() - 300);
    fixture::WriteBytes(input, file);
  }
};

constexpr const char* kLeftOut =
    "trimmox-cli: in.mp3: the file ends 117 bytes into frame 19: that frame is left out\n";

// Pieces end at the last whole frame, and say once that the short one was left out.
TEST_F(ShortLastFrameTest, PiecesEndAtTheLastWholeFrame) {
  const Ran raw = Run("", "split in.mp3 --parts 2 --raw");
  EXPECT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.err.substr(0, raw.err.find('\n') + 1), kLeftOut);
  EXPECT_EQ(fixture::ReadBytes(dir.File("in-01.mp3")) + fixture::ReadBytes(dir.File("in-02.mp3")),
            Bytes(frames.begin(), frames.begin() + 19 * 417));
  for (const char* words : {"split in.mp3 --parts 2 --overwrite", "cut in.mp3 out.mp3 --end 20 --fresh-header",
                            "cut in.mp3 out.mp3 --end 20 --gapless --begin 10"}) {
    SCOPED_TRACE(words);
    const Ran ran = Run("", words);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.err.substr(0, ran.err.find('\n') + 1), kLeftOut);
  }
}

// A plain cut keeps the result of a read that falls short, and names the frame.
TEST_F(ShortLastFrameTest, APlainCutThatReachesItCannotReadIt) {
  const Ran ran = Run("", "cut in.mp3 out.mp3 --begin 15 --end 20");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.err, "trimmox-cli: in.mp3: Can't read file (the file ends 117 bytes into frame 19)\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"in.mp3"});
  EXPECT_EQ(Run("", "cut in.mp3 out.mp3 --begin 15 --end 19").status, 0);
}

}  // namespace
