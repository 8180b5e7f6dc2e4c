// trimmox-cli end to end: the program is run as a user or a script runs it.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;
using Paths = std::vector<std::string>;

struct Outcome {
  int status;  // exit status, or -1 when ended by a signal
  std::string out, err;
};

// Standard output of the program: the file "stdout" in the test's directory, none at all, or a
// descriptor of the test's.
constexpr int kOutputToFile = -1;
constexpr int kOutputClosed = -2;

// How a test starts the program. By default as a script would, with its output in files and a
// runtime directory of its own, so that runs never meet the user's or each other's.
struct Launch {
  // The program starts with SIGINT and SIGTERM blocked, so that one sent before it is ready
  // waits for it instead of ending it.
  bool interruptsHeld = false;
  int output = kOutputToFile;
  // "NAME=value" sets a variable, "NAME" removes it.
  std::vector<std::string> environment = {};
  // A program that runs it: a shell that sets the umask, setpriv for another user.
  std::vector<std::string> through = {};
  // Names the files of its output, for runs side by side.
  std::string name = "run";
  // The folder it runs in; "" for the test's own.
  std::string directory = "";
  // The program run: the build's, or a copy that another user can reach.
  std::string program = TRIMMOX_CLI;
};

// A status Wait gives for a program it had to kill because it never ended.
constexpr int kStuck = -2;

// What runs a command in a mount namespace of its own, as root or as the root of a user namespace
// where the system allows that; empty where neither can be made. Its mounts are private, so that
// none reaches the system's namespace; inside a chroot, whose / is no mount point and cannot be made
// private, the namespace keeps the propagation it had, and the scripts below unmount what they
// mounted.
std::vector<std::string> MountNamespace() {
  std::vector<std::string> command = {"unshare", "--mount"};
  if (geteuid() != 0) command.push_back("--map-root-user");
  for (const char* propagation : {"private", "unchanged"}) {
    std::string probe;
    for (const std::string& word : command) probe += word + " ";
    probe += std::string("--propagation ") + propagation + " true 2>/dev/null";
    if (std::system(probe.c_str()) == 0) {
      command.insert(command.end(), {"--propagation", propagation});
      return command;
    }
  }
  return {};
}

class CliTest : public testing::Test {
 protected:
  TempDir dir;
  TempDir runtime;
  std::map<pid_t, std::string> names;

  std::string Sample(const char* name) { return std::string(TRIMMOX_SAMPLES_DIR) + "/" + name; }

  std::string Write(const std::string& name, const Bytes& bytes) {
    const std::string path = dir.File(name);
    fixture::WriteBytes(path, bytes);
    return path;
  }

  // A file whose load takes long, a second and more: every byte 0xFF begins a candidate that is
  // decoded and refused, so the scan goes byte by byte. (Zeros are passed over at the speed of
  // the reads.)
  std::string SlowToLoad() { return Write("ff.bin", Bytes(64 << 20, 0xFF)); }

