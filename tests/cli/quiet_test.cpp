// trimmox-cli quiet and split --quiet run whole on made streams whose frames state their levels,
// and --write-cue with every plan: the sheet, its refusals, and the plan it reads back to.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

using fixture::kCbr128;  // 26.12 ms a frame
using fixture::LevelFrame;
using fixture::Repeated;

struct Outcome {
  int status;
  std::string out, err;
};

const Bytes kLoud = LevelFrame(189);   // -29 dB
const Bytes kQuiet = LevelFrame(169);  // -59 dB
const Bytes kSilent = fixture::Frame(kCbr128);

// Frames 0-39 loud, 40-139 silent (2.61 s), 140-179 loud, 180-259 at -59 dB (2.09 s), 260-299
// loud, 300-319 silent (0.52 s), 320-359 loud, 360-459 silent to the end. No header frame: the
// decoded timeline starts with the stream.
const Bytes kAlbum = Repeated(40, kLoud) + Repeated(100, kSilent) + Repeated(40, kLoud) +
                     Repeated(80, kQuiet) + Repeated(40, kLoud) + Repeated(20, kSilent) +
                     Repeated(40, kLoud) + Repeated(100, kSilent);

class QuietTest : public testing::Test {
 protected:
  TempDir dir, runtime, logs;

  void SetUp() override { fixture::WriteBytes(dir.File("album.mp3"), kAlbum); }

  Outcome Run(const std::string& args) {
    const std::string command = "cd '" + dir.path() + "' && XDG_RUNTIME_DIR='" + runtime.path() +
                                "' '" + TRIMMOX_CLI + "' " + args + " >'" + logs.File("out") +
                                "' 2>'" + logs.File("err") + "'";
    const int status = std::system(command.c_str());
    const Bytes out = fixture::ReadBytes(logs.File("out")), err = fixture::ReadBytes(logs.File("err"));
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
  }

  std::string Text(const std::string& name) {
    const Bytes bytes = fixture::ReadBytes(dir.File(name));
    return {bytes.begin(), bytes.end()};
  }
};

// Each line of JSON Lines without its "path" field, which a plan by a CUE sheet names otherwise.
std::string WithoutPaths(const std::string& lines) {
  std::string out;
  size_t at = 0;
  while (at < lines.size()) {
    const size_t end = lines.find('\n', at);
    std::string line = lines.substr(at, end - at);
    const size_t path = line.find(",\"path\":\"");
    if (path != std::string::npos) line.erase(path, line.find('"', path + 9) + 1 - path);
    out += line + "\n";
    at = end == std::string::npos ? lines.size() : end + 1;
  }
  return out;
}

TEST_F(QuietTest, ThePausesAsTextAndAsJson) {
  Outcome o = Run("quiet album.mp3");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "0:01.045 to 0:03.657, middle 0:02.351: frames 40-139\n"
            "0:04.702 to 0:06.792, middle 0:05.747: frames 180-259\n"
            "0:09.404 to 0:12.016, middle 0:10.710: frames 360-459\n");
  EXPECT_EQ(o.err, "");
  // Above -60 dB the -59 dB run is no pause; a pause of half a second finds the short one.
  o = Run("quiet album.mp3 --below -60 --for 0.5 --json");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"startMs\":1045,\"endMs\":3657,\"middleMs\":2351,\"firstFrame\":40,\"lastFrame\":139}\n"
            "{\"startMs\":7837,\"endMs\":8359,\"middleMs\":8098,\"firstFrame\":300,\"lastFrame\":319}\n"
            "{\"startMs\":9404,\"endMs\":12016,\"middleMs\":10710,\"firstFrame\":360,\"lastFrame\":459}\n");
  o = Run("quiet album.mp3 --for 3");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "");
}

TEST_F(QuietTest, BadLevelsAndLengthsAreBadUsage) {
  const struct {
    const char* args;
    const char* error;
  } rows[] = {
      {"quiet album.mp3 --below x", "trimmox-cli: --below 'x' is no level (decibels, such as -50); "
                                    "try 'trimmox-cli quiet --help'\n"},
      {"quiet album.mp3 --below 50", "trimmox-cli: --below 50: a level in dBFS is 0 or less, such as "
                                     "-50; try 'trimmox-cli quiet --help'\n"},
      {"quiet album.mp3 --below nan", "trimmox-cli: --below 'nan' is no level (decibels, such as -50); "
                                      "try 'trimmox-cli quiet --help'\n"},
      {"quiet album.mp3 --for 1:75", "trimmox-cli: --for '1:75' is no time (seconds, m:ss or h:mm:ss, "
                                     "with a fraction if wanted); try 'trimmox-cli quiet --help'\n"},
      {"quiet album.mp3 --for", "trimmox-cli: --for needs a value; try 'trimmox-cli quiet --help'\n"},
      {"split album.mp3 --quiet --below ''", "trimmox-cli: --below '' is no level (decibels, such as "
                                             "-50); try 'trimmox-cli split --help'\n"},
      {"split album.mp3 --parts 2 --below -40", "trimmox-cli: --below tells where the pauses are: it "
                                                "goes with --quiet; try 'trimmox-cli split --help'\n"},
      {"split album.mp3 --every 2 --split-at end", "trimmox-cli: --split-at tells where the pauses "
                                                   "are: it goes with --quiet; try 'trimmox-cli split --help'\n"},
      {"split album.mp3 --quiet --split-at side", "trimmox-cli: --split-at: side not in {start,middle,end}; "
                                                  "try 'trimmox-cli split --help'\n"},
      {"split album.mp3 --quiet --parts 2", "trimmox-cli: --parts excludes --quiet; try 'trimmox-cli split --help'\n"},
      {"split album.mp3 --quiet --write-cue ''", "trimmox-cli: empty path for --write-cue\n"},
  };
  for (const auto& row : rows) {
    const Outcome o = Run(row.args);
    EXPECT_EQ(o.status, 2) << row.args;
    EXPECT_EQ(o.out, "") << row.args;
    EXPECT_EQ(o.err, row.error) << row.args;
  }
}

