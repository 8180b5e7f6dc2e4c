#pragma once
// The result of analysing one input file: the summary, and the table of the frames the scan
// accepted. Both live in the program's one state record.

#include <cstdint>

struct StreamInfo {
  float mpegVersion;         // 1.0 (MPEG-1), 2.0 (MPEG-2) or 2.5 (MPEG-2.5)
  int32_t layerNumber;       // 1, 2 or 3
  uint32_t durationSeconds;  // playing time in whole seconds, truncated
  uint32_t frameCount;       // accepted frames
  uint32_t averageBitrate;   // kbit/s over the accepted frames, truncated
  int32_t sampleRate;        // Hz
  uint32_t badFrameCount;    // times the walk lost the frame sequence and found it again
  int32_t channelMode;       // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
  uint8_t hasId3v1;          // flag bytes: 1 yes, 0 no
  uint8_t hasId3v2;
  uint8_t isWaveEmbedded;
  uint8_t isVbr;             // not every frame has the bit rate of the first
  uint8_t hasApe;            // an APEv2 tag at the end, before or behind the ID3v1 tag
  uint8_t hasLevels;         // the load was asked for levels: the table has them (FrameLevels)
  // Where the tags lie (analysis/stream_start.h): the bytes in front of the stream that its ID3v2
  // tag takes, and the tags at the end, from streamEnd to the file's end.
  uint32_t id3v2Length;      // the header, the body and the footer; 0 without a tag
  uint32_t streamEnd;
  uint32_t endTagsLength;    // ID3v1 and APEv2; 0 without them
};

// One accepted frame: its four header bytes in file order and the file position of the first. The
// frame table is one contiguous array of them in file order, frameCount entries long, allocated
// with malloc and released with free; it stores no count of its own. When the scan was asked for
// levels (hasLevels), its table is followed, in the same block, by a level byte for each frame
// (analysis/frame_level.h), read with FrameLevels; other tables have nothing behind them.
struct FrameEntry {
  uint8_t rawHeader[4];
  uint32_t offset;
};
static_assert(sizeof(FrameEntry) == 8, "the frame table costs 8 bytes a frame");
constexpr uint32_t kTableBytesPerFrame = sizeof(FrameEntry) + 1;

// The level bytes behind a table that a scan with levels made (hasLevels), frameCount of them.
inline const uint8_t* FrameLevels(const FrameEntry* table, uint32_t frameCount) {
  return reinterpret_cast<const uint8_t*>(table + frameCount);
}

constexpr uint32_t kPathSize = 256;  // path buffers: at most 255 characters and a zero