  std::vector<std::string> Environment(const Launch& launch) {
    std::vector<std::string> changes = {"XDG_RUNTIME_DIR=" + runtime.path()};
    changes.insert(changes.end(), launch.environment.begin(), launch.environment.end());
    std::vector<std::string> result;
    for (char** variable = environ; *variable != nullptr; ++variable) result.push_back(*variable);
    for (const std::string& change : changes) {
      const std::string name = change.substr(0, change.find('='));
      std::erase_if(result, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
      if (change.find('=') != std::string::npos) result.push_back(change);
    }
    return result;
  }

  pid_t Spawn(std::vector<std::string> args, const Launch& launch = {}) {
    args.insert(args.begin(), launch.program);
    args.insert(args.begin(), launch.through.begin(), launch.through.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = Environment(launch);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (launch.output == kOutputToFile) {
      posix_spawn_file_actions_addopen(&actions, 1, dir.File(launch.name + ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    } else if (launch.output == kOutputClosed) {
      posix_spawn_file_actions_addclose(&actions, 1);
    } else {
      posix_spawn_file_actions_adddup2(&actions, launch.output, 1);
    }
    posix_spawn_file_actions_addopen(&actions, 2, dir.File(launch.name + ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!launch.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, launch.directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // SIGPIPE as a shell leaves it, whatever the test runner did with it.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t held;
    sigemptyset(&held);
    if (launch.interruptsHeld) {
      sigaddset(&held, SIGINT);
      sigaddset(&held, SIGTERM);
    }
    posix_spawnattr_setsigmask(&attributes, &held);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    names[pid] = launch.name;
    return pid;
  }

  // stuckAfterSeconds: for a program that might never end, a limit far above any run here.
  Outcome Wait(pid_t pid, int stuckAfterSeconds = 0) {
    int status = 0;
    bool stuck = false;
    for (int waited = 0; stuckAfterSeconds > 0 && waitpid(pid, &status, WNOHANG) == 0; ++waited) {
      if (waited == stuckAfterSeconds * 100) {
        stuck = true;
        kill(pid, SIGKILL);
        break;
      }
      usleep(10 * 1000);
    }
    if (stuckAfterSeconds == 0 || stuck) waitpid(pid, &status, 0);
    auto slurp = [](const std::string& path) {
      std::ifstream in(path);
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    const int code = stuck ? kStuck : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string name = names[pid];
    return {code, slurp(dir.File(name + ".stdout")), slurp(dir.File(name + ".stderr"))};
  }

  Outcome Run(std::vector<std::string> args, const Launch& launch = {}) {
    return Wait(Spawn(std::move(args), launch));
  }

  // Sends the signal once the program has filled the pipe or FIFO that nobody reads (its 64 KiB,
  // nearly; 30 s at most), and waits for its end; the read end is closed then.
  Outcome SignalOnceFilled(pid_t pid, int readEnd, int signal) {
    int queued = 0;
    for (int i = 0; i < 3000 && queued < 60000; ++i) {
      ioctl(readEnd, FIONREAD, &queued);
      usleep(10 * 1000);
    }
    kill(pid, signal);
    const Outcome o = Wait(pid, 60);
    close(readEnd);
    return o;
  }

  // The private lock directories in the runtime directory, by the process ids in their names.
  std::vector<std::string> PrivateDirectories() {
    std::vector<std::string> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(runtime.File("trimmox"), ignored)) {
      if (entry.path().filename().string().starts_with("private-")) found.push_back(entry.path());
    }
    return found;
  }

  std::string PrivateDirectoryOf(pid_t pid) {
    for (const std::string& path : PrivateDirectories()) {
      if (fs::path(path).filename().string().starts_with("private-" + std::to_string(pid) + "-")) return path;
    }
    return {};
  }

  // Waits until the running program has made its private directory.
  std::string AwaitPrivateDirectory(pid_t pid) {
    for (int i = 0; i < 3000; ++i) {
      const std::string found = PrivateDirectoryOf(pid);
      if (!found.empty()) return found;
      usleep(10 * 1000);
    }
    ADD_FAILURE() << "no private directory of " << pid;
    return {};
  }
};

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST_F(CliTest, InfoJsonOnAGeneratedStream) {
  const std::string path = Write("a.mp3", fixture::Id3v2Tag(100) + Frames(0xFFFB9064, 50) +
                                              Frames(0xFFFBA064, 50) + fixture::Id3v1Tag());
  const Outcome o = Run({"info", "--json", path});
  ASSERT_EQ(o.status, 0) << o.err;
  const nlohmann::json info = nlohmann::json::parse(o.out);
  EXPECT_EQ(info["result"], "Done");
  EXPECT_EQ(info["mpegVersion"], 1.0);
  EXPECT_EQ(info["layerNumber"], 3);
  EXPECT_EQ(info["durationSeconds"], 2);
  EXPECT_EQ(info["durationMs"], 2612);
  EXPECT_EQ(info["frameCount"], 100);
  EXPECT_EQ(info["averageBitrate"], 144);
  EXPECT_EQ(info["sampleRate"], 44100);
  EXPECT_EQ(info["badFrameCount"], 0);
  EXPECT_EQ(info["channelMode"], 1);
  EXPECT_EQ(info["channelModeName"], "Joint Stereo");
  EXPECT_EQ(info["hasId3v1"], true);
  EXPECT_EQ(info["hasId3v2"], true);
  EXPECT_EQ(info["isWaveEmbedded"], false);
  EXPECT_EQ(info["isVbr"], true);
}

TEST_F(CliTest, InfoJsonOnEncoderMadeFiles) {
  struct Expected {
    const char* name;
    double version;
    int layer, frames, sampleRate, durationMs;
    const char* channelModeName;
    bool wave, vbr;
  };
  // durationMs: frames times samples per frame over the rate, in ms (ffprobe agrees).
  const Expected samples[] = {
      {"cbr128_44k_js.mp3", 1.0, 3, 232, 44100, 6060, "Joint Stereo", false, false},
      {"vbr_v4_44k.mp3", 1.0, 3, 232, 44100, 6060, "Joint Stereo", false, true},
      {"mpeg2_22k_32k_mono.mp3", 2.0, 3, 232, 22050, 6060, "Mono", false, false},
      {"mpeg25_8k_24k.mp3", 2.5, 3, 87, 8000, 6264, "Joint Stereo", false, false},
      {"layer2_48k_192k.mp2", 1.0, 2, 250, 48000, 6000, "Stereo", false, false},
      {"wave_wrapped.wav", 1.0, 3, 231, 44100, 6034, "Joint Stereo", true, false},
      {"tagged_v2_v1.mp3", 1.0, 3, 232, 44100, 6060, "Joint Stereo", false, false},
  };
  for (const Expected& s : samples) {
    SCOPED_TRACE(s.name);
    const Outcome o = Run({"info", "--json", Sample(s.name)});
    ASSERT_EQ(o.status, 0) << o.err;
    const nlohmann::json info = nlohmann::json::parse(o.out);
    EXPECT_EQ(info["mpegVersion"], s.version);
    EXPECT_EQ(info["layerNumber"], s.layer);
    EXPECT_EQ(info["frameCount"], s.frames);
    EXPECT_EQ(info["sampleRate"], s.sampleRate);
    EXPECT_EQ(info["durationSeconds"], 6);
    EXPECT_EQ(info["durationMs"], s.durationMs);
    EXPECT_EQ(info["channelModeName"], s.channelModeName);
    EXPECT_EQ(info["badFrameCount"], 0);
    EXPECT_EQ(info["isWaveEmbedded"], s.wave);
    EXPECT_EQ(info["isVbr"], s.vbr);
  }
}

// The playing time is each frame's samples over its own rate, summed exactly and rounded to the
// nearest millisecond; the end of a cut of every frame is the same time.
TEST_F(CliTest, ThePlayingTimeIsExactAlsoWhereTheRateChanges) {
  constexpr uint32_t k44100 = 0xFFFB9064, k48000 = 0xFFFB9464, k32000 = 0xFFFB9864;
  struct Row {
    const char* what;
    Bytes stream;
    int durationMs;  // the exact time, in ms
    const char* end;
    const char* channelModeName;
  };
  const Row rows[] = {
      // 130.6 ms: rounded, not cut short.
      {"5 frames at 44.1 kHz", Frames(k44100, 5), 131, "0:00.131", "Joint Stereo"},
      // 2612.2 ms: a sum of each frame's whole milliseconds would give 2600.
      {"100 frames at 44.1 kHz", Frames(k44100, 100), 2612, "0:02.612", "Joint Stereo"},
      // 1306.1 + 1200 + 180 ms: the last frame's rate for every frame would give 3780.
      {"three rates", Frames(k44100, 50) + Frames(k48000, 50) + Frames(k32000, 5), 2686,
       "0:02.686", "Joint Stereo"},
      // MPEG-2.5 Layer III at 8 kHz: 576 samples, 72 ms a frame.
      {"8 kHz", Frames(0xFFE39804, 10), 720, "0:00.720", "Stereo"},
      {"dual channel", Frames(0xFFFB9084, 3), 78, "0:00.078", "Dual Channel"},
      {"mono", Frames(0xFFFB90C4, 3), 78, "0:00.078", "Mono"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = Write("a.mp3", row.stream);
    const Outcome info = Run({"info", "--json", path});
    ASSERT_EQ(info.status, 0) << info.err;
    const nlohmann::json json = nlohmann::json::parse(info.out);
    EXPECT_EQ(json["durationMs"], row.durationMs);
    EXPECT_EQ(json["channelModeName"], row.channelModeName);
    const std::string frames = std::to_string(json["frameCount"].get<int>());
    const Outcome cut = Run({"cut", path, dir.File("out.mp3"), "--end", frames});
    ASSERT_EQ(cut.status, 0) << cut.err;
    EXPECT_NE(FirstLine(cut.err).find(std::string("(0:00.000-") + row.end + ")"), std::string::npos)
        << cut.err;
  }
}

TEST_F(CliTest, InfoShowsTheWindowsTexts) {
  const Outcome o = Run({"info", Sample("tagged_v2_v1.mp3")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "Mpeg: 1.0\nLayer: 3\nDuration: 00:00:06  6 sec\nFrames: 232\nKbit: 128\n"
            "Hertz: 44100 - \tJoint Stereo\nID3 Tag: Yes\nID3v2: Yes\nBad frames: 0\n"
            "Wave embedded: No\nAPEv2: No\nVBR header: Info at frame 0, 231 frames, 96,965 bytes\n");
  EXPECT_EQ(o.err, "");  // no progress bar when stderr is not a terminal
}

TEST_F(CliTest, FramesListsEveryFrame) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 3) + Frames(0xFFFB9264, 1));
  const Outcome o = Run({"frames", path});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "0 0 417 fffb9064\n1 417 417 fffb9064\n2 834 417 fffb9064\n3 1251 418 fffb9264\n");
}

// Command lines as users type them, run from a folder of their own with relative paths: the exit
// status and the first line of stderr ("" for none).
TEST_F(CliTest, CommandLines) {
  const std::string work = dir.File("work");
  fs::create_directories(work + "/folder");
  fixture::WriteBytes(work + "/song.mp3", fixture::Id3v2Tag(64) + Frames(0xFFFB9064, 500));
  fixture::WriteBytes(work + "/zeros.bin", Bytes(1000, 0));
  fixture::WriteBytes(work + "/empty.mp3", {});
  fixture::WriteBytes(work + "/kept.mp3", Bytes(10, 7));
  fs::copy_file(Sample("cbr128_44k_js.mp3"), work + "/lame.mp3");
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string firstError;
  };
  const Row rows[] = {
      {{"--version"}, 0, ""},
      {{}, 2, "trimmox-cli: no command given; try 'trimmox-cli --help'"},
      {{"play", "song.mp3"}, 2, "trimmox-cli: unknown command 'play'; try 'trimmox-cli --help'"},
      {{"--verbose"}, 2, "trimmox-cli: unknown option '--verbose'; try 'trimmox-cli --help'"},
      {{"info"}, 2, "trimmox-cli: missing FILE; try 'trimmox-cli info --help'"},
      {{"cut", "song.mp3"}, 2, "trimmox-cli: missing OUT and --end; try 'trimmox-cli cut --help'"},
      {{"cut", "song.mp3", "out.mp3"}, 2, "trimmox-cli: missing --end; try 'trimmox-cli cut --help'"},
      {{"cut", "song.mp3", "out.mp3", "--end"}, 2,
       "trimmox-cli: --end needs a value; try 'trimmox-cli cut --help'"},
      // The word after an option is never taken for its value when it is another option.
      {{"cut", "song.mp3", "out.mp3", "--begin", "--end", "10"}, 2,
       "trimmox-cli: --begin needs a value; try 'trimmox-cli cut --help'"},
      {{"cut", "song.mp3", "out.mp3", "--end", "10", "--time=yes"}, 2,
       "trimmox-cli: --time takes no value; try 'trimmox-cli cut --help'"},
      {{"info", "--jsn", "song.mp3"}, 2, "trimmox-cli: unknown option '--jsn'; try 'trimmox-cli info --help'"},
      {{"frames", "song.mp3", "other.mp3"}, 2,
       "trimmox-cli: unexpected argument 'other.mp3'; try 'trimmox-cli frames --help'"},
      {{"info", ""}, 2, "trimmox-cli: empty path for FILE"},
      {{"cut", "", "out.mp3", "--end", "10"}, 2, "trimmox-cli: empty path for FILE"},
      {{"cut", "song.mp3", "", "--end", "10"}, 2, "trimmox-cli: empty path for OUT"},
      {{"info", std::string(300, 'a')}, 2, "trimmox-cli: path longer than 255 bytes: " + std::string(300, 'a')},
      {{"info", "song.mp3"}, 0, ""},
      {{"info", "missing.mp3"}, 1, "trimmox-cli: missing.mp3: Can't open file (No such file or directory)"},
      {{"info", "folder"}, 1, "trimmox-cli: folder: Can't open file (Is a directory)"},
      {{"info", "zeros.bin"}, 1, "trimmox-cli: zeros.bin: Can't read File (no MPEG audio frame found)"},
      {{"info", "empty.mp3"}, 1, "trimmox-cli: empty.mp3: Can't read file (its size is 0 bytes)"},
      {{"frames", "missing.mp3"}, 1, "trimmox-cli: missing.mp3: Can't open file (No such file or directory)"},
      {{"cut", "song.mp3", "out.mp3", "--begin", "", "--end", "100"}, 0,
       "frames 0-99 (0:00.000-0:02.612), 41700 bytes"},
      {{"cut", "song.mp3", "out.mp3", "--begin", "0:01", "--end", "2", "--time"}, 0,
       "frames 38-76 (0:00.993-0:02.011), 16263 bytes"},
      {{"cut", "song.mp3", "out.mp3", "--begin", "0059", "--end", "10"}, 1,
       "trimmox-cli: song.mp3: Invalid parameter for cutting (frames \"0059\" to \"10\"; the file "
       "has 500 frames, 0 to 500)"},
      {{"cut", "song.mp3", "out.mp3", "--begin", "1:3O", "--end", "5", "--time"}, 1,
       "trimmox-cli: song.mp3: Invalid parameter for cutting (times \"1:3O\" to \"5\"; the file "
       "lasts 0:13.061, 500 frames; a time is seconds, m:ss or h:mm:ss, with a fraction if wanted)"},
      {{"cut", "song.mp3", "song.mp3", "--end", "10"}, 1,
       "trimmox-cli: song.mp3: Can't open file (is the input file)"},
      {{"cut", "song.mp3", "folder/../song.mp3", "--end", "10"}, 1,
       "trimmox-cli: folder/../song.mp3: Can't open file (is the input file)"},
      {{"cut", "song.mp3", "no/such/out.mp3", "--end", "10"}, 1,
       "trimmox-cli: no/such/out.mp3: Can't open file (No such file or directory)"},
      {{"cut", "song.mp3", "folder", "--end", "10"}, 1,
       "trimmox-cli: folder: Can't open file (Is a directory)"},
      {{"cut", "song.mp3", "/dev/full", "--end", "10"}, 1,
       "trimmox-cli: /dev/full: Can't write file (the disk is full, or writing failed)"},
      {{"cut", "song.mp3", "kept.mp3", "--end", "10", "--no-clobber"}, 1,
       "trimmox-cli: kept.mp3: exists; --no-clobber leaves it as it is"},
      {{"cut", "lame.mp3", "part.mp3", "--begin", "0", "--end", "100"}, 0,
       "frames 0-99 (0:00.000-0:02.586), 41794 bytes"},  // the header frame plays nothing
      {{"cut", "song.mp3", "-", "--end", "10", "--no-clobber"}, 0,
       "frames 0-9 (0:00.000-0:00.261), 4170 bytes"},  // nothing there to clobber
  };
  // The scan needs a file it can seek, which standard input need not be.
  const std::string standardInput = "trimmox-cli: standard input ('-') cannot be scanned: the scan "
                                    "needs a file it can seek; for a file named -, write ./-";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", "-"}, {"info", "song.mp3", "-"}, {"frames", "-"}, {"cut", "-", "out.mp3", "--end", "1"}}) {
    const Outcome o = Run(args, {.directory = work});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, standardInput + "\n");
    EXPECT_EQ(o.out, "");
  }
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& arg : row.args) line.append(" ").append(arg, 0, 40);
    SCOPED_TRACE(line);
    const Outcome o = Run(row.args, {.directory = work});
    EXPECT_EQ(o.status, row.status) << o.err;
    EXPECT_EQ(FirstLine(o.err), row.firstError);
  }
  EXPECT_EQ(fixture::ReadBytes(work + "/kept.mp3"), Bytes(10, 7));
  EXPECT_FALSE(fs::exists(dir.File("out.mp3")));  // relative to the caller's folder, not the test's
  EXPECT_TRUE(fs::exists(work + "/out.mp3"));
  EXPECT_EQ(Run({"--version"}).out, "trimmox-cli 0.12\n");
  const Outcome help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
  EXPECT_NE(help.out.find("trimmox-cli cut song.mp3 part.mp3"), std::string::npos);
}

