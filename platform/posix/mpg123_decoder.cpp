// The decoder on Linux: libmpg123 in feed mode, every layer, 16-bit samples at the stream's own
// rate and channel count. Its gapless handling is off: the plans of what plays trim the output.
#include <mpg123.h>

#include "platform/audio.h"

struct AudioDecoder {
  mpg123_handle* handle;
};

namespace {

constexpr size_t kReadSize = 16384;  // bytes of samples taken from the decoder at a time

std::string Reason(mpg123_handle* handle, int code) {
  return std::string("libmpg123: ") +
         (handle != nullptr ? mpg123_strerror(handle) : mpg123_plain_strerror(code));
}

}  // namespace

// Its raw output is the one the plans count in: nothing dropped, the 529 samples of its synthesis
// delay given.
int32_t DecoderLead(int32_t) { return 0; }

bool OpenAudioDecoder(const AudioStreamFormat& format, AudioDecoder*& decoder, std::string& error) {
  decoder = nullptr;
  // Since 1.27 a no-op; before, it sets up tables once, and a second call does nothing.
  mpg123_init();
  int code = MPG123_OK;
  mpg123_handle* handle = mpg123_new(nullptr, &code);
  if (handle == nullptr) {
    error = Reason(nullptr, code);
    return false;
  }
  const int channels = format.channels == 1 ? MPG123_MONO : MPG123_STEREO;
  if (mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK ||
      mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0) != MPG123_OK ||
      mpg123_format_none(handle) != MPG123_OK ||
      mpg123_format(handle, static_cast<long>(format.sampleRate), channels, MPG123_ENC_SIGNED_16) !=
          MPG123_OK ||
      mpg123_open_feed(handle) != MPG123_OK) {
    error = Reason(handle, MPG123_ERR);
    mpg123_delete(handle);
    return false;
  }
  decoder = new AudioDecoder{handle};
  return true;
}

bool DecodeAudio(AudioDecoder* decoder, const uint8_t* bytes, uint32_t count,
                 std::vector<int16_t>& samples, std::string& error) {
  if (mpg123_feed(decoder->handle, bytes, count) != MPG123_OK) {
    error = Reason(decoder->handle, MPG123_ERR);
    return false;
  }
  for (;;) {
    const size_t had = samples.size();
    samples.resize(had + kReadSize / sizeof(int16_t));
    size_t done = 0;
    const int code = mpg123_read(decoder->handle, reinterpret_cast<unsigned char*>(samples.data() + had),
                                 kReadSize, &done);
    samples.resize(had + done / sizeof(int16_t));
    if (code == MPG123_NEED_MORE || code == MPG123_DONE) return true;
    // MPG123_NEW_FORMAT tells the stream's first format (the one fixed above); a damaged frame
    // is passed over with MPG123_OK.
    if (code != MPG123_OK && code != MPG123_NEW_FORMAT) {
      error = Reason(decoder->handle, code);
      return false;
    }
  }
}

void CloseAudioDecoder(AudioDecoder* decoder) {
  if (decoder == nullptr) return;
  mpg123_delete(decoder->handle);
  delete decoder;
}
