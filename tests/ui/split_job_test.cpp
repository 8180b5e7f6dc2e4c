// The split job started as a front end starts it (StartSplitJob) on the test window: its pieces,
// what it posts, a stop in the middle, and the header frame's CRCs that the job writes over the
// header once the frames are copied.

#include "cutting/split_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/vbr_header.h"
#include "cutting/crc16.h"
#include "platform/file.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/job_starts.h"

namespace {

namespace fs = std::filesystem;

using fixture::Bytes;
using fixture::operator+;

constexpr uint32_t kCbr128 = 0xFFFB9064;  // MPEG-1 Layer III, 417 bytes a frame
constexpr uint32_t kFrameLength = 417;

// Frames whose bodies differ, so that a copy of the wrong bytes shows.
Bytes NumberedFrames(uint32_t count) {
  Bytes frames;
  for (uint32_t i = 0; i < count; ++i) frames = frames + fixture::Frame(kCbr128, static_cast<uint8_t>(i % 200 + 1));
  return frames;
}

Bytes Slice(const Bytes& bytes, size_t from, size_t to) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

class SplitJobTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  std::string input = dir.File("input.mp3");
  Bytes id3v2 = fixture::Id3v2Tag(100), id3v1 = fixture::Id3v1Tag();
  Bytes frames = NumberedFrames(100);

  void SetUp() override {
    fixture::WriteBytes(input, id3v2 + frames + id3v1);
    ASSERT_EQ(jobs.Load(input), "Done");
  }

  // Pieces of the frame ranges, named piece-N.mp3 in the folder.
  SplitRequest Request(PieceForm form, PieceTags tags,
                       const std::vector<std::pair<uint32_t, uint32_t>>& ranges) {
    SplitRequest request{};
    File file{};
    EXPECT_TRUE(OpenFileForReading(file, input.c_str()));
    EXPECT_TRUE(ReadPieceSource(file, jobs.app.streamInfo, jobs.app.vbrHeader, request.source));
    request.form = form;
    request.tags = tags;
    for (size_t i = 0; i < ranges.size(); ++i) {
      request.pieces.push_back({ranges[i].first, ranges[i].second, 0, 0, Priming{},
                                dir.File("piece-" + std::to_string(i + 1) + ".mp3"),
                                PieceTag{}, 0});
    }
    size_t failed = 0;
    std::string error;
    EXPECT_TRUE(PlanPieceLeads(file, jobs.app.frameTable, jobs.app.streamInfo.frameCount, request,
                               failed, error)) << error;
    CloseFile(file);
    return request;
  }

  // Starts the job and handles what it posts until its end; the count of pieces told as begun.
  std::string Run(SplitRequest request, size_t& begun) {
    begun = 0;
    if (!StartSplitJob(jobs.app, std::move(request))) return "<not started>";
    while (jobs.app.splitRunning) {
      const uint32_t message = recording::Pump();
      if (message == 0) return "<did not end>";
      if (message == WM_PIECESTART) ++begun;
    }
    return jobs.app.splitBlock.job.text;
  }
};

// Raw pieces, the source's tags around each: every piece is its frames exactly, they follow each
// other, each one was told as it began, and one bar went once from its start to its end.
TEST_F(SplitJobTest, PiecesAreTheirFramesWithTheSourcesTagsAroundThem) {
  SplitRequest request = Request(PieceForm::Raw, PieceTags::Copy, {{0, 30}, {30, 31}, {31, 100}});
  recording::Clear();
  size_t begun = 0;
  ASSERT_EQ(Run(std::move(request), begun), "Done");
  EXPECT_EQ(begun, 3u);
  const std::pair<uint32_t, uint32_t> ranges[] = {{0, 30}, {30, 31}, {31, 100}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fixture::ReadBytes(dir.File("piece-" + std::to_string(i + 1) + ".mp3")),
              id3v2 + Slice(frames, ranges[i].first * kFrameLength, ranges[i].second * kFrameLength) +
                  id3v1);
  }
  const std::vector<int32_t> positions = recording::Positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  EXPECT_EQ(positions.back(), kProgressRange);
  EXPECT_EQ(jobs.app.splitBlock.piece, 3u);
}