// A split that cannot be made as asked is refused before any piece is written: bad usage, bad
// points, a CUE sheet that does not read (with its line), a name that is taken or given twice.
TEST_F(CliTest, SplitRefusesABadPlanBeforeWritingAnything) {
  const std::string work = dir.File("work");
  fs::create_directories(work);
  fixture::WriteBytes(work + "/song.mp3", Frames(0xFFFB9064, 500));  // 13 s, no header frame
  fixture::WriteBytes(work + "/bad.cue", [] {
    const std::string text = "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 0:61:00\n";
    return Bytes(text.begin(), text.end());
  }());
  fixture::WriteBytes(work + "/song-02.mp3", Bytes(10, 7));
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string error;
  };
  const Row rows[] = {
      {{"split", "song.mp3"}, 2,
       "trimmox-cli: where the pieces start is missing: give --at, --parts, --every, --cue or "
       "--quiet; try 'trimmox-cli split --help'"},
      {{"split", "song.mp3", "--parts", "2", "--every", "5"}, 2, ""},
      {{"split", "song.mp3", "--parts", "2", "--time"}, 2,
       "trimmox-cli: --time reads the times of --at; try 'trimmox-cli split --help'"},
      {{"split", "song.mp3", "--parts", "2", "--tags", "cue"}, 2,
       "trimmox-cli: --tags cue needs --cue; try 'trimmox-cli split --help'"},
      {{"split", "song.mp3", "--parts", "2", "--gapless", "--raw"}, 2,
       "trimmox-cli: --gapless needs the pieces' header frames: it cannot go with --raw; try "
       "'trimmox-cli split --help'"},
      {{"split", "song.mp3", "--at", "100,50"}, 1,
       "trimmox-cli: start 2 (frame 50) does not come after the start before it (frame 100)"},
      {{"split", "song.mp3", "--at", "600"}, 1, "trimmox-cli: start 1 (frame 600) lies past the last frame, 499"},
      {{"split", "song.mp3", "--at", "1,x"}, 1, "trimmox-cli: --at: not a frame number: 'x'"},
      {{"split", "song.mp3", "--at", "20", "--time"}, 1,
       "trimmox-cli: start 1 (20) lies past the end, 0:13.061"},
      {{"split", "song.mp3", "--every", "1:6O"}, 1,
       "trimmox-cli: --every: not a time (seconds, m:ss or h:mm:ss, with a fraction if wanted): '1:6O'"},
      {{"split", "song.mp3", "--cue", "bad.cue"}, 1,
       "trimmox-cli: bad.cue: line 4: not a time of mm:ss:ff: 0:61:00"},
      {{"split", "song.mp3", "--cue", "missing.cue"}, 1,
       "trimmox-cli: missing.cue: cannot be read (No such file or directory)"},
      {{"split", "song.mp3", "--parts", "3"}, 1,
       "trimmox-cli: piece 2 (song-02.mp3): exists; --overwrite replaces it"},
      {{"split", "song.mp3", "--parts", "3", "--name", "same.mp3"}, 1,
       "trimmox-cli: piece 2 (same.mp3): another piece has that name too; give --name a field "
       "that tells them apart"},
      {{"split", "song.mp3", "--parts", "3", "--name", "{album}.mp3"}, 1,
       "trimmox-cli: the name {album}.mp3 has an unknown field {album} (known: {stem}, {n}, {n:02}, "
       "{title}, {performer})"},
  };
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& arg : row.args) line.append(" ").append(arg);
    SCOPED_TRACE(line);
    const Outcome o = Run(row.args, {.directory = work});
    EXPECT_EQ(o.status, row.status) << o.err;
    if (!row.error.empty()) {
      EXPECT_EQ(FirstLine(o.err), row.error);
    }
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"bad.cue", "song-02.mp3", "song.mp3"}));
  EXPECT_EQ(fixture::ReadBytes(work + "/song-02.mp3"), Bytes(10, 7));
}

