#include "cutting/cut_job.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file.h"
#include "res/resource_ids.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/system_paths.h"
#include "tests/support/temp_dir.h"
#include "ui/job_starts.h"

namespace {

namespace fs = std::filesystem;

using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;
using fixture::Repeat;
using fixture::kCbr128;
constexpr uint32_t kLongest = 0xFFE5EA00;  // 2881 bytes

// Frames whose bodies differ, so that a copy of the wrong bytes shows.
Bytes NumberedFrames(uint32_t header, uint32_t count) {
  Bytes frames;
  for (uint32_t i = 0; i < count; ++i) frames = frames + fixture::Frame(header, static_cast<uint8_t>(i % 200 + 1));
  return frames;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

class CutJobTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  std::string input = dir.File("input.mp3");
  std::string output = dir.File("output.mp3");
  Bytes content;

  void LoadFile(const Bytes& bytes) {
    content = bytes;
    fixture::WriteBytes(input, bytes);
    ASSERT_EQ(jobs.Load(input), "Done");
  }
};

TEST_F(CutJobTest, OneFrameAndItsProgressReports) {
  LoadFile(NumberedFrames(kCbr128, 10));
  recording::Clear();
  ASSERT_EQ(jobs.Cut(output, "3", "4"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 3 * 417, 4 * 417));
  EXPECT_EQ(recording::Positions(), (std::vector<int32_t>{0, 50000}));
  EXPECT_EQ(recording::PercentTexts(), (std::vector<std::string>{"100 %", ""}));
}

TEST_F(CutJobTest, TheWholeFileLeavesTagsAndWrappersOut) {
  const Bytes stream = NumberedFrames(kCbr128, 20);
  struct Wrapped { const char* what; Bytes file; };
  const Wrapped files[] = {
      {"ID3v2 and ID3v1", fixture::Id3v2Tag(500) + stream + fixture::Id3v1Tag()},
      {"WAVE", fixture::Wave(stream)},
  };
  for (const Wrapped& w : files) {
    SCOPED_TRACE(w.what);
    LoadFile(w.file);
    ASSERT_EQ(jobs.Cut(output, "", "20"), "Done");
    EXPECT_EQ(fixture::ReadBytes(output), stream);
  }
}

TEST_F(CutJobTest, ARangeOverBadDataEndsWithItsLastFrame) {
  // The scan passes over 40 bytes between frames 50 and 51.
  LoadFile(NumberedFrames(kCbr128, 51) + Repeat(0, 40) + NumberedFrames(kCbr128, 49));
  ASSERT_EQ(jobs.app.streamInfo.badFrameCount, 1u);
  ASSERT_EQ(jobs.Cut(output, "40", "60"), "Done");
  const std::vector<FrameEntry> table = jobs.Table();
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, table[40].offset, table[59].offset + 417));
}

TEST_F(CutJobTest, ByTime) {
  LoadFile(NumberedFrames(kCbr128, 500));  // 13 seconds
  ASSERT_EQ(jobs.app.streamInfo.durationSeconds, 13u);
  ASSERT_EQ(jobs.Cut(output, "0:01", "2", false), "Done");
  // The frames that start nearest to 1 s and 2 s: 38.28 and 76.56 frames of 26.12 ms.
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 38 * 417, 77 * 417));
  // The window's Time mode reads whole seconds; the command line's times may have fractions.
  EXPECT_EQ(jobs.Cut(output, "1.5", "13", false), "Invalid parameter for cutting");
  jobs.app.cutOptions.timeFractions = true;
  ASSERT_EQ(jobs.Cut(output, "1.5", "13.061", false), "Done");  // the end's time is the stream's
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 57 * 417, 500 * 417));
}

// Behind the file's header frame, which plays nothing, times count from the first audio frame,
// as the window shows the file's time and a split counts it.
TEST_F(CutJobTest, ByTimeBehindAHeaderFrame) {
  const Bytes header = fixture::XingFrame(kCbr128, 36, "Info", 3, 100, 100 * 417);
  LoadFile(header + NumberedFrames(kCbr128, 100));
  ASSERT_EQ(jobs.Cut(output, "0", "1", false), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 417, 39 * 417));
  EXPECT_EQ(jobs.Cut(output, "0", "2.613", false), "Invalid parameter for cutting");  // 2.612 s
}

