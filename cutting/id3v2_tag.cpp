/*
 * Builds the tag in memory, gathering the text frames first because the tag header ahead of them
 * states their total size.
 */
#include "cutting/id3v2_tag.h"

namespace {

constexpr uint8_t kUtf8 = 3;

// Four bytes of 7 bits each, highest group first, the top bit of each left clear: 257 becomes 0,
// 0, 2, 1.
void PutSynchSafe(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back(static_cast<uint8_t>(value >> shift & 0x7F));
}

void PutTextFrame(std::vector<uint8_t>& out, const char* id, const std::string& text) {
  if (text.empty()) return;
  out.insert(out.end(), id, id + 4);
  // The size counts the encoding byte and the text, but not the frame's own ten-byte header.
  PutSynchSafe(out, static_cast<uint32_t>(text.size() + 1));
  out.push_back(0);
  out.push_back(0);
  out.push_back(kUtf8);
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> MakeId3v24Tag(const PieceTag& tag) {
  std::vector<uint8_t> frames;
  PutTextFrame(frames, "TIT2", tag.title);
  PutTextFrame(frames, "TPE1", tag.performer);
  PutTextFrame(frames, "TALB", tag.album);
  if (tag.track != 0) {
    std::string number = std::to_string(tag.track);
    if (tag.tracks != 0) number.append("/").append(std::to_string(tag.tracks));
    PutTextFrame(frames, "TRCK", number);
  }
  std::vector<uint8_t> out = {'I', 'D', '3', 4, 0, 0};
  PutSynchSafe(out, static_cast<uint32_t>(frames.size()));
  out.insert(out.end(), frames.begin(), frames.end());
  return out;
}
