// The decoder on Windows: the system's MPEG audio decoder through the Audio Compression Manager,
// part of every Windows (Wine has its own): nothing beside the program.
#include <windows.h>
// After windows.h, which they need.
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>

#include "platform/audio.h"
#include "platform/win32/pcm_format.h"

struct AudioDecoder {
  HACMSTREAM stream;
  std::vector<uint8_t> pending;  // bytes fed that the decoder has not taken yet
  std::vector<uint8_t> decoded;  // its output buffer
  bool started;
};

namespace {

// What the ACM said, as text; the ACM has no text of its own.
std::string AcmReason(const char* what, MMRESULT result) {
  const char* reason = "it failed";
  switch (result) {
    case ACMERR_NOTPOSSIBLE: reason = "no decoder on this system handles the stream"; break;
    case MMSYSERR_NOMEM: reason = "not enough memory"; break;
    case MMSYSERR_INVALPARAM: reason = "it refused the stream's format"; break;
    case MMSYSERR_NODRIVER: reason = "no decoder is installed"; break;
    default: break;
  }
  return std::string("The system's MPEG audio decoder ") + what + ": " + reason + " (" +
         std::to_string(result) + ")";
}

// The format header of the stream, as the decoders of the ACM know it: Layer III by its own tag,
// Layers I and II as MPEG-1 audio.
union SourceFormat {
  WAVEFORMATEX common;
  MPEGLAYER3WAVEFORMAT layer3;
  MPEG1WAVEFORMAT layers12;
};

SourceFormat FormatOf(const AudioStreamFormat& format) {
  SourceFormat source{};
  WAVEFORMATEX& common = source.common;
  common.nChannels = static_cast<WORD>(format.channels);
  common.nSamplesPerSec = format.sampleRate;
  common.nAvgBytesPerSec = format.bitrate * 1000 / 8;
  common.nBlockAlign = 1;
  if (format.layer == 3) {
    common.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    common.cbSize = MPEGLAYER3_WFX_EXTRA_BYTES;
    source.layer3.wID = MPEGLAYER3_ID_MPEG;
    source.layer3.fdwFlags = MPEGLAYER3_FLAG_PADDING_ISO;
    // The mean frame length, as the decoders read it: bytes per second over frames per second.
    source.layer3.nBlockSize = static_cast<WORD>(
        uint64_t{format.bitrate} * 1000 / 8 * format.samplesPerFrame / format.sampleRate);
    source.layer3.nFramesPerBlock = 1;
  } else {
    common.wFormatTag = WAVE_FORMAT_MPEG;
    common.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    source.layers12.fwHeadLayer = format.layer == 1 ? ACM_MPEG_LAYER1 : ACM_MPEG_LAYER2;
    source.layers12.dwHeadBitrate = format.bitrate * 1000;
    source.layers12.fwHeadMode = format.channels == 1 ? ACM_MPEG_SINGLECHANNEL : ACM_MPEG_STEREO;
    source.layers12.fwHeadFlags = ACM_MPEG_ID_MPEG1;
  }
  return source;
}

// Output bytes the decoder may give at most for one conversion: more than any input of ours.
constexpr uint32_t kDecodedSize = 1 << 20;

}  // namespace

// The ACM decoders give their raw output from the first frame, as libmpg123 does (Wine's is
// libmpg123).
int32_t DecoderLead(int32_t) { return 0; }

bool OpenAudioDecoder(const AudioStreamFormat& format, AudioDecoder*& decoder, std::string& error) {
  decoder = nullptr;
  SourceFormat source = FormatOf(format);
  WAVEFORMATEX pcm = PcmFormat(format.sampleRate, format.channels);
  HACMSTREAM stream = nullptr;
  const MMRESULT result =
      acmStreamOpen(&stream, nullptr, &source.common, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
  if (result != MMSYSERR_NOERROR) {
    error = AcmReason("cannot be opened", result);
    return false;
  }
  decoder = new AudioDecoder{stream, {}, std::vector<uint8_t>(kDecodedSize), false};
  return true;
}

bool DecodeAudio(AudioDecoder* decoder, const uint8_t* bytes, uint32_t count,
                 std::vector<int16_t>& samples, std::string& error) {
  decoder->pending.insert(decoder->pending.end(), bytes, bytes + count);
  // Until the decoder takes no more bytes and its output no longer fills the buffer: it may take
  // every byte at once and give what it decoded of them over several conversions.
  for (;;) {
    ACMSTREAMHEADER header{};
    header.cbStruct = sizeof(header);
    header.pbSrc = decoder->pending.data();
    header.cbSrcLength = static_cast<DWORD>(decoder->pending.size());
    header.pbDst = decoder->decoded.data();
    header.cbDstLength = static_cast<DWORD>(decoder->decoded.size());
    MMRESULT result = acmStreamPrepareHeader(decoder->stream, &header, 0);
    if (result == MMSYSERR_NOERROR) {
      const DWORD flags =
          ACM_STREAMCONVERTF_BLOCKALIGN | (decoder->started ? 0 : ACM_STREAMCONVERTF_START);
      result = acmStreamConvert(decoder->stream, &header, flags);
      acmStreamUnprepareHeader(decoder->stream, &header, 0);
    }
    if (result != MMSYSERR_NOERROR) {
      error = AcmReason("failed", result);
      return false;
    }
    decoder->started = true;
    const auto* out = reinterpret_cast<const int16_t*>(decoder->decoded.data());
    samples.insert(samples.end(), out, out + header.cbDstLengthUsed / sizeof(int16_t));
    decoder->pending.erase(decoder->pending.begin(),
                           decoder->pending.begin() + header.cbSrcLengthUsed);
    if (header.cbDstLengthUsed < header.cbDstLength &&
        (header.cbSrcLengthUsed == 0 || decoder->pending.empty())) {
      return true;
    }
  }
}

void CloseAudioDecoder(AudioDecoder* decoder) {
  if (decoder == nullptr) return;
  acmStreamClose(decoder->stream, 0);
  delete decoder;
}