// The plan printed and nothing written; then the pieces, the one in the way replaced with
// --overwrite, each a run of the source's frames behind its header frame, in --folder; --tags
// copy puts the source's tags around each.
TEST_F(CliTest, SplitPlansAndWritesItsPieces) {
  const std::string work = dir.File("work");
  fs::create_directories(work + "/out");
  const Bytes frames = Frames(0xFFFB9064, 300, 0x11);
  const Bytes tag = fixture::Id3v2Tag(100), old = fixture::Id3v1Tag();
  fixture::WriteBytes(work + "/song.mp3", tag + frames + old);
  fixture::WriteBytes(work + "/out/song-02.mp3", Bytes(10, 7));
  const Outcome plan = Run({"split", "song.mp3", "--at", "100,200", "--folder", "out", "--dry-run",
                            "--overwrite"},
                           {.directory = work});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(plan.out,
            "1: frames 0-99, bytes 110-41810, starts 0 ms, lasts 2612 ms: out/song-01.mp3\n"
            "2: frames 100-199, bytes 41810-83510, starts 2612 ms, lasts 2612 ms: out/song-02.mp3\n"
            "3: frames 200-299, bytes 83510-125210, starts 5224 ms, lasts 2612 ms: out/song-03.mp3\n");
  EXPECT_EQ(fixture::ReadBytes(work + "/out/song-02.mp3"), Bytes(10, 7));
  EXPECT_FALSE(fs::exists(work + "/out/song-01.mp3"));

  const Outcome split = Run({"split", "song.mp3", "--at", "100,200", "--folder", "out",
                             "--overwrite", "--tags", "copy"},
                            {.directory = work});
  ASSERT_EQ(split.status, 0) << split.err;
  EXPECT_EQ(FirstLine(split.err).substr(0, 31), "piece 1 of 3: out/song-01.mp3: ");
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const Bytes piece = fixture::ReadBytes(work + "/out/song-0" + std::to_string(n + 1) + ".mp3");
    ASSERT_GT(piece.size(), tag.size() + old.size());
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), piece.begin()));
    EXPECT_TRUE(std::equal(old.begin(), old.end(), piece.end() - 128));
    // The header frame stands behind the tag; then the piece's frames as they are in the source.
    const Bytes body(piece.begin() + static_cast<long>(tag.size()), piece.end() - 128);
    const size_t header = body.size() - 100 * 417;
    EXPECT_TRUE(std::equal(body.begin() + static_cast<long>(header), body.end(),
                           frames.begin() + n * 100 * 417));
    const Outcome info = Run({"info", "--json", "out/song-0" + std::to_string(n + 1) + ".mp3"},
                             {.directory = work});
    EXPECT_EQ(nlohmann::json::parse(info.out)["vbrHeader"]["frames"], 100);
  }
}

