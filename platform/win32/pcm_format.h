#pragma once
// The samples the decoder gives and the output plays: 16-bit PCM, channels interleaved.
#include <windows.h>
// After windows.h, which it needs.
#include <mmreg.h>

#include <cstdint>

inline WAVEFORMATEX PcmFormat(uint32_t sampleRate, uint32_t channels) {
  WAVEFORMATEX pcm{};
  pcm.wFormatTag = WAVE_FORMAT_PCM;
  pcm.nChannels = static_cast<WORD>(channels);
  pcm.nSamplesPerSec = sampleRate;
  pcm.wBitsPerSample = 16;
  pcm.nBlockAlign = static_cast<WORD>(channels * 2);
  pcm.nAvgBytesPerSec = sampleRate * pcm.nBlockAlign;
  return pcm;
}