// A piece starts at the chosen point of each pause; the pause at the end starts none.
TEST_F(QuietTest, SplitStartsAPieceInEachPause) {
  const struct {
    const char* at;
    const char* plan;
  } rows[] = {
      {"", "1: frames 0-89\n2: frames 90-219\n3: frames 220-459\n"},
      {" --split-at start", "1: frames 0-39\n2: frames 40-179\n3: frames 180-459\n"},
      {" --split-at end", "1: frames 0-139\n2: frames 140-259\n3: frames 260-459\n"},
  };
  for (const auto& row : rows) {
    const Outcome o = Run(std::string("split album.mp3 --quiet --dry-run") + row.at);
    EXPECT_EQ(o.status, 0) << o.err;
    std::string frames;  // each line up to its frames
    for (size_t at = 0; at < o.out.size();) {
      const size_t comma = o.out.find(',', at), end = o.out.find('\n', at);
      frames += o.out.substr(at, comma - at) + "\n";
      at = end + 1;
    }
    EXPECT_EQ(frames, row.plan) << row.at;
  }
  Outcome o = Run("split album.mp3 --quiet --for 0.5 --below -60 --json --dry-run");
  EXPECT_NE(o.out.find("\"firstFrame\":310,"), std::string::npos) << o.out;  // the short pause's middle
  // No pause lasts 2.62 s: one piece, and the user is told why.
  o = Run("split album.mp3 --quiet --for 2.62 --dry-run");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.substr(0, o.out.find(',')), "1: frames 0-459");
  EXPECT_EQ(o.err, "trimmox-cli: album.mp3: no pause between the stream's start and end: one piece\n");
}

// The sheet of every kind of plan reads back, with --cue, to the same pieces: frames, bytes,
// times and samples.
TEST_F(QuietTest, TheWrittenSheetReadsBackToThePlan) {
  for (const char* plan : {"--quiet", "--quiet --split-at end", "--at 100,217", "--at 2.5,5.01 --time",
                           "--parts 3", "--every 4"}) {
    const std::string with = std::string("split album.mp3 ") + plan + " --dry-run --json";
    Outcome written = Run(with + " --write-cue plan.cue --overwrite");
    ASSERT_EQ(written.status, 0) << plan << ": " << written.err;
    ASSERT_EQ(Text("plan.cue").rfind("FILE \"album.mp3\" MP3\n  TRACK 01 AUDIO\n", 0), 0u) << Text("plan.cue");
    const Outcome read = Run("split album.mp3 --cue plan.cue --dry-run --json");
    ASSERT_EQ(read.status, 0) << plan << ": " << read.err;
    EXPECT_EQ(WithoutPaths(read.out), WithoutPaths(written.out)) << plan << "\n" << Text("plan.cue");
    // These points lie within a third of a frame of the grid: the same frames as without a sheet.
    const Outcome plain = Run(with);
    EXPECT_EQ(plain.out.size(), written.out.size()) << plan;
  }
  EXPECT_EQ(Text("plan.cue"),
            "FILE \"album.mp3\" MP3\n"
            "  TRACK 01 AUDIO\n    TITLE \"Track 01\"\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    TITLE \"Track 02\"\n    INDEX 01 00:04:00\n"
            "  TRACK 03 AUDIO\n    TITLE \"Track 03\"\n    INDEX 01 00:08:00\n"
            "  TRACK 04 AUDIO\n    TITLE \"Track 04\"\n    INDEX 01 00:12:00\n");
}

// Never over a file unless told, never over the input; written also when the pieces are too.
TEST_F(QuietTest, TheSheetTakesNoNameThatIsTaken) {
  fixture::WriteBytes(dir.File("taken.cue"), Bytes{'x'});
  Outcome o = Run("split album.mp3 --quiet --dry-run --write-cue taken.cue");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "trimmox-cli: taken.cue: exists; --overwrite replaces it\n");
  EXPECT_EQ(Text("taken.cue"), "x");
  o = Run("split album.mp3 --quiet --dry-run --write-cue album.mp3 --overwrite");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "trimmox-cli: album.mp3: the input itself; the CUE sheet needs a name of its own\n");
  EXPECT_EQ(fixture::ReadBytes(dir.File("album.mp3")), kAlbum);
  o = Run("split album.mp3 --quiet --write-cue album-02.mp3 --overwrite");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "trimmox-cli: album-02.mp3: the name of piece 2 too; the CUE sheet needs a name of its own\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("album-01.mp3")));
  o = Run("split album.mp3 --quiet --write-cue taken.cue --overwrite --folder out");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(Text("taken.cue").find("TRACK 03"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.File("out/album-03.mp3")));
}

}  // namespace