TEST_F(CutJobTest, TheLongestFrameIsCopiedWhole) {
  LoadFile(NumberedFrames(kLongest, 5));
  ASSERT_EQ(jobs.Cut(output, "1", "4"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 2881, 4 * 2881));
}

TEST_F(CutJobTest, PathsAndRangeAreCheckedBeforeAnythingIsCreated) {
  EXPECT_EQ(jobs.Cut("", "0", "1"), "Invalid input file");  // neither chosen
  EXPECT_EQ(jobs.Cut(output, "0", "1"), "Invalid input file");
  LoadFile(NumberedFrames(kCbr128, 10));
  EXPECT_EQ(jobs.Cut("", "0", "1"), "Invalid output file");
  EXPECT_EQ(jobs.Cut(output, "5", "5"), "Invalid parameter for cutting");
  EXPECT_EQ(jobs.Cut(output, "0", "11"), "Invalid parameter for cutting");
  EXPECT_FALSE(Exists(output));
}

TEST_F(CutJobTest, TheInputIsNeverTheOutput) {
  LoadFile(NumberedFrames(kCbr128, 10));
  fs::create_hard_link(input, dir.File("hard.mp3"));
  std::vector<std::string> names{input, dir.File("hard.mp3")};
#ifndef _WIN32  // symbolic links need a privilege on Windows
  fs::create_symlink(input, dir.File("soft.mp3"));
  names.push_back(dir.File("soft.mp3"));
#endif
  // A new link changes the file (its link count, its change time): the load comes after.
  ASSERT_EQ(jobs.Load(input), "Done");
  for (const std::string& same : names) {
    SCOPED_TRACE(same);
    EXPECT_EQ(jobs.Cut(same, "2", "5"), "Can't open file");
    EXPECT_EQ(fixture::ReadBytes(input), content);
  }
}

TEST_F(CutJobTest, AnOutputThatCannotBeCreated) {
  LoadFile(NumberedFrames(kCbr128, 10));
  EXPECT_EQ(jobs.Cut(dir.File("missing/folder/out.mp3"), "2", "5"), "Can't open file");
#ifndef _WIN32
  // A FIFO that nobody reads from is refused at once, not waited for.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(jobs.Cut(dir.File("fifo"), "2", "5"), "Can't open file");
#endif
  ASSERT_TRUE(fs::remove(input));
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Can't open file");
}

// A file at the output's name is replaced whole when the cut is done, never written into: a
// program that holds it open (another cut writing it, a player reading it) keeps what it had.
// Windows replaces no file that another program holds open.
TEST_F(CutJobTest, AnOutputThatAnotherProgramHoldsIsNeverWrittenInto) {
  LoadFile(NumberedFrames(kCbr128, 10));
  const Bytes other = Repeat(7, 1000);
  fixture::WriteBytes(output, other);
  File held;
  ASSERT_TRUE(OpenFileForReading(held, output.c_str()));
#ifdef _WIN32
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Can't write file");
#else
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 2 * 417, 5 * 417));
#endif
  // What the holder reads is what it had, whatever the name now leads to.
  Bytes kept(other.size());
  EXPECT_EQ(PeekFileBytes(held, 0, kept.data(), static_cast<uint32_t>(kept.size())), other.size());
  EXPECT_EQ(kept, other);
  CloseFile(held);
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 2 * 417, 5 * 417));
}

// With the output kept (the command line's --no-clobber), a file at its name is never replaced,
// also one that came after the cut began; a name that stays free is taken.
TEST_F(CutJobTest, AKeptOutputIsNeverReplaced) {
  LoadFile(NumberedFrames(kCbr128, 10));
  jobs.app.cutOptions.keepExisting = true;
  const Bytes other = Repeat(7, 1000);
  fixture::WriteBytes(output, other);
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Can't open file");
  EXPECT_EQ(fixture::ReadBytes(output), other);
  ASSERT_TRUE(fs::remove(output));
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 2 * 417, 5 * 417));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"input.mp3", "output.mp3"}));  // nothing left beside
}

