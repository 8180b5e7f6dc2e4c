#pragma once
// A made album with two pauses, for the Split dialog's tests: music (a high gain, values up to
// 15), digital silence, music, silence, music, each a run of 100 frames of 128 kbit/s at
// 44.1 kHz (2.6 s, longer than the 2 s that make a pause by default); 500 frames, 13.06 s.

#include <cstdint>

#include "tests/support/frame_writer.h"

namespace fixture {

inline constexpr uint32_t kPauseAlbumRun = 100;

inline Bytes PauseAlbum() {
  const GranuleFields music{900, 100, 190, 15};
  const Bytes loud = SideInfoFrame(kCbr128, {music, music, music, music});
  const Bytes silent = Frame(kCbr128);
  Bytes album;
  for (uint32_t i = 0; i < 5 * kPauseAlbumRun; ++i) {
    album = album + ((i / kPauseAlbumRun) % 2 == 1 ? silent : loud);
  }
  return album;
}

}  // namespace fixture