// The header frame states the CRC of the piece's audio bytes, learnt while they were copied, and
// the CRC of its own first 190 bytes over that: both are what a reader finds in the piece.
TEST_F(SplitJobTest, AHeaderFrameStatesTheCrcsOfWhatThePieceHolds) {
  for (const PieceTags tags : {PieceTags::None, PieceTags::Copy}) {
    SCOPED_TRACE(static_cast<int>(tags));
    size_t begun = 0;
    ASSERT_EQ(Run(Request(PieceForm::Fresh, tags, {{10, 60}}), begun), "Done");
    const std::string piece = dir.File("piece-1.mp3");
    const Bytes written = fixture::ReadBytes(piece);
    const size_t before = tags == PieceTags::Copy ? id3v2.size() : 0;
    const size_t after = tags == PieceTags::Copy ? id3v1.size() : 0;
    const uint32_t header = jobs.app.splitBlock.request.pieces[0].headerLength;
    ASSERT_GT(header, 0u);
    ASSERT_EQ(written.size(), before + header + 50 * kFrameLength + after);
    EXPECT_EQ(Slice(written, before + header, written.size() - after),
              Slice(frames, 10 * kFrameLength, 60 * kFrameLength));

    ASSERT_EQ(jobs.Load(piece), "Done");
    File file{};
    ASSERT_TRUE(OpenFileForReading(file, piece.c_str()));
    VbrHeader vbr{};
    ASSERT_TRUE(FindVbrHeader(file, jobs.app.frameTable, jobs.app.streamInfo.frameCount, vbr));
    CloseFile(file);
    ASSERT_NE(vbr.lameOffset, 0u);
    const uint8_t* lame = vbr.lameExtension;
    const Bytes audio = Slice(frames, 10 * kFrameLength, 60 * kFrameLength);
    EXPECT_EQ(lame[32] << 8 | lame[33], UpdateCrc16(0, audio.data(), audio.size()));
    EXPECT_EQ(lame[34] << 8 | lame[35], UpdateCrc16(0, written.data() + before, 190));
    ASSERT_EQ(jobs.Load(input), "Done");
  }
}

// A stop in the middle of the second piece: the first stays published, the second leaves nothing,
// not even where a file stood at its name, and the third is never begun.
TEST_F(SplitJobTest, AStopKeepsThePiecesDoneAndLeavesTheStoppedOneNothing) {
  const Bytes earlier = {1, 2, 3};
  fixture::WriteBytes(dir.File("piece-2.mp3"), earlier);
  SplitRequest request = Request(PieceForm::Fresh, PieceTags::None, {{0, 40}, {40, 80}, {80, 100}});
  // Each of the 100 frames moves the bar by a whole percent, and the first 40 are the first
  // piece's: a stop after the 55th post comes in the second.
  recording::Clear();
  recording::OnPosition([](size_t count) {
    if (count == 55) splitControl |= kStopRequested;
  });
  size_t begun = 0;
  EXPECT_EQ(Run(std::move(request), begun), "Canceled");
  EXPECT_EQ(begun, 2u);
  EXPECT_EQ(jobs.app.splitBlock.piece, 1u);
  EXPECT_TRUE(fs::exists(dir.File("piece-1.mp3")));
  EXPECT_EQ(fixture::ReadBytes(dir.File("piece-2.mp3")), earlier);
  EXPECT_FALSE(fs::exists(dir.File("piece-3.mp3")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// With existing files kept, a piece whose name is taken ends the split there, the file as it was.
TEST_F(SplitJobTest, AKeptNameEndsTheSplitAtThatPiece) {
  const Bytes earlier = {1, 2, 3};
  fixture::WriteBytes(dir.File("piece-2.mp3"), earlier);
  SplitRequest request = Request(PieceForm::Raw, PieceTags::None, {{0, 50}, {50, 100}});
  request.keepExisting = true;
  size_t begun = 0;
  EXPECT_EQ(Run(std::move(request), begun), "Can't open file");
  EXPECT_EQ(jobs.app.splitBlock.piece, 1u);
  EXPECT_EQ(fixture::ReadBytes(dir.File("piece-1.mp3")), Slice(frames, 0, 50 * kFrameLength));
  EXPECT_EQ(fixture::ReadBytes(dir.File("piece-2.mp3")), earlier);
}

}  // namespace
