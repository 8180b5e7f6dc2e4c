/*
 * Checks where a VBR header is looked for in a stream's first frame and which of its fields count
 * as present. Generated frames carry a Xing, Info or VBRI tag, and FindVbrHeader gets an open file
 * with a frame table, whose first entry supplies the raw header and the offset. The raw header
 * decides the tag's place, so a tag put elsewhere must give None. ParseVbrHeader is tried on the
 * same bytes in memory, cut at several lengths. The last test scans encoder-made samples first and
 * compares the header's numbers with the scanned table.
 */
#include "analysis/vbr_header.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/file_fixture.h"
#include "tests/support/scanned_file.h"

namespace {

using fixture::Bytes;
using fixture::Frames;
using fixture::operator+;
using fixture::XingFrame;

// Layer III headers, by the side information that follows them.
constexpr uint32_t kMpeg1Stereo = 0xFFFB9064;       // 417 bytes, joint stereo: tag at 4 + 32
// The lowest bit of the second byte is clear here (0xFA, not 0xFB), which announces the check
// word.
constexpr uint32_t kMpeg1StereoCrc = 0xFFFA9064;    // the same with a check word
constexpr uint32_t kMpeg1Mono = 0xFFFB90C4;         // tag at 4 + 17
// The third byte is 0x90 as in the MPEG-1 headers, but the version bits turn its 128 kbit/s at
// 44100 Hz into 80 kbit/s at 22050 Hz.
constexpr uint32_t kMpeg2Stereo = 0xFFF39064;       // 22050 Hz, 80 kbit/s: tag at 4 + 17
constexpr uint32_t kMpeg2Mono = 0xFFF390C4;         // tag at 4 + 9
constexpr uint32_t kMpeg25Stereo = 0xFFE39064;      // 11025 Hz, 80 kbit/s: tag at 4 + 17
// 72 * 8000 / 24000 = 24 bytes. With the tag at 13, only 11 bytes are left for the tag and all
// that follows it.
constexpr uint32_t kMpeg2MonoShortest = 0xFFF314C4;  // 24000 Hz, 8 kbit/s: a 24-byte frame
constexpr uint32_t kLayer2 = 0xFFFD9064;

// Bit 0 announces the frames field, bit 1 the bytes field, bit 2 the seek table and bit 3 the
// quality.
constexpr uint32_t kAllFlags = 0xF;

struct Case {
  const char* what;
  Bytes firstFrame;
  VbrHeader::Kind kind;
  bool hasFrames, hasBytes;
  // Compared in every case, so a field that is absent must read as 0 and a row without it has to
  // say 0.
  uint32_t frames, bytes;
};

Bytes TruncatedInfoFrame() {
  // The tag and the flags fit the 24-byte frame, the frames field would run into the next one.
  Bytes frame = fixture::Frame(kMpeg2MonoShortest);
  // The 4 + 4 + 3 bytes fill 13 to 23, the frame's last. The frames field would need byte 24 too,
  // which is the 0xFF of the next frame's header: a reader that ran on would report 255 frames.
  fixture::Put(frame, 13, Bytes{'I', 'n', 'f', 'o'} + fixture::BigEndian32(0x1) + Bytes{0, 0, 0});
  return frame;
}

std::vector<Case> Cases() {
  return {
      {"LAME-style Info, MPEG-1 stereo", XingFrame(kMpeg1Stereo, 36, "Info", kAllFlags, 231, 96965),
       VbrHeader::Info, true, true, 231, 96965},
      {"Xing, MPEG-1 mono", XingFrame(kMpeg1Mono, 21, "Xing", kAllFlags, 500, 123456),
       VbrHeader::Xing, true, true, 500, 123456},
      {"Xing, MPEG-2 stereo", XingFrame(kMpeg2Stereo, 21, "Xing", 0x3, 7, 8), VbrHeader::Xing, true,
       true, 7, 8},
      {"Xing, MPEG-2 mono", XingFrame(kMpeg2Mono, 13, "Xing", 0x3, 0x01020304, 0xA0B0C0D0),
       VbrHeader::Xing, true, true, 0x01020304, 0xA0B0C0D0},
      {"Info, MPEG-2.5 stereo", XingFrame(kMpeg25Stereo, 21, "Info", kAllFlags, 86, 18792),
       VbrHeader::Info, true, true, 86, 18792},
      {"frames field only", XingFrame(kMpeg1Stereo, 36, "Xing", 0x1, 99, 0), VbrHeader::Xing, true,
       false, 99, 0},
      {"bytes field only, where the frames field would be",
       XingFrame(kMpeg1Stereo, 36, "Xing", 0x2, 0, 5000), VbrHeader::Xing, false, true, 0, 5000},
      {"no fields", XingFrame(kMpeg1Stereo, 36, "Info", 0x0, 0, 0), VbrHeader::Info, false, false,
       0, 0},
      {"check word: the tag still right behind the side information",
       XingFrame(kMpeg1StereoCrc, 36, "Info", kAllFlags, 10, 20), VbrHeader::Info, true, true, 10,
       20},
      // Players would not see these, so neither do we.
      {"check word: tag behind the check word", XingFrame(kMpeg1StereoCrc, 38, "Info", 0x3, 10, 20),
       VbrHeader::None, false, false, 0, 0},
      {"mono frame with the tag where stereo has it", XingFrame(kMpeg1Mono, 36, "Xing", 0x3, 1, 2),
       VbrHeader::None, false, false, 0, 0},
      {"MPEG-2 stereo with the tag where MPEG-1 has it", XingFrame(kMpeg2Stereo, 36, "Xing", 0x3, 1, 2),
       VbrHeader::None, false, false, 0, 0},
      {"Layer II", XingFrame(kLayer2, 36, "Xing", 0x3, 1, 2), VbrHeader::None, false, false, 0, 0},
      {"VBRI", fixture::VbriFrame(kMpeg1Stereo, 4321, 98765), VbrHeader::Vbri, true, true, 4321,
       98765},
      {"VBRI, MPEG-2 mono", fixture::VbriFrame(kMpeg2Mono, 12, 34), VbrHeader::Vbri, true, true, 12,
       34},
      {"plain audio frame", fixture::Frame(kMpeg1Stereo, 0x55), VbrHeader::None, false, false, 0, 0},
      {"frames field past the frame's end", TruncatedInfoFrame(), VbrHeader::Info, false, false, 0,
       0},
  };
}

// Junk in front, so that the entry's offset counts; audio frames behind it, so that the reads
// would have bytes to run on into.
TEST(VbrHeader, GeneratedFirstFrames) {
  const Bytes junk = {1, 2, 3, 4, 5, 6, 7};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    FixtureFile input(junk + c.firstFrame + Frames(kMpeg1Stereo, 3, 0xFF));
    FrameEntry table[1] = {};
    // The entry is made by hand, without a scan, so its raw header must be the frame's own: the
    // tag's place depends on the version, the layer and the channel mode in it.
    std::memcpy(table[0].rawHeader, c.firstFrame.data(), 4);
    table[0].offset = static_cast<uint32_t>(junk.size());
    VbrHeader found{};
    // True is expected for the None rows as well: the kind tells whether a tag was found, not the
    // return value.
    ASSERT_TRUE(FindVbrHeader(input.file, table, 1, found));
    EXPECT_EQ(found.kind, c.kind);
    EXPECT_EQ(found.hasFrames, c.hasFrames);
    EXPECT_EQ(found.hasBytes, c.hasBytes);
    EXPECT_EQ(found.frames, c.frames);
    EXPECT_EQ(found.bytes, c.bytes);
    EXPECT_EQ(FilePosition(input.file), 0u);  // a look, not a move
  }
}

