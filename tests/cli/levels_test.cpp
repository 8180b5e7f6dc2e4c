// trimmox-cli levels run whole on made streams: steps of playing time from the first audio frame,
// text and JSON Lines, silence and unknown levels kept apart, and a step that is no time refused.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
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

class LevelsTest : public testing::Test {
 protected:
  TempDir dir, runtime, logs;

  Outcome Levels(const Bytes& stream, const std::string& args) {
    fixture::WriteBytes(dir.File("in.mp3"), stream);
    const std::string command = "cd '" + dir.path() + "' && XDG_RUNTIME_DIR='" + runtime.path() +
                                "' '" + TRIMMOX_CLI + "' levels in.mp3 " + args + " >'" +
                                logs.File("out") + "' 2>'" + logs.File("err") + "'";
    const int status = std::system(command.c_str());
    const Bytes out = fixture::ReadBytes(logs.File("out")), err = fixture::ReadBytes(logs.File("err"));
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(out.begin(), out.end()),
            std::string(err.begin(), err.end())};
  }
};

// Behind a header frame: 40 frames at -29 dB, 40 of silence, 40 at -59 dB. Half a second holds
// 19.1 frames: frames 0-19, 20-38, 39-57, 58-76, 77-95, 96-114 and 115-119 start in the steps.
const Bytes kStream = fixture::XingFrame(kCbr128, 36, "Info", 3, 120, 120 * 417) +
                      Repeated(40, LevelFrame(189)) + Repeated(40, fixture::Frame(kCbr128)) +
                      Repeated(40, LevelFrame(169));

TEST_F(LevelsTest, StepsOfPlayingTimeAsTextAndAsJson) {
  Outcome o = Levels(kStream, "--step 0.5");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "0:00.000 -29.0 dB\n0:00.500 -29.0 dB\n0:01.000 -29.0 dB\n0:01.500 silence\n"
            "0:02.000 -59.0 dB\n0:02.500 -59.0 dB\n0:03.000 -59.0 dB\n");
  EXPECT_EQ(o.err, "");
  o = Levels(kStream, "--step 0:01 --json");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "{\"startMs\":0,\"db\":-29.0}\n{\"startMs\":1000,\"db\":-29.0}\n"
            "{\"startMs\":2000,\"db\":-59.0}\n{\"startMs\":3000,\"db\":-59.0}\n");
  o = Levels(Repeated(10, fixture::Frame(kCbr128)), "--json");
  EXPECT_EQ(o.out, "{\"startMs\":0,\"db\":-144.0}\n");
}

// With --step 0, a line a frame at the frame's own start; a step shorter than a frame leaves out
// the steps that no frame starts in.
TEST_F(LevelsTest, AStepOfOneFrame) {
  const Bytes stream = Repeated(2, LevelFrame(189)) + fixture::Frame(kCbr128) + LevelFrame(169);
  Outcome o = Levels(stream, "--step 0");
  EXPECT_EQ(o.out, "0:00.000 -29.0 dB\n0:00.026 -29.0 dB\n0:00.052 silence\n0:00.078 -59.0 dB\n");
  o = Levels(stream, "--step 0.01 --json");
  EXPECT_EQ(o.out,
            "{\"startMs\":0,\"db\":-29.0}\n{\"startMs\":20,\"db\":-29.0}\n"
            "{\"startMs\":50,\"db\":-144.0}\n{\"startMs\":70,\"db\":-59.0}\n");
}

// A frame that the walk lost its way behind (its next header came early) has no level: alone in
// its step it is unknown, and beside silence the step is unknown, never quiet.
TEST_F(LevelsTest, ABadFramesLevelIsUnknown) {
  const Bytes whole = fixture::Frame(kCbr128);
  const Bytes damaged(whole.begin(), whole.end() - 40);  // the next header comes 40 bytes early
  const Bytes stream = Repeated(2, fixture::Frame(kCbr128)) + damaged + Repeated(2, LevelFrame(169));
  Outcome o = Levels(stream, "--step 0 --json");
  EXPECT_EQ(o.out,
            "{\"startMs\":0,\"db\":-144.0}\n{\"startMs\":26,\"db\":-144.0}\n"
            "{\"startMs\":52,\"db\":null}\n{\"startMs\":78,\"db\":-59.0}\n"
            "{\"startMs\":104,\"db\":-59.0}\n");
  o = Levels(Repeated(3, fixture::Frame(kCbr128)) + damaged + fixture::Frame(kCbr128), "--step 1");
  EXPECT_EQ(o.out, "0:00.000 unknown\n");
}

TEST_F(LevelsTest, AStepThatIsNoTimeIsBadUsage) {
  for (const char* step : {"x", "-1", "1:60", ""}) {
    const Outcome o = Levels(kStream, std::string("--step '") + step + "'");
    EXPECT_EQ(o.status, 2) << step;
    EXPECT_EQ(o.out, "") << step;
    EXPECT_NE(o.err.find("--step"), std::string::npos) << o.err;
  }
}

}  // namespace
