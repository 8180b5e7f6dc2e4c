// trimmox-cli under a hostile folder and a hard kill: any file name loads and cuts, the longest
// path the record holds works and a longer one is refused with a text, and a cut killed at any
// moment leaves the input as it was and a prefix of the cut in the output.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/support/build_kind.h"
#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

using fixture::Bytes;
using fixture::operator+;
using Clock = std::chrono::steady_clock;

using fixture::kCbr128;

class CliFaultTest : public testing::Test {
 protected:
  TempDir dir;

  pid_t Spawn(std::vector<std::string> args) {
    args.insert(args.begin(), TRIMMOX_CLI);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, dir.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, TRIMMOX_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // The exit status (-1 for a signal), and what the program wrote to stdout and stderr.
  std::tuple<int, std::string, std::string> Run(std::vector<std::string> args) {
    int status = 0;
    waitpid(Spawn(std::move(args)), &status, 0);
    auto text = [](const std::string& path) {
      const Bytes bytes = fixture::ReadBytes(path);
      return std::string(bytes.begin(), bytes.end());
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(dir.File("stdout")), text(dir.File("stderr"))};
  }
};

TEST_F(CliFaultTest, AnyFileNameLoadsAndCuts) {
  const Bytes content = fixture::Id3v2Tag(50) + fixture::Frames(kCbr128, 20, 0x44);
  const Bytes range(content.begin() + 60 + 5 * 417, content.begin() + 60 + 15 * 417);
  for (const char* name : {"with  blanks .mp3", "quotes \"double\" and 'single'.mp3", "new\nline.mp3",
                           "\xff\xfe\x80 no utf-8.mp3", "%s%n%x%%.mp3", "$(echo x) `y` ;|&<>.mp3",
                           "*?[a-z]\\.mp3", "=--end=3.mp3"}) {
    SCOPED_TRACE(name);
    const std::string input = dir.File(std::string("in ") + name);
    const std::string output = dir.File(std::string("out ") + name);
    fixture::WriteBytes(input, content);
    auto [status, out, err] = Run({"info", "--json", input});
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(nlohmann::json::parse(out)["frameCount"], 20);
    std::tie(status, out, err) = Run({"cut", input, output, "--begin", "5", "--end", "15"});
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(fixture::ReadBytes(output), range);
  }
}

TEST_F(CliFaultTest, PathsOf255BytesWorkAndOf256AreRefusedWithAText) {
  const Bytes content = fixture::Frames(kCbr128, 20);
  const std::string prefix = dir.File("");
  const std::string longest = prefix + std::string(255 - prefix.size(), 'l');
  const std::string tooLong = prefix + std::string(256 - prefix.size(), 't');
  fixture::WriteBytes(longest, content);
  fixture::WriteBytes(tooLong, content);
  const std::string output = prefix + std::string(255 - prefix.size(), 'o');
  auto [status, out, err] = Run({"cut", longest, output, "--end", "20"});
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(fixture::ReadBytes(output), content);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", tooLong},
                                               {"cut", longest, tooLong + "x", "--end", "20"}}) {
    std::tie(status, out, err) = Run(args);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err.rfind("trimmox-cli: path longer than 255 bytes: ", 0), 0u) << err;
  }
}

// The cut runs as the kill comes at a moment drawn over the length of a whole run: before the
// load, during it, during the copy, after the end.
TEST_F(CliFaultTest, ACutKilledAtAnyMomentLeavesTheInputAndAPrefixOfTheCut) {
  // 16 MB of frames whose bodies differ; 4 MB under the sanitizers, which slow the program down.
  const uint32_t frames = kSanitized ? 10000 : 40000;
  Bytes content = fixture::Id3v2Tag(100);
  for (uint32_t i = 0; i < frames; ++i) {
    const Bytes frame = fixture::Frame(kCbr128, static_cast<uint8_t>(i % 251));
    content.insert(content.end(), frame.begin(), frame.end());
  }
  const std::string input = dir.File("input.mp3");
  const std::string output = dir.File("output.mp3");
  fixture::WriteBytes(input, content);
  const Bytes whole(content.begin() + 110, content.end());
  const std::vector<std::string> args = {"cut", input, output, "--end", std::to_string(frames)};

  const Clock::time_point start = Clock::now();
  ASSERT_EQ(std::get<0>(Run(args)), 0);
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
  ASSERT_EQ(fixture::ReadBytes(output), whole);

  std::mt19937 random(1222);
  int killed = 0, partial = 0;
  for (int run = 0; run < (kSanitized ? 15 : 30); ++run) {
    SCOPED_TRACE(run);
    unlink(output.c_str());
    const auto delay = std::chrono::microseconds(
        std::uniform_int_distribution<int64_t>(0, runTime.count() * 12 / 10)(random));
    const pid_t pid = Spawn(args);
    std::this_thread::sleep_for(delay);
    killed += kill(pid, SIGKILL) == 0;
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(fixture::ReadBytes(input), content) << "the input changed";
    struct stat info {};
    if (stat(output.c_str(), &info) == 0) {
      const Bytes got = fixture::ReadBytes(output);
      ASSERT_LE(got.size(), whole.size());
      ASSERT_TRUE(std::equal(got.begin(), got.end(), whole.begin())) << "not a prefix of the cut";
      partial += got.size() < whole.size();
    }
  }
  std::printf("%d runs killed, %d of them with a partial output\n", killed, partial);
  EXPECT_GT(killed, 0);
}

}  // namespace