// "-" as OUT: the cut goes to standard output as the program was given it, at its place and in
// its mode, and what it tells goes to stderr.
TEST_F(CliTest, ACutToStandardOutputIsWrittenWhereItStands) {
  const Bytes frames = Frames(0xFFFB9064, 30);  // 417 bytes each
  const Bytes range(frames.begin() + 3 * 417, frames.begin() + 7 * 417);
  const std::string input = Write("in.mp3", frames);
  const Bytes before = {'h', 'i', '\n'};
  struct Row {
    const char* what;
    int flags;          // the open of the file that is standard output
    std::string path;   // that file
    Bytes held;         // what it holds before the run
    int status;
    std::string err;    // stderr's first line
    Bytes after;        // what the file holds after the run
  };
  const std::string summary = "frames 3-6 (0:00.078-0:00.183), 1668 bytes";
  const Row rows[] = {
      {"a new file", O_WRONLY | O_CREAT | O_TRUNC, dir.File("out.mp3"), {}, 0, summary, range},
      // A shell's >>: nothing there is lost.
      {"a file appended to", O_WRONLY | O_APPEND, dir.File("log"), before, 0, summary, before + range},
      // A shell's { echo hi; trimmox-cli ...; } >file: written on from where the others stopped.
      {"a file written before", O_WRONLY, dir.File("log"), before, 0, summary, before + range},
      {"the input itself", O_WRONLY | O_APPEND, input, frames, 1,
       "trimmox-cli: standard output: Can't open file (is the input file)", frames},
      {"a full disk", O_WRONLY, "/dev/full", {}, 1,
       "trimmox-cli: standard output: Can't write file (the disk is full, or writing failed)", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.path != "/dev/full" && row.path != input) fixture::WriteBytes(row.path, row.held);
    const int output = open(row.path.c_str(), row.flags | O_CLOEXEC, 0644);
    ASSERT_GE(output, 0);
    // The part written before the run is behind the descriptor's position, as a shell leaves it.
    if (!(row.flags & O_APPEND)) lseek(output, static_cast<off_t>(row.held.size()), SEEK_SET);
    const Outcome o = Run({"cut", input, "-", "--begin", "3", "--end", "7"}, {.output = output});
    close(output);
    EXPECT_EQ(o.status, row.status) << o.err;
    EXPECT_EQ(FirstLine(o.err), row.err);
    if (row.path != "/dev/full") {
      EXPECT_EQ(fixture::ReadBytes(row.path), row.after);
    }
    EXPECT_EQ(PrivateDirectories(), Paths{});
  }
}

// The frames' bytes would garble a terminal.
TEST_F(CliTest, ACutToStandardOutputRefusesATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  const std::string input = Write("in.mp3", Frames(0xFFFB9064, 30));
  const Outcome o = Run({"cut", input, "-", "--end", "7"}, {.output = terminal});
  close(terminal);
  close(master);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "trimmox-cli: standard output is a terminal: redirect it to a file or a pipe\n");
}

// The manual page's EXAMPLES: each line that begins with "$ " is a command, and the lines below it
// are what it shows, stdout and stderr as a terminal shows them; roff's escapes undone.
struct Example {
  std::string command, shown;
};

std::string Unescaped(std::string line) {
  const std::pair<std::string, std::string> escapes[] = {
      {"\\-", "-"}, {"\\t", "\t"}, {"\\(aq", "'"}, {"\\&", ""}, {"\\e", "\\"}};
  for (const auto& [escape, text] : escapes) {
    for (size_t at = line.find(escape); at != std::string::npos; at = line.find(escape, at + text.size())) {
      line.replace(at, escape.size(), text);
    }
  }
  return line;
}

std::vector<Example> ManPageExamples(const std::string& path) {
  std::ifstream page(path);
  std::vector<Example> examples;
  bool inSection = false, inExample = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH ")) inSection = line == ".SH EXAMPLES";
    if (!inSection) continue;
    if (line == ".EX" || line == ".EE") {
      inExample = line == ".EX";
    } else if (inExample && line.starts_with("$ ")) {
      examples.push_back({Unescaped(line.substr(2)), ""});
    } else if (inExample && !examples.empty()) {
      examples.back().shown += Unescaped(line) + "\n";
    }
  }
  return examples;
}

// They are run in order in a folder of their own, where song.mp3 is the sample the page describes.
TEST_F(CliTest, TheManualPagesExamplesShowWhatTheyPrint) {
  const std::vector<Example> examples = ManPageExamples(TRIMMOX_MAN_PAGE);
  ASSERT_FALSE(examples.empty());
  const std::string work = dir.File("work");
  fs::create_directories(work);
  fs::copy_file(Sample("cbr128_44k_js.mp3"), work + "/song.mp3");
  const std::string path = fs::path(TRIMMOX_CLI).parent_path().string() + ":" + std::getenv("PATH");
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    const Outcome o = Run({"-c", "{ " + example.command + "; } 2>&1"},
                          {.environment = {"PATH=" + path}, .directory = work, .program = "/bin/sh"});
    EXPECT_EQ(o.out, example.shown);
    EXPECT_EQ(o.err, "");
  }
}

