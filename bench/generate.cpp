// bench_generate: writes the large input files that scripts/bench times trimmox-cli on.
//
//   bench_generate cbr   PATH BYTES   MPEG-1 Layer III, 128 kbit/s, 44100 Hz
//   bench_generate vbr   PATH BYTES   MPEG-1 Layer III, 44100 Hz, bit rate 32..320 kbit/s at random
//   bench_generate zeros PATH BYTES   zero bytes, really written (not a sparse file)
//   bench_generate random PATH BYTES  pseudo-random bytes, 0xFF among them as often as any other
//   bench_generate size  KIND BYTES   prints the size that KIND PATH BYTES writes, writes nothing
//
// The audio files hold whole frames only: frames are written while the next one still fits in
// BYTES, so a file is at most BYTES long and ends with a complete frame. The padding bit is set
// the way an encoder sets it, so that the average frame length matches the bit rate exactly
// (at 128 kbit/s: 417.96 bytes, a mix of 417 and 418). Frame bodies are pseudo-random bytes
// without any 0xFF byte, so no body can look like a frame sync. The output is the same on every
// run (fixed seeds).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSampleRate = 44100;
// MPEG-1 Layer III bit rates in kbit/s by bit-rate index; 0 (free format) and 15 are not used.
constexpr uint32_t kBitrates[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr uint32_t kCbrIndex = 9;  // 128 kbit/s

// xorshift64*: fast, deterministic, good enough for filler bytes and bit-rate choices.
struct Random {
  uint64_t state;
  uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

// Chooses each frame's bit-rate index and padding bit, and so its length.
struct FramePlan {
  bool variable;
  Random choice{0x9E3779B97F4A7C15ull};
  uint32_t slotRest = 0;  // the fraction of a byte the frames so far fell short of the bit rate
  uint32_t index = kCbrIndex;
  uint32_t padding = 0;

  // Moves to the next frame and returns its length in bytes.
  uint32_t Next() {
    index = variable ? 1 + static_cast<uint32_t>(choice.Next() >> 33) % 14 : kCbrIndex;
    const uint32_t numerator = 144 * kBitrates[index] * 1000;
    // As an encoder does: a frame is padded whenever the fractions left over add up to a byte.
    slotRest += numerator % kSampleRate;
    padding = 0;
    if (slotRest >= kSampleRate) {
      slotRest -= kSampleRate;
      padding = 1;
    }
    return numerator / kSampleRate + padding;
  }
};

bool IsAudio(const std::string& kind) { return kind == "cbr" || kind == "vbr"; }

// The size that a whole-frames file of at most limit bytes has.
uint64_t AudioSize(bool variable, uint64_t limit) {
  FramePlan plan{variable};
  uint64_t size = 0;
  for (;;) {
    const uint32_t length = plan.Next();
    if (size + length > limit) return size;
    size += length;
  }
}

class Output {
 public:
  explicit Output(const char* path) : file_(std::fopen(path, "wb")), buffer_() {
    buffer_.reserve(kFlushSize + 4096);
  }
  ~Output() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool Opened() const { return file_ != nullptr; }
  std::vector<uint8_t>& Buffer() { return buffer_; }
  // Writes the buffer out once it is full enough, or always when final.
  bool Flush(bool final) {
    if (buffer_.size() < kFlushSize && !final) return true;
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    buffer_.clear();
    return ok;
  }
  bool Close() {
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  static constexpr size_t kFlushSize = 8 << 20;
  std::FILE* file_;
  std::vector<uint8_t> buffer_;
};

// Appends count body bytes, none of them 0xFF.
void AppendBody(std::vector<uint8_t>& out, Random& random, uint32_t count) {
  const size_t start = out.size();
  out.resize(start + count);
  uint8_t* body = out.data() + start;
  for (uint32_t i = 0; i < count; i += 8) {
    uint64_t word = random.Next();
    for (uint32_t j = i; j < i + 8 && j < count; ++j, word >>= 8) {
      const uint8_t byte = static_cast<uint8_t>(word);
      body[j] = byte == 0xFF ? 0xFE : byte;
    }
  }
}

bool WriteAudio(Output& output, bool variable, uint64_t limit) {
  FramePlan plan{variable};
  Random body{variable ? 0xD1B54A32D192ED03ull : 0x8CB92BA72F3D8DD7ull};
  uint64_t size = 0;
  for (;;) {
    const uint32_t length = plan.Next();
    if (size + length > limit) break;
    size += length;
    // Sync, MPEG-1, Layer III, no CRC; bit rate, 44100 Hz, padding; joint stereo, original.
    const uint8_t header[4] = {0xFF, 0xFB, static_cast<uint8_t>(plan.index << 4 | plan.padding << 1),
                               0x64};
    std::vector<uint8_t>& out = output.Buffer();
    out.insert(out.end(), header, header + 4);
    AppendBody(out, body, length - 4);
    if (!output.Flush(false)) return false;
  }
  return output.Flush(true);
}

// Zero bytes, or pseudo-random ones.
bool WriteBytes(Output& output, uint64_t size, bool random) {
  Random bytes{0x3C6EF372FE94F82Bull};
  std::vector<uint8_t>& out = output.Buffer();
  while (size > 0) {
    const uint64_t piece = size < (1 << 20) ? size : (1 << 20);
    const size_t start = out.size();
    out.insert(out.end(), piece, 0);
    if (random) {
      for (size_t i = start; i < out.size(); i += 8) {
        const uint64_t word = bytes.Next();
        std::memcpy(&out[i], &word, out.size() - i < 8 ? out.size() - i : 8);
      }
    }
    size -= piece;
    if (!output.Flush(false)) return false;
  }
  return output.Flush(true);
}

bool IsBytes(const std::string& kind) { return kind == "zeros" || kind == "random"; }

int Usage() {
  std::fprintf(stderr,
               "usage: bench_generate cbr|vbr|zeros|random PATH BYTES\n"
               "       bench_generate size cbr|vbr|zeros|random BYTES\n");
  return 2;
}

bool ParseSize(const char* text, uint64_t& size) {
  char* end = nullptr;
  size = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  const std::string command = argv[1];
  uint64_t limit = 0;
  if (!ParseSize(argv[3], limit)) return Usage();

  if (command == "size") {
    const std::string kind = argv[2];
    if (IsBytes(kind)) {
      std::printf("%llu\n", static_cast<unsigned long long>(limit));
    } else if (IsAudio(kind)) {
      std::printf("%llu\n", static_cast<unsigned long long>(AudioSize(kind == "vbr", limit)));
    } else {
      return Usage();
    }
    return 0;
  }
  if (!IsAudio(command) && !IsBytes(command)) return Usage();

  Output output(argv[2]);
  if (!output.Opened()) {
    std::fprintf(stderr, "bench_generate: cannot create %s\n", argv[2]);
    return 1;
  }
  const bool written = IsBytes(command) ? WriteBytes(output, limit, command == "random")
                                        : WriteAudio(output, command == "vbr", limit);
  if (!written || !output.Close()) {
    std::fprintf(stderr, "bench_generate: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
