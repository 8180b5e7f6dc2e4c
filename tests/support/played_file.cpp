/*
 * Gathers from a scanned file what a play job needs, and decodes bytes of it for comparison. The
 * constructor reads the first frame for a VBR header, finds the first audio frame from that, and
 * takes the format from there. RunBytes fetches the bytes of one run, and WholeDecode strings the
 * audio frames together through it before Decode.
 */
#include "tests/support/played_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/frame_header.h"
#include "analysis/playing_time.h"
#include "analysis/vbr_header.h"

namespace fixture {

PlayedFile::PlayedFile(const std::string& file) : path(file), scan(file) {
  // A failed scan leaves source and format zeroed; tests check scan.ready before they use them.
  if (!scan.ready) return;
  const FrameEntry& first = scan.scanned.table[0];
  uint8_t frame[kMaxFrameLength];
  const uint32_t length = LookUpFrameSize(first.rawHeader).length;
  PeekFileBytes(scan.file, first.offset, frame, length);
  source.vbr = ParseVbrHeader(frame, length);
  source.firstAudio = FirstAudioFrame(source.vbr);
  source.isLayer3 = scan.scanned.info.layerNumber == 3;
  // Taken from the first audio frame, not from frame 0, which may carry the VBR header instead of
  // sound.
  FrameHeader header{};
  DecodeFrameHeader(header, scan.scanned.table[source.firstAudio].rawHeader);
  ValidateFrameHeader(header);
  format = {LayerNumber(header), static_cast<uint32_t>(header.sampleRate),
            header.channelMode == 3 ? 1u : 2u, SamplesPerFrame(header),
            static_cast<uint32_t>(header.bitrate)};
}

std::vector<uint8_t> PlayedFile::RunBytes(const PlayPlan& plan, const PlayRun& run) {
  std::vector<uint8_t> bytes(run.length);
  // The offset of a built run counts within plan.built; that of any other run counts within the
  // file.
  if (run.built) {
    std::copy_n(plan.built.begin() + static_cast<ptrdiff_t>(run.offset), run.length, bytes.begin());
  } else {
    EXPECT_EQ(PeekFileBytes(scan.file, run.offset, bytes.data(), run.length), run.length);
  }
  return bytes;
}

Samples PlayedFile::WholeDecode() {
  const std::vector<FrameEntry>& frames = scan.scanned.table;
  std::vector<uint8_t> bytes;
  for (uint32_t k = source.firstAudio; k < this->frames(); ++k) {
    const PlayRun run{frames[k].offset, LookUpFrameSize(frames[k].rawHeader).length, false};
    // The run is not a built one, so the empty plan is never read.
    const std::vector<uint8_t> frame = RunBytes(PlayPlan{}, run);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  }
  return Decode(format, bytes);
}

void PlayedFile::Span(uint32_t begin, uint32_t end, uint64_t& from, uint64_t& to) {
  FrameSpan(WholeSource(table(), frames(), source), begin, end, from, to);
}

Samples Decode(const AudioStreamFormat& format, const std::vector<uint8_t>& bytes) {
  AudioDecoder* decoder = nullptr;
  std::string error;
  Samples samples;
  EXPECT_TRUE(OpenAudioDecoder(format, decoder, error)) << error;
  // EXPECT_TRUE notes a failure but goes on, so a decoder that did not open has to be caught here.
  if (decoder == nullptr) return samples;
  // All bytes go in at once, to a decoder opened for this call, so nothing carries over from
  // another decode.
  EXPECT_TRUE(DecodeAudio(decoder, bytes.data(), static_cast<uint32_t>(bytes.size()), samples, error))
      << error;
  CloseAudioDecoder(decoder);
  return samples;
}

}  // namespace fixture
