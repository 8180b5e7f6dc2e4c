// Paths as a hostile folder may hold them: blanks, quotes, a newline, bytes that are no UTF-8,
// format directives, shell and glob characters; and the longest path the record holds, and one
// byte more.

#include <gtest/gtest.h>

#include "res/resource_ids.h"
#include "tests/support/frame_writer.h"
#include "tests/support/job_harness.h"
#include "tests/support/temp_dir.h"

namespace {

using fixture::Bytes;
using fixture::operator+;
using fixture::kCbr128;

const char* const kHostileNames[] = {
    "with  blanks .mp3", "quotes \"double\" and 'single'.mp3", "new\nline.mp3", "\xff\xfe\x80 no utf-8.mp3",
    "%s%n%x%%.mp3",      "$(echo x) `y` ;|&<>.mp3",             "*?[a-z]\\.mp3", "\t\r\x1b[2J.mp3",
};

class HostilePathTest : public testing::Test {
 protected:
  TempDir dir;
  JobHarness jobs;
  const Bytes content = fixture::Id3v2Tag(50) + fixture::Frames(kCbr128, 20, 0x44);
  const Bytes range = Bytes(content.begin() + 60 + 5 * 417, content.begin() + 60 + 15 * 417);
};

TEST_F(HostilePathTest, LoadAndCutThroughAnyName) {
  for (const char* name : kHostileNames) {
    SCOPED_TRACE(name);
    const std::string input = dir.File(std::string("in ") + name);
    const std::string output = dir.File(std::string("out ") + name);
    fixture::WriteBytes(input, content);
    ASSERT_EQ(jobs.Load(input), "Done");
    EXPECT_EQ(std::string(jobs.app.inputPath), input);
    EXPECT_EQ(recording::ControlText(IDC_INPUT_PATH), input);
    EXPECT_EQ(jobs.Cut(output, "5", "15"), "Done");
    EXPECT_EQ(fixture::ReadBytes(output), range);
  }
}

TEST_F(HostilePathTest, PathsOf255BytesWorkAndOf256AreRefusedWithAText) {
  const std::string prefix = dir.File("");
  const std::string longest = prefix + std::string(255 - prefix.size(), 'l');
  const std::string tooLong = prefix + std::string(256 - prefix.size(), 't');
  fixture::WriteBytes(longest, content);
  fixture::WriteBytes(tooLong, content);
  ASSERT_EQ(longest.size(), 255u);

  ASSERT_EQ(jobs.Load(longest), "Done");
  const std::string longestOutput = prefix + std::string(255 - prefix.size(), 'o');
  EXPECT_EQ(jobs.Cut(longestOutput, "5", "15"), "Done");
  EXPECT_EQ(fixture::ReadBytes(longestOutput), range);

  const std::string text = "The path is too long: a path may have at most 255 bytes.";
  EXPECT_EQ(jobs.Load(tooLong), text);
  EXPECT_FALSE(jobs.app.loadRunning);
  EXPECT_EQ(jobs.Table().size(), 20u);  // no load ran: the last table stays
  ASSERT_EQ(jobs.Load(longest), "Done");
  const std::string tooLongOutput = prefix + std::string(256 - prefix.size(), 'p');
  // The output chooser refuses it with the text; "Go !" then finds no output chosen.
  EXPECT_EQ(jobs.Cut(tooLongOutput, "5", "15"), "Invalid output file");
  const std::vector<std::string> boxes = recording::MessageBoxes();
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[boxes.size() - 2], text);
  EXPECT_STREQ(jobs.app.outputPath, "");
}

}  // namespace