TEST_F(CliTest, AnUnwritableOutputSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv, to run the program as another user";
  // The program runs as nobody: it may read the song, but the folder belongs to root.
  const fs::perms readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(dir.path(), readable | fs::perms::group_exec | fs::perms::others_exec);
  const std::string song = Write("song.mp3", Frames(0xFFFB9064, 100));
  fs::permissions(song, readable);
  const Outcome o = Run({"cut", song, dir.File("out.mp3"), "--end", "10"},
                        {.environment = {"XDG_RUNTIME_DIR"},
                         .through = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(FirstLine(o.err), "trimmox-cli: " + dir.File("out.mp3") + ": Can't open file (Permission denied)");
}

TEST_F(CliTest, InfoOfSeveralFilesOneOfThemBad) {
  const std::string a = Write("a.mp3", Frames(0xFFFB9064, 100));
  const std::string b = Write("b.mp3", Bytes(100, 0));
  Outcome o = Run({"info", "--json", a, dir.File("missing.mp3"), b, Sample("vbr_v4_44k.mp3")});
  EXPECT_EQ(o.status, 1);
  std::vector<nlohmann::json> lines;
  std::istringstream out(o.out);
  for (std::string line; std::getline(out, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["result"], "Done");
  EXPECT_EQ(lines[0]["path"], a);
  EXPECT_EQ(lines[0]["frameCount"], 100);
  EXPECT_EQ(lines[0]["vbrHeader"], nullptr);
  EXPECT_EQ(lines[1], nlohmann::json({{"result", "Can't open file"}, {"path", dir.File("missing.mp3")},
                                      {"reason", "No such file or directory"}}));
  EXPECT_EQ(lines[2]["result"], "Can't read File");
  EXPECT_EQ(lines[3]["frameCount"], 232);
  EXPECT_EQ(lines[3]["vbrHeader"], nlohmann::json({{"kind", "Xing"}, {"frame", 0}, {"frames", 231},
                                                   {"bytes", 43193}}));
  o = Run({"info", a, Sample("vbr_v4_44k.mp3")});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.find(a + ":\nMpeg: 1.0\n"), 0u);
  EXPECT_NE(o.out.find("\n\n" + Sample("vbr_v4_44k.mp3") + ":\nMpeg: 1.0\n"), std::string::npos);
  EXPECT_NE(o.out.find("VBR header: Xing at frame 0, 231 frames, 43,193 bytes"), std::string::npos);
}

// The two traps of a lossless cut, told on stderr after the summary.
TEST_F(CliTest, TheCutWarnsOfAStaleVbrHeaderAndOfABorrowingFirstFrame) {
  struct Row {
    std::string begin, end;
    bool vbrWarning, reservoirWarning;
  };
  const Row rows[] = {
      {"0", "100", true, false},   // the header frame, not the whole stream
      {"0", "232", false, false},  // the whole stream
      {"1", "100", false, false},  // LAME's first audio frame borrows nothing
      {"100", "200", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.begin + "-" + row.end);
    const Outcome o = Run({"cut", Sample("cbr128_44k_js.mp3"), dir.File("out.mp3"), "--begin",
                           row.begin, "--end", row.end});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err.find("--begin 1") != std::string::npos, row.vbrWarning) << o.err;
    EXPECT_EQ(o.err.find("bytes of its audio data from the frames before it") != std::string::npos,
              row.reservoirWarning) << o.err;
  }
}

TEST_F(CliTest, FramesWithTheReservoirColumn) {
  const Outcome o = Run({"frames", "--reservoir", Sample("vbr_v4_44k.mp3")});
  ASSERT_EQ(o.status, 0) << o.err;
  std::istringstream out(o.out);
  std::string first, third;
  std::getline(out, first);
  std::getline(out, third);
  std::getline(out, third);
  EXPECT_EQ(first, "0 0 417 fffb9044 0");
  EXPECT_EQ(third.substr(third.rfind(' ')), " 431");
}

TEST_F(CliTest, ACutOfAnEncoderMadeFileRescansAsItsRange) {
  const std::string out = dir.File("out.mp3");
  ASSERT_EQ(Run({"cut", Sample("vbr_v4_44k.mp3"), out, "--begin", "10", "--end", "110"}).status, 0);
  const Outcome o = Run({"info", "--json", out});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(nlohmann::json::parse(o.out)["frameCount"], 100);
  EXPECT_EQ(nlohmann::json::parse(o.out)["badFrameCount"], 0);
}

// What changes while a long load runs is seen by the cut that follows it: an output that came
// to the name is kept under --no-clobber and an input replaced by another file is not cut, and
// nothing is written then; a lock folder that was removed changes nothing, since the locks are
// held in the kernel (the program's own handles keep the files), and the cut is made.
TEST_F(CliTest, WhatChangesDuringTheLoadIsSeenByTheCut) {
  const Bytes frames = Frames(0xFFFB9064, 20, 0x11);
  const std::string input = Write("slow.mp3", Bytes(64 << 20, 0xFF) + frames);
  const std::string output = dir.File("out.mp3");
  const Bytes other(100, 7);
  struct Row {
    const char* what;
    std::vector<std::string> extra;
    std::function<void()> change;
    int status;
    std::string error;  // of a failed cut
    Bytes written;
  };
  const Row rows[] = {
      {"an output made meanwhile", {"--no-clobber"},
       [&] { fixture::WriteBytes(output, other); }, 1,
       "trimmox-cli: " + output + ": Can't open file (exists; --no-clobber leaves it as it is)\n",
       other},
      {"the input replaced", {},
       [&] {
         fixture::WriteBytes(input + ".new", Bytes(64 << 20, 0xFF) + Frames(0xFFFB9064, 20, 0x22));
         fs::rename(input + ".new", input);
       },
       1, "trimmox-cli: " + input + ": Can't read file (it changed since it was loaded)\n", {}},
      {"the lock folder removed", {}, [&] { fs::remove_all(runtime.File("trimmox")); }, 0, "",
       Bytes(frames.begin(), frames.begin() + 10 * 417)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(output);
    fixture::WriteBytes(input, Bytes(64 << 20, 0xFF) + frames);
    std::vector<std::string> args = {"cut", input, output, "--end", "10"};
    args.insert(args.end(), row.extra.begin(), row.extra.end());
    const pid_t pid = Spawn(args);
    usleep(200 * 1000);  // well inside the load, which takes a second and more
    row.change();
    const Outcome o = Wait(pid, 60);
    EXPECT_EQ(o.status, row.status) << o.err;
    if (row.status != 0) {
      EXPECT_EQ(o.err, row.error);
    }
    EXPECT_EQ(fs::exists(output) ? fixture::ReadBytes(output) : Bytes{}, row.written);
  }
}

TEST_F(CliTest, AnInterruptStopsTheLoadAndTheLockDirectoryGoes) {
  const std::string path = SlowToLoad();
  for (const auto& [signal, reason] : {std::pair{SIGINT, "stopped by Ctrl-C"},
                                       std::pair{SIGTERM, "stopped by SIGTERM"}}) {
    SCOPED_TRACE(signal);
    const pid_t pid = Spawn({"info", "--json", path}, {.interruptsHeld = true});
    usleep(200 * 1000);
    kill(pid, signal);
    const Outcome o = Wait(pid, 60);
    EXPECT_EQ(o.status, 128 + signal);
    EXPECT_EQ(o.err, "trimmox-cli: " + path + ": Canceled (" + reason + ")\n");
    EXPECT_EQ(nlohmann::json::parse(o.out),
              nlohmann::json({{"result", "Canceled"}, {"path", path}, {"reason", reason}}));
    EXPECT_EQ(PrivateDirectories(), std::vector<std::string>{});
  }
}

fs::perms Permissions(const std::string& path) {
  return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST_F(CliTest, AnInterruptBreaksOffTheListingAlsoWhileItWaitsForTheReader) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 20000));  // 470 KiB of listing
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t pid = Spawn({"frames", path}, {.output = ends[1]});
    close(ends[1]);
    // Nobody reads: the listing fills the pipe and waits.
    const Outcome o = SignalOnceFilled(pid, ends[0], signal);
    EXPECT_EQ(o.status, status);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(PrivateDirectories(), Paths{});
  }
}

