// split --tags copy puts around each piece the bytes that the scan passed over as tags: the ID3v2
// tag in front (its footer too), and the tags at the end (ID3v1, APEv2 before or after it) in
// the order they stand; the source's info tells the frames and the tags as the scan found them.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/frame_writer.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

constexpr uint32_t kCbr128 = 0xFFFB9064;  // 417 bytes a frame

std::string Read(const std::string& path) {
  const Bytes bytes = fixture::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// The program run in folder with args; its exit status and standard output.
int RunCli(const TempDir& folder, const TempDir& runtime, const std::string& args, std::string& out) {
  const std::string command = "cd '" + folder.path() + "' && XDG_RUNTIME_DIR='" + runtime.path() +
                              "' '" + TRIMMOX_CLI + "' " + args + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  out = Read(folder.File("out.txt"));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Bytes Id3v24WithFooter() {
  const Bytes body = fixture::Repeat('b', 30);
  return Bytes{'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 30} + body + Bytes{'3', 'D', 'I', 4, 0, 0x10, 0, 0, 0, 30};
}

TEST(TagsCopy, EachPieceGetsTheTagsTheScanPassedOver) {
  // An APEv2 tag's items that hold frames of the stream's kind, as a picture's bytes may.
  const Bytes framesInItems = Bytes{3, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 't', 0} + fixture::Frames(kCbr128, 3);
  const Bytes apeWithHeader = fixture::ApeTag(framesInItems, true);
  const Bytes apeText = fixture::ApeTag(Bytes{5, 0, 0, 0, 0, 0, 0, 0, 'T', 'i', 't', 'l', 'e', 0,
                                              'H', 'e', 'l', 'l', 'o'},
                                        false);
  const Bytes id3v1 = fixture::Id3v1Tag();
  const struct {
    const char* what;
    Bytes front, back;
    bool hasId3v1, hasApe;  // as the source's info tells them
  } rows[] = {
      {"ID3v2.3 and ID3v1", fixture::Id3v2Tag(100), id3v1, true, false},
      {"ID3v2.4 with its footer, APEv2 with frames in it, ID3v1", Id3v24WithFooter(),
       apeWithHeader + id3v1, true, true},
      {"APEv2 then ID3v1", {}, apeText + id3v1, true, true},
      {"ID3v1 then APEv2", {}, id3v1 + apeWithHeader, true, true},
      {"APEv2 alone", {}, apeText, false, true},
      {"none", {}, {}, false, false},
  };
  const Bytes frames = fixture::Frames(kCbr128, 200, 0x11);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir folder, runtime;
    fixture::WriteBytes(folder.File("song.mp3"), row.front + frames + row.back);
    std::string out;
    ASSERT_EQ(RunCli(folder, runtime, "info --json song.mp3", out), 0);
    const nlohmann::json info = nlohmann::json::parse(out);
    EXPECT_EQ(info["frameCount"], 200);
    EXPECT_EQ(info["badFrameCount"], 0);
    EXPECT_EQ(info["hasId3v1"], row.hasId3v1);
    EXPECT_EQ(info["hasApe"], row.hasApe);
    ASSERT_EQ(RunCli(folder, runtime, "info song.mp3", out), 0);
    EXPECT_NE(out.find(std::string("\nID3 Tag: ") + (row.hasId3v1 ? "Yes" : "No") + "\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find(std::string("\nAPEv2: ") + (row.hasApe ? "Yes" : "No") + "\n"),
              std::string::npos) << out;

    ASSERT_EQ(RunCli(folder, runtime, "split song.mp3 --at 100 --raw --tags copy", out), 0);
    for (int n = 0; n < 2; ++n) {
      SCOPED_TRACE(n);
      const Bytes half(frames.begin() + n * 100 * 417, frames.begin() + (n + 1) * 100 * 417);
      EXPECT_EQ(fixture::ReadBytes(folder.File("song-0" + std::to_string(n + 1) + ".mp3")),
                row.front + half + row.back);
    }
  }
}

}  // namespace