TEST(VbrHeader, OnlyTheTablesFirstFrameIsLookedAt) {
  const Bytes info = XingFrame(kMpeg1Stereo, 36, "Info", kAllFlags, 2, 834);
  FixtureFile input(fixture::Frame(kMpeg1Stereo) + info);
  // Both entries have the same header and differ only in the offset, 417 being the length of the
  // plain frame in front. So the second call can find the tag only by its entry's offset.
  FrameEntry table[2] = {{{0xFF, 0xFB, 0x90, 0x64}, 0}, {{0xFF, 0xFB, 0x90, 0x64}, 417}};
  VbrHeader found{};
  ASSERT_TRUE(FindVbrHeader(input.file, table, 2, found));
  EXPECT_EQ(found.kind, VbrHeader::None);
  ASSERT_TRUE(FindVbrHeader(input.file, table + 1, 1, found));
  EXPECT_EQ(found.kind, VbrHeader::Info);
  // An empty table is no failure. As found still holds Info from the call before, None also shows
  // that the old result is replaced.
  ASSERT_TRUE(FindVbrHeader(input.file, nullptr, 0, found));
  EXPECT_EQ(found.kind, VbrHeader::None);
}

TEST(VbrHeader, AFileEndingInsideTheFirstFrameIsReadAsFarAsItGoes) {
  const Bytes info = XingFrame(kMpeg1Stereo, 36, "Info", kAllFlags, 231, 96965);
  struct Cut {
    size_t length;
    VbrHeader::Kind kind;
    bool hasFrames, hasBytes;
  };
  // The tag takes bytes 36 to 39, the flags 40 to 43, the frames field 44 to 47 and the bytes
  // field 48 to 51. A field counts only when whole: at 36 + 15 the last byte of the bytes field is
  // missing, so only the frames field is there.
  for (const Cut& cut : {Cut{36 + 3, VbrHeader::None, false, false},
                         Cut{36 + 8, VbrHeader::Info, false, false},
                         Cut{36 + 12, VbrHeader::Info, true, false},
                         Cut{36 + 15, VbrHeader::Info, true, false},
                         Cut{36 + 16, VbrHeader::Info, true, true}}) {
    SCOPED_TRACE(cut.length);
    FixtureFile input(Bytes(info.begin(), info.begin() + static_cast<std::ptrdiff_t>(cut.length)));
    const FrameEntry table[1] = {{{0xFF, 0xFB, 0x90, 0x64}, 0}};
    VbrHeader found{};
    ASSERT_TRUE(FindVbrHeader(input.file, table, 1, found));
    EXPECT_EQ(found.kind, cut.kind);
    EXPECT_EQ(found.hasFrames, cut.hasFrames);
    EXPECT_EQ(found.hasBytes, cut.hasBytes);
    // The same bytes handed over directly.
    const VbrHeader parsed = ParseVbrHeader(info.data(), static_cast<uint32_t>(cut.length));
    // Here info still holds the whole frame behind the cut, so only the length passed in can keep
    // the later fields out.
    EXPECT_EQ(parsed.kind, cut.kind);
    EXPECT_EQ(parsed.hasBytes, cut.hasBytes);
  }
}

