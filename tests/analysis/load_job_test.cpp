#include "analysis/load_job.h"

#include "analysis/frame_level.h"
#include "jobs/result_texts.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "platform/file.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/job_starts.h"

namespace {

using fixture::Bytes;
using fixture::Frames;
using fixture::kCbr128;
using fixture::operator+;
using fixture::Repeat;

// The load job as the window runs it: what it keeps in the record, what it posts, how it stops.
// What the scan finds is tested on the scan routine itself (frame_scanner_test).
class LoadJobTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  const StreamInfo& info = jobs.app.streamInfo;

  std::string Load(const Bytes& bytes, const std::string& name = "input.mp3") {
    const std::string path = dir.File(name);
    fixture::WriteBytes(path, bytes);
    return jobs.Load(path);
  }
};

// The load reads the VBR header of the file's first frame into the record, with its delay and
// padding, as the header reader finds it there; a file without one leaves none.
TEST_F(LoadJobTest, TheVbrHeaderIsKeptInTheRecord) {
  ASSERT_EQ(jobs.Load(std::string(TRIMMOX_SAMPLES_DIR) + "/cbr128_44k_js.mp3"), "Done");
  EXPECT_EQ(jobs.app.vbrHeader.kind, VbrHeader::Info);
  EXPECT_EQ(jobs.app.vbrHeader.frames, 231u);
  EXPECT_EQ(jobs.app.vbrHeader.delay, 576u);
  EXPECT_EQ(jobs.app.vbrHeader.padding, 936u);
  ASSERT_EQ(Load(Frames(kCbr128, 100)), "Done");
  EXPECT_EQ(jobs.app.vbrHeader.kind, VbrHeader::None);
}

// The record's choice, read when the load starts, decides whether the scan keeps levels behind
// the table: a load that did not ask says it has none, also after one that had them.
TEST_F(LoadJobTest, LevelsAreKeptOnlyWhenTheRecordWantsThem) {
  for (const bool wanted : {true, false, true}) {
    SCOPED_TRACE(wanted ? "wanted" : "not wanted");
    jobs.app.levelsWanted = wanted;
    ASSERT_EQ(Load(Frames(kCbr128, 100)), "Done");
    EXPECT_EQ(info.hasLevels, wanted ? 1 : 0);
    if (!wanted) continue;
    const uint8_t* levels = FrameLevels(jobs.app.frameTable, info.frameCount);
    for (uint32_t i = 0; i < info.frameCount; ++i) ASSERT_NE(levels[i], kLevelUnknown) << i;
  }
  jobs.app.levelsWanted = true;
  EXPECT_EQ(Load({0xFF, 0xFB}), "Can't read file");
  EXPECT_EQ(info.hasLevels, 0);
}

TEST_F(LoadJobTest, FailuresKeepTheOldTableAndPath) {
  ASSERT_EQ(Load(Frames(kCbr128, 100), "a.mp3"), "Done");
  const FrameEntry* table = jobs.app.frameTable;
  struct Failure { const char* what; Bytes file; const char* text; };
  const Failure failures[] = {
      {"two bytes", {0xFF, 0xFB}, "Can't read file"},
      {"three bytes", {0xFF, 0xFB, 0x90}, "Can't read File"},
      {"zeros only", Repeat(0, 5000), "Can't read File"},
      {"sync-like bytes and no usable header", Repeat(0, 100) + Bytes{0xFF, 0xE0} + Repeat(0, 100),
       "Can't read File"},
      {"an ID3v2 tag running past the end", fixture::Id3v2Tag(300), "Can't read file"},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(Load(f.file, "b.mp3"), f.text);
    EXPECT_EQ(jobs.app.frameTable, table);
    EXPECT_STREQ(jobs.app.inputPath, dir.File("a.mp3").c_str());
    EXPECT_EQ(info.frameCount, 0u);
    EXPECT_EQ(info.durationSeconds, 0u);
    EXPECT_EQ(info.mpegVersion, 1.0f);
    EXPECT_EQ(info.layerNumber, 3);
  }
  EXPECT_EQ(info.hasId3v2, 1);  // what the stream start found before the failure
  EXPECT_EQ(jobs.Load(dir.File("missing.mp3")), "Can't open file");
  EXPECT_EQ(jobs.Load(dir.path()), "Can't open file");
#ifndef _WIN32
  // A FIFO that nobody writes to is refused at once, not waited for.
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  EXPECT_EQ(jobs.Load(dir.File("fifo")), "Can't open file");
#endif
  EXPECT_EQ(jobs.app.frameTable, table);
}

