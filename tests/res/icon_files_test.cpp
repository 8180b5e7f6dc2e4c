// The committed renderings of the icon are what the resource script and the icon theme expect.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "can't read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Little(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | b.at(at + i);
  return value;
}

uint32_t Big32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
         b.at(at + 3);
}

// Two images, 32 and 16 pixels, 16 colours each: a header, a palette of 16 entries, the 4-bit
// colour rows and the 1-bit mask rows, each row filled up to four bytes.
TEST(IconFiles, TheWindowsIconHoldsTwoSixteenColourImages) {
  const std::vector<uint8_t> ico = ReadBytes(TRIMMOX_SOURCE_DIR "/res/trimmox.ico");
  ASSERT_GE(ico.size(), 6u + 2 * 16);
  EXPECT_EQ(Little(ico, 0, 2), 0u);
  EXPECT_EQ(Little(ico, 2, 2), 1u);  // an icon, not a cursor
  ASSERT_EQ(Little(ico, 4, 2), 2u);
  const uint32_t sizes[] = {32, 16};
  for (int i = 0; i < 2; ++i) {
    const size_t entry = 6 + 16 * i;
    const uint32_t size = sizes[i];
    SCOPED_TRACE(size);
    EXPECT_EQ(ico[entry], size);
    EXPECT_EQ(ico[entry + 1], size);
    EXPECT_EQ(ico[entry + 2], 16);          // colours
    EXPECT_EQ(Little(ico, entry + 4, 2), 1u);  // planes
    EXPECT_EQ(Little(ico, entry + 6, 2), 4u);  // bits per pixel
    const uint32_t bytes = Little(ico, entry + 8, 4);
    const uint32_t offset = Little(ico, entry + 12, 4);
    ASSERT_LE(uint64_t{offset} + bytes, ico.size());

    const uint32_t colourRow = (size / 2 + 3) / 4 * 4;
    const uint32_t maskRow = (size / 8 + 3) / 4 * 4;
    EXPECT_EQ(bytes, 40 + 16 * 4 + size * (colourRow + maskRow));
    EXPECT_EQ(Little(ico, offset, 4), 40u);
    EXPECT_EQ(Little(ico, offset + 4, 4), size);
    EXPECT_EQ(Little(ico, offset + 8, 4), 2 * size);  // colour and mask
    EXPECT_EQ(Little(ico, offset + 14, 2), 4u);
    EXPECT_EQ(Little(ico, offset + 16, 4), 0u);  // not compressed
  }
}

TEST(IconFiles, ThePngsHaveTheSizesOfTheirNames) {
  for (uint32_t size : {16u, 32u, 48u, 256u}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> png =
        ReadBytes(TRIMMOX_SOURCE_DIR "/res/icons/trimmox-" + std::to_string(size) + ".png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(Big32(png, 16), size);
    EXPECT_EQ(Big32(png, 20), size);
  }
}

}  // namespace
