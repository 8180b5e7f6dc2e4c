#include "tests/support/stream_maker.h"

#include <algorithm>

namespace fixture {

namespace {

uint32_t Draw(std::mt19937& random, uint32_t low, uint32_t high) {
  return std::uniform_int_distribution<uint32_t>(low, high)(random);
}

bool Chance(std::mt19937& random, uint32_t percent) { return Draw(random, 0, 99) < percent; }

uint8_t Byte(std::mt19937& random) { return static_cast<uint8_t>(Draw(random, 0, 255)); }

// Bytes that look like the start of headers now and then: sync bytes, header-like runs.
Bytes Junk(std::mt19937& random, size_t count) {
  Bytes junk(count);
  const uint32_t kind = Draw(random, 0, 3);
  for (uint8_t& b : junk) {
    switch (kind) {
      case 0: b = 0; break;
      case 1: b = Byte(random); break;
      case 2: b = Chance(random, 30) ? 0xFF : Byte(random); break;
      default: b = Chance(random, 50) ? 0xFF : static_cast<uint8_t>(0xE0 | Draw(random, 0, 31)); break;
    }
  }
  return junk;
}

// The header with its bit-rate index (1 to 14), padding and mode extension drawn again: what
// changes from frame to frame of one stream.
uint32_t Vary(uint32_t header, std::mt19937& random, bool variableRate) {
  if (variableRate) header = (header & ~0xF000u) | Draw(random, 1, 14) << 12;
  header = (header & ~0x0200u) | Draw(random, 0, 1) << 9;
  return (header & ~0x0030u) | Draw(random, 0, 3) << 4;
}

// A frame's body: zeros, random bytes, or bytes rich in sync patterns and copies of the header,
// which a scan must not take for frames unless what follows them confirms them.
Bytes Body(uint32_t header, uint32_t fillKind, std::mt19937& random) {
  Bytes frame = Frame(header);
  switch (fillKind) {
    case 0: break;
    case 1:
      for (size_t i = 4; i < frame.size(); ++i) frame[i] = Byte(random);
      break;
    default:
      for (size_t i = 4; i < frame.size(); ++i) frame[i] = Chance(random, 20) ? 0xFF : Byte(random);
      if (frame.size() >= 12 && Chance(random, 50)) {
        Put(frame, Draw(random, 4, static_cast<uint32_t>(frame.size()) - 4), HeaderBytes(header));
      }
      break;
  }
  return frame;
}

Bytes Prefix(const Bytes& bytes, size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(length, bytes.size())));
}

// Frames of one stream, with damage between them now and then.
Bytes FrameRun(std::mt19937& random) {
  uint32_t header = RandomHeader(random);
  // Short frames keep the streams small: a low bit rate for the long-frame layers.
  if (Chance(random, 70)) header = (header & ~0xF000u) | Draw(random, 1, 6) << 12;
  const bool variableRate = Chance(random, 30);
  const uint32_t fillKind = Draw(random, 0, 2);
  const uint32_t count = Draw(random, 0, 24);
  Bytes stream;
  for (uint32_t i = 0; i < count; ++i) {
    Bytes frame = Body(Vary(header, random, variableRate), fillKind, random);
    if (Chance(random, 88)) {
      stream = stream + frame;
      continue;
    }
    switch (Draw(random, 0, 9)) {
      case 0: stream = stream + Junk(random, Draw(random, 1, 120)) + frame; break;
      case 1: Put(frame, 0, {0, 0, 0, 0}); stream = stream + frame; break;  // zeroed header
      case 2: frame[Draw(random, 0, 3)] ^= static_cast<uint8_t>(1u << Draw(random, 0, 7)); stream = stream + frame; break;
      case 3: stream = stream + Junk(random, Draw(random, 1, 3)) + frame; break;  // shifted
      case 4: stream = stream + Prefix(frame, Draw(random, 1, static_cast<uint32_t>(frame.size()) - 1)); break;
      case 5: stream = stream + Body(RandomHeader(random), fillKind, random); break;  // another kind
      case 6: {  // free format: bit-rate index 0
        Bytes free = HeaderBytes(header & ~0xF000u) + Junk(random, Draw(random, 0, 200));
        stream = stream + free + frame;
        break;
      }
      case 7: stream = stream + Bytes{'T', 'A', 'G'} + Junk(random, Draw(random, 0, 40)) + frame; break;
      case 8: stream = stream + HeaderBytes(header) + frame; break;  // a lone header
      default: stream = stream + frame + frame; break;
    }
  }
  return stream;
}

