#include "ui/stream_info_text.h"

#include <cstdio>

#include "res/resource_ids.h"

namespace {

// Names of the channel modes by the header's coding; joint stereo begins with a tab.
constexpr std::array<const char*, 4> kChannelModeNames = {"Stereo", "\tJoint Stereo",
                                                          "Stereo (Dual)", "Mono"};

const char* YesNo(uint8_t flag) { return flag == 1 ? "Yes" : "No"; }

}  // namespace

StreamInfoTexts FormatStreamInfo(const StreamInfo& info) {
  StreamInfoTexts texts = {{
      {IDC_MPEG_VERSION, "Mpeg", {}},
      {IDC_LAYER, "Layer", {}},
      {IDC_DURATION_HMS, "Duration", {}},
      {IDC_DURATION_SEC, "Duration", {}},
      {IDC_FRAMES, "Frames", {}},
      {IDC_BITRATE, "Kbit", {}},
      {IDC_SAMPLERATE, "Hertz", {}},
      {IDC_ID3V1, "ID3 Tag", {}},
      {IDC_ID3V2, "ID3v2", {}},
      {IDC_BAD_FRAMES, "Bad frames", {}},
      {IDC_WAVE, "Wave embedded", {}},
  }};
  const uint32_t seconds = info.durationSeconds;
  const char* modeName =
      info.channelMode >= 0 && info.channelMode < 4 ? kChannelModeNames[info.channelMode] : "";
  std::snprintf(texts[0].text, sizeof texts[0].text, "%01.01f", static_cast<double>(info.mpegVersion));
  std::snprintf(texts[1].text, sizeof texts[1].text, "%d", info.layerNumber);
  std::snprintf(texts[2].text, sizeof texts[2].text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
  std::snprintf(texts[3].text, sizeof texts[3].text, "%d sec", static_cast<int>(seconds));
  std::snprintf(texts[4].text, sizeof texts[4].text, "%d", static_cast<int>(info.frameCount));
  std::snprintf(texts[5].text, sizeof texts[5].text, info.isVbr == 1 ? "%d (VBR)" : "%d",
                static_cast<int>(info.averageBitrate));
  std::snprintf(texts[6].text, sizeof texts[6].text, "%d - %s", info.sampleRate, modeName);
  std::snprintf(texts[7].text, sizeof texts[7].text, "%s", YesNo(info.hasId3v1));
  std::snprintf(texts[8].text, sizeof texts[8].text, "%s", YesNo(info.hasId3v2));
  std::snprintf(texts[9].text, sizeof texts[9].text, "%d", static_cast<int>(info.badFrameCount));
  std::snprintf(texts[10].text, sizeof texts[10].text, "%s", YesNo(info.isWaveEmbedded));
  return texts;
}