TEST_F(CutJobTest, AnInputThatACutIsWritingIsNotRead) {
  LoadFile(NumberedFrames(kCbr128, 10));
  File held;
  ASSERT_TRUE(OpenFileForWriting(held, input.c_str()));
  EXPECT_EQ(jobs.Cut(output, "2", "5"), "Can't open file");
  EXPECT_FALSE(Exists(output));
  CloseFile(held);
}

// The input is no longer the file that was loaded: cut short, grown, replaced by another file of
// the same size (a tag editor's save), or rewritten in place with its time of last writing put
// back. The cut ends "Can't read file", and an output that was there stays as it was.
TEST_F(CutJobTest, AnInputThatChangedSinceTheLoadIsNotCut) {
  const Bytes frames = NumberedFrames(kCbr128, 10);
  const Bytes before = Repeat(9, 300);
  struct Change { const char* what; void (*make)(const std::string& input, const Bytes& frames); };
  const Change changes[] = {
      {"cut short", [](const std::string& in, const Bytes&) { fs::resize_file(in, 5 * 417 + 100); }},
      {"grown", [](const std::string& in, const Bytes& f) { fixture::WriteBytes(in, f + f); }},
      {"replaced", [](const std::string& in, const Bytes& f) {
         const std::string other = in + ".new";
         fixture::WriteBytes(other, f);
         fs::rename(other, in);
       }},
      {"rewritten, time kept", [](const std::string& in, const Bytes& f) {
         const auto written = fs::last_write_time(in);
         Bytes moved = Repeat(0, 1) + f;
         moved.pop_back();
         fixture::WriteBytes(in, moved);  // every header one byte later, the size the same
         fs::last_write_time(in, written);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    LoadFile(frames);
    fixture::WriteBytes(output, before);
    change.make(input, frames);
    EXPECT_EQ(jobs.Cut(output, "2", "8"), "Can't read file");
    EXPECT_EQ(fixture::ReadBytes(output), before);
  }
}

TEST_F(CutJobTest, AFullDisk) {
  if (!HasLinuxDevices()) GTEST_SKIP() << "no " << kFullDevicePath << " here";
  LoadFile(NumberedFrames(kCbr128, 10));
  EXPECT_EQ(jobs.Cut(kFullDevicePath, "0", "10"), "Can't write file");
}

TEST_F(CutJobTest, TheNullDeviceTakesACut) {
  LoadFile(NumberedFrames(kCbr128, 10));
  EXPECT_EQ(jobs.Cut(kNullDevicePath, "0", "10"), "Done");
}

TEST_F(CutJobTest, AnExistingOutputIsReplaced) {
  LoadFile(NumberedFrames(kCbr128, 10));
  fixture::WriteBytes(output, Repeat(7, 100000));
  ASSERT_EQ(jobs.Cut(output, "0", "1"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 0, 417));
}

TEST_F(CutJobTest, AStopBeforeTheStartCreatesNothing) {
  LoadFile(NumberedFrames(kCbr128, 10));
  // The routine itself, with the stop already requested when it begins.
  std::snprintf(jobs.app.outputPath, kPathSize, "%s", output.c_str());
  recording::SetEditText(IDC_END, "5");
  FillCutJobBlock(jobs.app);
  cutControl = kStopRequested;
  CutJob(&jobs.app.cutBlock);
  EXPECT_STREQ(jobs.app.cutBlock.job.text, "Canceled");
  EXPECT_FALSE(Exists(output));
  EXPECT_TRUE(recording::WaitForMessage(WM_CUTDONE));  // the window never handles it
}

// A stop never costs what stands at the output's name: the whole frames copied so far take the
// name only where it is free. A file that was there, or one that came while the cut ran, stays as
// it was, and nothing is left beside it.
TEST_F(CutJobTest, AStopDuringTheCopyKeepsItsFramesOnlyWhereNoFileStands) {
  LoadFile(NumberedFrames(kCbr128, 100));
  const Bytes other = {1, 2, 3};
  struct Case { const char* what; bool existed, comes; };
  const Case cases[] = {
      {"a free name", false, false},
      {"a file that was there", true, false},
      {"a file that came during the copy", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(output);
    if (c.existed) fixture::WriteBytes(output, other);
    recording::Clear();
    // The third report follows the third frame; the stop is seen after the fourth.
    recording::OnPosition([&](size_t count) {
      if (count != 3) return;
      if (c.comes) fixture::WriteBytes(output, other);
      cutControl |= kStopRequested;
    });
    EXPECT_EQ(jobs.Cut(output, "10", "90"), "Canceled");
    EXPECT_EQ(fixture::ReadBytes(output),
              c.existed || c.comes ? other : Slice(content, 10 * 417, 14 * 417));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

#ifndef _WIN32  // Windows shares the cut's input with no writer
// The input rewritten in place while the copy runs, its size kept and its time of last writing
// put back: the frames' headers are as the scan found them, so only the file's change time tells.
// Nothing is published, and the reason names the change.
TEST_F(CutJobTest, AnInputRewrittenDuringTheCopyIsNotPublished) {
  LoadFile(NumberedFrames(kCbr128, 100));
  // The system's clock for change times moves in ticks of a few milliseconds: the rewrite comes
  // in a later one than the file's writing.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  recording::Clear();
  recording::OnPosition([&](size_t count) {
    if (count != 3) return;
    const auto written = fs::last_write_time(input);
    std::fstream file(input, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(60 * 417 + 100);
    file.write("rewritten", 9);
    file.close();
    fs::last_write_time(input, written);
  });
  EXPECT_EQ(jobs.Cut(output, "10", "90"), "Can't read file");
  EXPECT_FALSE(Exists(output));
  EXPECT_EQ(recording::MessageBoxes().back(), "Can't read file\ninput.mp3: It changed since it was loaded");
}
#endif

// The scan lists a last frame whose header is whole however much of it the file holds. A range
// that reaches it ends "Can't read file" and names it; one before it is cut as any other.
TEST_F(CutJobTest, ALastFrameThatTheFileCutsShort) {
  Bytes frames = NumberedFrames(kCbr128, 10);
  frames.resize(frames.size() - 300);
  LoadFile(frames);
  ASSERT_EQ(jobs.app.streamInfo.frameCount, 10u);
  EXPECT_EQ(jobs.Cut(output, "5", "10"), "Can't read file");
  EXPECT_EQ(recording::MessageBoxes().back(),
            "Can't read file\ninput.mp3: The file ends 117 bytes into frame 9");
  EXPECT_FALSE(Exists(output));
  ASSERT_EQ(jobs.Cut(output, "5", "9"), "Done");
  EXPECT_EQ(fixture::ReadBytes(output), Slice(content, 5 * 417, 9 * 417));
}

TEST_F(CutJobTest, ACutOfAnEncoderMadeFileScansAsItsRange) {
  const std::string sample = std::string(TRIMMOX_SAMPLES_DIR) + "/tagged_v2_v1.mp3";
  ASSERT_EQ(jobs.Load(sample), "Done");
  ASSERT_EQ(jobs.app.streamInfo.frameCount, 232u);
  ASSERT_EQ(jobs.Cut(output, "17", "201"), "Done");
  ASSERT_EQ(jobs.Load(output), "Done");
  EXPECT_EQ(jobs.app.streamInfo.frameCount, 184u);
  EXPECT_EQ(jobs.app.streamInfo.hasId3v1, 0);
  EXPECT_EQ(jobs.app.streamInfo.hasId3v2, 0);
  EXPECT_EQ(jobs.app.streamInfo.badFrameCount, 0u);
}

}  // namespace