// What may stand in front of the stream.
Bytes Front(std::mt19937& random, const Bytes& stream) {
  switch (Draw(random, 0, 9)) {
    case 0:
    case 1: return Id3v2Tag(Draw(random, 0, 600)) + stream;
    case 2: {  // size bytes taken whole, not masked to seven bits
      Bytes tag = Id3v2Tag(0);
      Put(tag, 6, {0, 0, static_cast<uint8_t>(Draw(random, 0, 3)), Byte(random)});
      return tag + Junk(random, Draw(random, 0, 700)) + stream;
    }
    case 3: return Wave(stream);
    case 4: {  // chunks of odd and even sizes before "data"
      Bytes body = Bytes{'W', 'A', 'V', 'E'};
      for (uint32_t i = Draw(random, 0, 3); i > 0; --i) body = body + Chunk("LIST", Junk(random, Draw(random, 0, 9)));
      return Chunk("RIFF", body + Chunk("data", stream));
    }
    case 5: return Prefix(Wave(stream), Draw(random, 0, 60));
    case 6: return Bytes{'R', 'I', 'F', static_cast<uint8_t>(Chance(random, 50) ? 'X' : 'F')} + stream;
    case 7: return Junk(random, Draw(random, 1, 300)) + stream;
    default: return stream;
  }
}

}  // namespace

uint32_t RandomHeader(std::mt19937& random) {
  const uint32_t versions[3] = {0, 2, 3};
  uint32_t header = 0xFFE00000u;
  header |= versions[Draw(random, 0, 2)] << 19;
  header |= Draw(random, 1, 3) << 17;  // layer
  header |= Draw(random, 0, 1) << 16;  // protection
  header |= Draw(random, 1, 14) << 12;
  header |= Draw(random, 0, 2) << 10;  // sample rate
  header |= Draw(random, 0, 1) << 9;   // padding
  header |= Draw(random, 0, 1) << 8;   // private bit
  header |= Draw(random, 0, 255);      // channel mode, mode extension, copyright, original, emphasis
  return header;
}

Bytes RandomStream(std::mt19937& random) {
  Bytes stream;
  for (uint32_t runs = Draw(random, 1, 3); runs > 0; --runs) {
    stream = stream + FrameRun(random);
    if (Chance(random, 30)) stream = stream + Junk(random, Draw(random, 1, 200));
  }
  stream = Front(random, stream);
  // An APEv2 tag's items may hold anything, frames among them.
  const auto ape = [&random] {
    return ApeTag(Chance(random, 50) ? FrameRun(random) : Junk(random, Draw(random, 0, 300)), Chance(random, 50));
  };
  switch (Draw(random, 0, 8)) {
    case 0: return stream + Id3v1Tag();
    case 3: return stream + ape() + Id3v1Tag();
    case 4: return stream + Id3v1Tag() + ape();
    case 5: return stream + ape();
    case 1: return Prefix(stream, stream.size() - Draw(random, 0, static_cast<uint32_t>(std::min<size_t>(stream.size(), 300))));
    case 2: return stream + Junk(random, Draw(random, 1, 50));
    default: return stream;
  }
}

void Mutate(Bytes& bytes, std::mt19937& random) {
  for (uint32_t count = Draw(random, 1, 8); count > 0; --count) {
    const size_t at = bytes.empty() ? 0 : Draw(random, 0, static_cast<uint32_t>(bytes.size()) - 1);
    switch (Draw(random, 0, 4)) {
      case 0: if (!bytes.empty()) bytes[at] ^= static_cast<uint8_t>(1u << Draw(random, 0, 7)); break;
      case 1: if (!bytes.empty()) bytes[at] = Chance(random, 50) ? 0xFF : Byte(random); break;
      case 2: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), Byte(random)); break;
      case 3: if (!bytes.empty()) bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
      default:  // a run of four bytes copied from elsewhere: a header where it does not belong
        if (bytes.size() >= 8) {
          const size_t from = Draw(random, 0, static_cast<uint32_t>(bytes.size()) - 4);
          const size_t to = std::min(at, bytes.size() - 4);
          std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(from), 4, bytes.begin() + static_cast<std::ptrdiff_t>(to));
        }
        break;
    }
  }
}

}  // namespace fixture