TEST(VbrHeader, EncoderMadeSamples) {
  struct Sample {
    const char* name;
    VbrHeader::Kind kind;
    uint32_t frames, bytes;
    // Tag, flags, frames and bytes take 4 bytes each, the seek table 100 and the quality 4,
    // together 120. So MPEG-1 stereo gives 36 + 120 = 156 and a tag at 21 gives 141.
    uint32_t lameOffset;  // behind the side information and every Xing field
    // In samples: 231 frames of 1152 are 266112, and less 576 and 936 that leaves 264600, which is
    // 6 s at 44100 Hz.
    uint32_t delay, padding;  // as the encoder wrote them
  };
  for (const Sample& s : {Sample{"cbr128_44k_js.mp3", VbrHeader::Info, 231, 96965, 156, 576, 936},
                          Sample{"tagged_v2_v1.mp3", VbrHeader::Info, 231, 96965, 156, 576, 936},
                          Sample{"vbr_v4_44k.mp3", VbrHeader::Xing, 231, 43193, 156, 576, 936},
                          Sample{"mpeg25_8k_24k.mp3", VbrHeader::Info, 86, 18792, 141, 576, 960},
                          // LAME leaves it out where the frame is too small for it.
                          Sample{"mpeg2_22k_32k_mono.mp3", VbrHeader::None, 0, 0, 0, 0, 0},
                          Sample{"layer2_48k_192k.mp2", VbrHeader::None, 0, 0, 0, 0, 0},
                          // The wrapping program dropped the Info frame.
                          Sample{"wave_wrapped.wav", VbrHeader::None, 0, 0, 0, 0, 0}}) {
    SCOPED_TRACE(s.name);
    fixture::OpenedScan sample(std::string(TRIMMOX_SAMPLES_DIR) + "/" + s.name);
    ASSERT_TRUE(sample.ready) << sample.scanned.result;
    const std::vector<FrameEntry>& table = sample.scanned.table;
    VbrHeader found{};
    EXPECT_TRUE(FindVbrHeader(sample.file, table.data(), static_cast<uint32_t>(table.size()), found));
    EXPECT_EQ(found.kind, s.kind);
    EXPECT_EQ(found.frames, s.frames);
    EXPECT_EQ(found.bytes, s.bytes);
    EXPECT_EQ(found.lameOffset, s.lameOffset);
    EXPECT_EQ(found.delay, s.delay);
    EXPECT_EQ(found.padding, s.padding);
    if (s.lameOffset != 0) {
      // Exactly nine characters are taken, since the text in the extension has no terminator to
      // rely on.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(found.lameExtension), 9), "LAME3.100");
      EXPECT_TRUE(found.hasQuality);
    }
    // The header counts the frames behind it; the table counts it too.
    if (s.kind != VbrHeader::None) {
      // For 231 counted frames the table has 232 entries, the header's own frame being the first
      // of them.
      EXPECT_EQ(found.frames + 1, table.size());
    }
  }
}

}  // namespace