// A cut into a pipe or a FIFO whose reader never reads fills it and waits; Ctrl-C and SIGTERM
// still end it, as a stop, with the whole frames that went out.
TEST_F(CliTest, AnInterruptEndsACutWhoseReaderStalls) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 2000));  // 834 KB
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const bool toFifo : {false, true}) {
    for (const auto& [signal, status, reason] :
         {std::tuple{SIGINT, 130, "stopped by Ctrl-C"}, std::tuple{SIGTERM, 143, "stopped by SIGTERM"}}) {
      SCOPED_TRACE(testing::Message() << (toFifo ? "FIFO " : "pipe ") << signal);
      int ends[2] = {-1, -1};
      pid_t pid = -1;
      if (toFifo) {
        ends[0] = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a reader that never reads
        pid = Spawn({"cut", path, fifo, "--end", "2000"});
      } else {
        ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
        pid = Spawn({"cut", path, "-", "--end", "2000"}, {.output = ends[1]});
        close(ends[1]);
      }
      const Outcome o = SignalOnceFilled(pid, ends[0], signal);
      EXPECT_EQ(o.status, status);
      EXPECT_EQ(o.err, "trimmox-cli: " + (toFifo ? fifo : std::string("standard output")) +
                           ": Canceled (" + reason + ")\n");
    }
  }
}

TEST_F(CliTest, OutputThatCannotBeWrittenFailsTheRun) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 2000));
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  struct Output { int descriptor; const char* error; };
  for (const Output& output : {Output{full, "No space left on device"},
                               Output{kOutputClosed, "Bad file descriptor"}}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"info", path}, {"info", "--json", path}, {"frames", path}, {"--help"}}) {
      SCOPED_TRACE(args[0] + (args.size() > 2 ? " " + args[1] : "") + ": " + output.error);
      const Outcome o = Run(args, {.output = output.descriptor});
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, std::string("trimmox-cli: cannot write to standard output: ") + output.error + "\n");
      EXPECT_EQ(PrivateDirectories(), Paths{});
    }
  }
  close(full);
  // A cut writes nothing there.
  const Outcome o = Run({"cut", path, dir.File("out.mp3"), "--end", "10"}, {.output = kOutputClosed});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::file_size(dir.File("out.mp3")), 10u * 417);
}

TEST_F(CliTest, AReaderThatGoesAwayEndsTheRunQuietly) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 20000));  // more than a pipe holds
  struct Row {
    std::vector<std::string> args;
    std::string first;  // what the reader reads before it goes, as head -1 or head -c 4 does
  };
  const Row rows[] = {
      {{"frames", path}, "0 0 417 fffb9064\n"},
      {{"cut", path, "-", "--end", "20000"}, "\xFF\xFB\x90\x64"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[0]);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t pid = Spawn(row.args, {.output = ends[1]});
    close(ends[1]);
    std::string first;
    char c = 0;
    while (first.size() < row.first.size() && read(ends[0], &c, 1) == 1) first += c;
    close(ends[0]);
    const Outcome o = Wait(pid, 60);
    EXPECT_EQ(first, row.first);
    EXPECT_EQ(o.status, 1);  // not ended by SIGPIPE before its tear-down
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(PrivateDirectories(), Paths{});
  }
}

TEST_F(CliTest, ARunKilledOutrightLeavesNothingForLong) {
  const std::string slow = SlowToLoad();
  const pid_t killed = Spawn({"info", slow}, {.name = "killed"});
  const std::string left = AwaitPrivateDirectory(killed);
  kill(killed, SIGKILL);
  Wait(killed);
  ASSERT_TRUE(fs::is_directory(left));

  const pid_t running = Spawn({"info", slow}, {.interruptsHeld = true, .name = "running"});
  const std::string used = AwaitPrivateDirectory(running);
  EXPECT_FALSE(fs::exists(left));
  const Outcome o = Run({"info", Sample("cbr128_44k_js.mp3")});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::is_directory(used));  // in use: kept
  kill(running, SIGINT);
  EXPECT_EQ(Wait(running, 60).err, "trimmox-cli: " + slow + ": Canceled (stopped by Ctrl-C)\n");
  EXPECT_EQ(PrivateDirectories(), Paths{});
}

TEST_F(CliTest, TheUmaskNeverSpoilsTheLockDirectory) {
  const std::string path = Write("a.mp3", Frames(0xFFFB9064, 50));
  for (const char* mask : {"0777", "0077", "0022", "0000"}) {
    SCOPED_TRACE(mask);
    fs::remove_all(runtime.File("trimmox"));
    const Outcome o = Run({"cut", path, dir.File("out.mp3"), "--end", "10"},
                          {.through = {"/bin/sh", "-c", std::string("umask ") + mask + "; exec \"$@\"", "sh"}});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Permissions(runtime.File("trimmox")), fs::perms::owner_all);
    EXPECT_EQ(PrivateDirectories(), Paths{});
    fs::remove(dir.File("out.mp3"));
  }
}

// The directory of our own in /tmp serves instead; nothing is made where the variable points.
TEST_F(CliTest, ARuntimeDirectoryThatIsNotTheUsersIsPassedOver) {
  const std::string file = dir.File("file");
  std::ofstream(file) << "x";
  const std::string open = dir.File("open");
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  const std::string missing = dir.File("missing");
  std::vector<std::string> values = {"XDG_RUNTIME_DIR", "XDG_RUNTIME_DIR=", "XDG_RUNTIME_DIR=relative",
                                     "XDG_RUNTIME_DIR=" + file, "XDG_RUNTIME_DIR=" + open,
                                     "XDG_RUNTIME_DIR=" + missing};
  // After su the variable still names the previous user's directory.
  const std::string others = dir.File("others");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mkdir(others.c_str(), 0700), 0);
    ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    values.push_back("XDG_RUNTIME_DIR=" + others);
  }
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const Outcome o = Run({"info", Sample("cbr128_44k_js.mp3")}, {.environment = {value}});
    EXPECT_EQ(o.status, 0) << o.err;
  }
  EXPECT_FALSE(fs::exists(open + "/trimmox"));
  EXPECT_FALSE(fs::exists(missing));
  if (root) {
    EXPECT_FALSE(fs::exists(others + "/trimmox"));
  } else {
    GTEST_SKIP() << "all but another user's directory, which needs root to make (chown)";
  }
}

