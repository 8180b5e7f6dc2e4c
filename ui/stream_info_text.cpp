/*
 * Turns the figures of a StreamInfo into short texts and ties each text to its control and label.
 * FormatStreamInfo fills a StreamInfoTexts, and the functions in kStreamInfoRows return pointers
 * into the one they are given, so it must live as long as those pointers are used.
 */
#include "ui/stream_info_text.h"

#include <cstdio>

#include "analysis/playing_time.h"
#include "analysis/time_texts.h"
#include "res/resource_ids.h"

namespace {

// Names of the channel modes by the header's coding; joint stereo begins with a tab.
constexpr std::array<const char*, 4> kChannelModeNames = {"Stereo", "\tJoint Stereo",
                                                          "Stereo (Dual)", "Mono"};

// Only 1 counts as yes; any other value reads "No".
const char* YesNo(uint8_t flag) { return flag == 1 ? "Yes" : "No"; }

// Takes the size from the array itself, so a text too long for its field is cut off and still ends
// in a zero. The values go through C varargs, so a std::string has to be passed as its c_str().
template <size_t N>
void Format(char (&text)[N], const char* format, auto... values) {
  std::snprintf(text, N, format, values...);
}

}  // namespace

StreamInfoTexts FormatStreamInfo(const StreamInfo& info) {
  StreamInfoTexts texts{};
  const uint32_t seconds = info.durationSeconds;
  // A mode outside 0 to 3 gets an empty name instead of an index past the table; the sample rate
  // text then ends after the dash, as in "44100 - ".
  const char* modeName =
      info.channelMode >= 0 && info.channelMode < 4 ? kChannelModeNames[info.channelMode] : "";
  Format(texts.mpegVersion, "%01.01f", static_cast<double>(info.mpegVersion));
  Format(texts.layer, "%d", info.layerNumber);
  // Widened first, so that the product is formed in 64 bits and a long duration doesn't wrap.
  const std::string hms = ClockText(uint64_t{seconds} * kTicksPerSecond, ClockForm::WholeSeconds);
  Format(texts.durationHms, "%s", hms.c_str());
  Format(texts.durationSeconds, "%u sec", seconds);
  Format(texts.frames, "%u", info.frameCount);
  Format(texts.bitrate, info.isVbr == 1 ? "%u (VBR)" : "%u", info.averageBitrate);
  Format(texts.sampleRate, "%d - %s", info.sampleRate, modeName);
  Format(texts.id3v1, "%s", YesNo(info.hasId3v1));
  Format(texts.id3v2, "%s", YesNo(info.hasId3v2));
  Format(texts.badFrames, "%u", info.badFrameCount);
  Format(texts.wave, "%s", YesNo(info.isWaveEmbedded));
  return texts;
}

// The size is fixed at 11 here and in the header: a row taken out without changing both would
// leave an empty one at the end, with a null text function. Labels are no keys, as two rows share
// "Duration".
const std::array<StreamInfoRow, 11> kStreamInfoRows = {{
    {IDC_MPEG_VERSION, "Mpeg", [](const StreamInfoTexts& t) -> const char* { return t.mpegVersion; }},
    {IDC_LAYER, "Layer", [](const StreamInfoTexts& t) -> const char* { return t.layer; }},
    {IDC_DURATION_HMS, "Duration", [](const StreamInfoTexts& t) -> const char* { return t.durationHms; }},
    {IDC_DURATION_SEC, "Duration", [](const StreamInfoTexts& t) -> const char* { return t.durationSeconds; }},
    {IDC_FRAMES, "Frames", [](const StreamInfoTexts& t) -> const char* { return t.frames; }},
    {IDC_BITRATE, "Kbit", [](const StreamInfoTexts& t) -> const char* { return t.bitrate; }},
    {IDC_SAMPLERATE, "Hertz", [](const StreamInfoTexts& t) -> const char* { return t.sampleRate; }},
    {IDC_ID3V1, "ID3 Tag", [](const StreamInfoTexts& t) -> const char* { return t.id3v1; }},
    {IDC_ID3V2, "ID3v2", [](const StreamInfoTexts& t) -> const char* { return t.id3v2; }},
    {IDC_BAD_FRAMES, "Bad frames", [](const StreamInfoTexts& t) -> const char* { return t.badFrames; }},
    {IDC_WAVE, "Wave embedded", [](const StreamInfoTexts& t) -> const char* { return t.wave; }},
}};

// None and any value outside the enumeration leave the switch and come to the "No" at the end.
const char* VbrTagText(VbrHeader::Kind kind) {
  switch (kind) {
    case VbrHeader::Xing: return "Xing";
    case VbrHeader::Info: return "Info";
    case VbrHeader::Vbri: return "VBRI";
    case VbrHeader::None: break;
  }
  return "No";
}