#ifndef _WIN32
// Files under /proc report a size of 0 and still give their bytes: the scan reads no further than
// the size it was told, so such a file is scanned as the empty file it says it is, and a file
// that grows while it is scanned is scanned as it was.
TEST_F(LoadJobTest, AFileIsScannedNoFurtherThanTheSizeItHadAtTheOpen) {
  const std::string empty = dir.File("empty.mp3");
  fixture::WriteBytes(empty, {});
  const std::string emptyResult = jobs.Load(empty);
  recording::Clear();
  EXPECT_EQ(jobs.Load("/proc/self/maps"), emptyResult);
  EXPECT_EQ(recording::Positions(), (std::vector<int32_t>{0}));
}
#endif

TEST_F(LoadJobTest, AFileThatACutIsWritingIsNotLoaded) {
  const std::string path = dir.File("being_cut.mp3");
  fixture::WriteBytes(path, Frames(kCbr128, 10));
  File held;
  ASSERT_TRUE(OpenFileForWriting(held, path.c_str()));
  EXPECT_EQ(jobs.Load(path), "Can't open file");
  CloseFile(held);
  EXPECT_EQ(jobs.Load(path), "Done");
}

TEST_F(LoadJobTest, FilesOf4GiBOrMoreAreRefused) {
  const std::string path = dir.File("huge.mp3");
  fixture::WriteBytes(path, Frames(kCbr128, 10));
  std::filesystem::resize_file(path, 4ull << 30);
  EXPECT_EQ(jobs.Load(path), "File too large");
  EXPECT_EQ(jobs.app.frameTable, nullptr);
}

TEST_F(LoadJobTest, AStopBeforeTheStartChangesNothing) {
  ASSERT_EQ(Load(Frames(kCbr128, 100), "a.mp3"), "Done");
  // The routine itself, with the stop already requested when it begins.
  ASSERT_TRUE(FillLoadJobBlock(jobs.app, dir.File("other.mp3").c_str()));
  loadControl = kStopRequested;
  LoadJob(&jobs.app.loadBlock);
  EXPECT_STREQ(jobs.app.loadBlock.job.text, "Canceled");
  EXPECT_TRUE(recording::WaitForMessage(WM_LOADDONE));  // the window never handles it
  EXPECT_EQ(loadControl & kWorkerStopped, kWorkerStopped);
  EXPECT_EQ(info.frameCount, 100u);
  EXPECT_EQ(info.durationSeconds, 2u);
}

TEST_F(LoadJobTest, AStopDuringTheWalkEndsCanceledWithNoCounts) {
  ASSERT_EQ(Load(Frames(kCbr128, 100), "a.mp3"), "Done");
  const FrameEntry* table = jobs.app.frameTable;
  // A quarter of the way in; the poll right after that report sees the request.
  recording::Clear();
  recording::OnPosition([](size_t count) {
    if (count == 50) loadControl |= kStopRequested;
  });
  EXPECT_EQ(Load(Frames(kCbr128, 2000), "b.mp3"), "Canceled");
  EXPECT_EQ(recording::Positions().size(), 50u);
  EXPECT_EQ(info.frameCount, 0u);
  EXPECT_EQ(jobs.app.frameTable, table);
  EXPECT_STREQ(jobs.app.inputPath, dir.File("a.mp3").c_str());
}

TEST_F(LoadJobTest, ProgressStartsAtZeroAndEndsAtTheFileSize) {
  ASSERT_EQ(Load(Frames(kCbr128, 100)), "Done");
  // What the worker posted: the range first, its completion last.
  std::vector<WindowCall> posted;
  for (const WindowCall& call : recording::Calls()) {
    if (call.kind == WindowCall::Range || call.kind == WindowCall::Message) posted.push_back(call);
  }
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].kind, WindowCall::Range);
  EXPECT_EQ(posted[0].high, 50000);
  EXPECT_EQ(posted[1].message, WM_LOADDONE);
  const std::vector<int32_t> positions = recording::Positions();
  EXPECT_EQ(positions.front(), 0);
  // The four bytes searched for the first header move the bar by less than a step; each frame
  // walked moves it by more. The last report follows the 99th frame.
  EXPECT_EQ(positions.size(), 1u + 99);
  EXPECT_EQ(positions.back(), static_cast<int32_t>(static_cast<float>((99.0 * 417 + 4) * 50000 / (100 * 417))));
  // The job's last percentage, then the window empties the text when it handles the end.
  const std::vector<std::string> texts = recording::PercentTexts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "99 %");
  EXPECT_EQ(texts.back(), "");
}

}  // namespace