// A runtime folder on a file system without room for one more file: the locks cannot be made, and
// the program says so at once instead of starting jobs that cannot run. (Lock files hold no bytes,
// so it is the inodes that run out: a file system with no free block alone still takes them.)
TEST_F(CliTest, ALockFolderWithoutRoomIsToldAtOnce) {
  Launch full{.through = MountNamespace()};
  if (full.through.empty()) {
    GTEST_SKIP() << "cannot make a mount namespace here (as root, or with user namespaces)";
  }
  // A tmpfs of one page and two inodes in place of the runtime folder, filled before the program
  // starts.
  full.through.insert(full.through.end(), {
      "sh", "-c",
      "mount -t tmpfs -o size=4k,nr_inodes=2,mode=0700 trimmox-test \"$XDG_RUNTIME_DIR\" || exit 99; "
      "head -c 65536 /dev/zero >\"$XDG_RUNTIME_DIR/fill\" 2>/dev/null; "
      "\"$@\"; status=$?; umount \"$XDG_RUNTIME_DIR\"; exit $status",
      "sh"});
  const Outcome o = Run({"info", Sample("cbr128_44k_js.mp3")}, full);
  if (o.status == 99) GTEST_SKIP() << "cannot mount a tmpfs here: " << o.err;
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "trimmox-cli: no room for its lock files in " + runtime.File("trimmox") +
                       ": No space left on device\n");
}

// An overlay mount whose lower folder holds the input: the input through the mount and the output
// through the lower folder are one file that no identity check can see (one inode, two devices),
// and the locks of the two do not meet. The cut is written beside the output and takes its name
// at the end, so it is read whole and comes out whole: never an input emptied before it is read.
TEST_F(CliTest, AnInputSeenThroughAnOverlayIsReadWholeWhenTheOutputNamesItsLowerFile) {
  std::vector<std::string> through = MountNamespace();
  if (through.empty()) {
    GTEST_SKIP() << "cannot make a mount namespace here (as root, or with user namespaces)";
  }
  for (const char* folder : {"lower", "upper", "work", "merged"}) {
    ASSERT_TRUE(fs::create_directory(dir.File(folder)));
  }
  const Bytes content = Frames(0xFFFB9064, 10, 0x11) + Frames(0xFFFBA064, 10, 0x22);
  fixture::WriteBytes(dir.File("lower/in.mp3"), content);
  const std::string options = "lowerdir=" + dir.File("lower") + ",upperdir=" + dir.File("upper") +
                              ",workdir=" + dir.File("work");
  through.insert(through.end(),
                 {"sh", "-c",
                  "mount -t overlay overlay -o \"$0\" \"$1\" || exit 99; merged=$1; shift; "
                  "\"$@\"; status=$?; umount \"$merged\"; exit $status",
                  options, dir.File("merged")});
  const Outcome o = Run({"cut", dir.File("merged/in.mp3"), dir.File("lower/in.mp3"), "--begin", "5",
                         "--end", "15"},
                        {.through = through});
  if (o.status == 99) GTEST_SKIP() << "cannot mount an overlay here: " << o.err;
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fixture::ReadBytes(dir.File("lower/in.mp3")),
            Bytes(content.begin() + 5 * 417, content.begin() + 10 * 417 + 5 * 522));
}

// /tmp/trimmox-<uid> is the one place that anyone can plant something in before us.
TEST_F(CliTest, WhatIsPlantedInTmpInsteadOfOurDirectoryIsNeverUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv, to run the program as another user";
  const std::string user = std::to_string(100000 + getpid());  // a user that runs nothing else
  const uid_t uid = static_cast<uid_t>(std::stoul(user));
  const std::string base = "/tmp/trimmox-" + user;
  // The checkout may lie where that user cannot look (a home folder of mode 0700): the program
  // and the sample it reads are copied where anyone can.
  TempDir reachable;
  fs::permissions(reachable.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  const std::string program = reachable.File("trimmox-cli");
  const std::string sample = reachable.File("song.mp3");
  fs::copy_file(TRIMMOX_CLI, program);
  fs::copy_file(Sample("cbr128_44k_js.mp3"), sample);
  const Launch asUser{.environment = {"XDG_RUNTIME_DIR"},
                      .through = {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups"},
                      .program = program};
  const std::string target = dir.File("target");
  ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
  ASSERT_EQ(chown(target.c_str(), uid, uid), 0);
  struct Planted { const char* what; int (*plant)(const std::string& base, const std::string& target, uid_t); };
  const Planted planted[] = {
      {"it is a symbolic link",
       [](const std::string& b, const std::string& t, uid_t) { return symlink(t.c_str(), b.c_str()); }},
      {"it belongs to another user",
       [](const std::string& b, const std::string&, uid_t) { return mkdir(b.c_str(), 0700); }},
      {"it is not a directory",
       [](const std::string& b, const std::string&, uid_t u) {
         const int fd = open(b.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         return fd < 0 ? -1 : fchown(fd, u, u) | close(fd);
       }},
  };
  for (const Planted& p : planted) {
    SCOPED_TRACE(p.what);
    fs::remove_all(base);
    ASSERT_EQ(p.plant(base, target, uid), 0);
    const Outcome o = Run({"info", sample}, asUser);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "trimmox-cli: cannot use " + base + " for its locks: " + p.what +
                         "; remove it, or set XDG_RUNTIME_DIR to a private directory\n");
    EXPECT_TRUE(fs::is_empty(target));
  }
  // Our own, with a mode that lets others in, is repaired; a missing one is made.
  fs::remove_all(base);
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  ASSERT_EQ(chown(base.c_str(), uid, uid), 0);
  for (const bool made : {false, true}) {
    SCOPED_TRACE(made ? "made" : "repaired");
    if (made) fs::remove_all(base);
    const Outcome o = Run({"info", sample}, asUser);
    EXPECT_EQ(o.status, 0) << o.err;
    struct stat status {};
    ASSERT_EQ(lstat(base.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, uid);
    EXPECT_EQ(Permissions(base), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(base));
  }
  fs::remove_all(base);
}

}  // namespace
