// Writes the fuzzers' seeds into DIR/scan, DIR/cut, DIR/cut_range, DIR/cue_sheet,
// DIR/split_points and DIR/piece_names: made streams of every version, layer and rate (plain,
// tagged, in WAVE, damaged, VBR), the encoder-made samples, range texts, CUE sheets in every
// encoding and line end, split points of every way, and piece name templates with CUE texts.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>

#include "tests/support/stream_maker.h"

namespace {

using fixture::Bytes;
using fixture::operator+;

int written = 0;

void Write(const std::string& directory, const std::string& name, const Bytes& bytes) {
  fixture::WriteBytes(directory + "/" + name, bytes);
  ++written;
}

// A cut seed: the range and the stop in front of the file.
Bytes CutSeed(uint16_t begin, uint16_t end, uint16_t stopAfter, const Bytes& file) {
  const Bytes head = {static_cast<uint8_t>(begin), static_cast<uint8_t>(begin >> 8),
                      static_cast<uint8_t>(end), static_cast<uint8_t>(end >> 8),
                      static_cast<uint8_t>(stopAfter), static_cast<uint8_t>(stopAfter >> 8)};
  return head + file;
}

// A piece name seed: the number, then the template, title, performer and stem, each ended by a NUL.
Bytes NameSeed(uint32_t number, const std::string& pattern, const std::string& title,
               const std::string& performer, const std::string& stem) {
  Bytes seed(4);
  std::memcpy(seed.data(), &number, 4);
  for (const std::string& text : {pattern, title, performer, stem}) {
    seed.insert(seed.end(), text.begin(), text.end());
    seed.push_back(0);
  }
  return seed;
}

Bytes RangeSeed(uint16_t frames, uint8_t first, uint32_t mix, const std::string& begin,
                const std::string& end) {
  Bytes seed = {static_cast<uint8_t>(frames), static_cast<uint8_t>(frames >> 8), first,
                static_cast<uint8_t>(mix), static_cast<uint8_t>(mix >> 8),
                static_cast<uint8_t>(mix >> 16), static_cast<uint8_t>(mix >> 24)};
  seed.insert(seed.end(), begin.begin(), begin.end());
  seed.push_back(0);
  seed.insert(seed.end(), end.begin(), end.end());
  return seed;
}

// A text in UTF-16 behind its byte order mark; the text's bytes are taken as characters below
// 256, and "\x01" stands for U+1D11E, a character of two units.
Bytes Utf16(const std::string& text, bool bigEndian) {
  Bytes out = bigEndian ? Bytes{0xFE, 0xFF} : Bytes{0xFF, 0xFE};
  const auto unit = [&](uint16_t u) {
    out.push_back(static_cast<uint8_t>(bigEndian ? u >> 8 : u));
    out.push_back(static_cast<uint8_t>(bigEndian ? u : u >> 8));
  };
  for (const char c : text) {
    if (c == '\x01') {
      unit(0xD834);
      unit(0xDD1E);
    } else {
      unit(static_cast<unsigned char>(c));
    }
  }
  return out;
}

Bytes TextBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A split points seed: the way (0 frames, 1 times, 2 --every, 3 --parts), the frames, the first
// audio frame, the mix of frame kinds, then the text.
Bytes PointsSeed(uint8_t way, uint16_t frames, uint8_t first, uint32_t mix, const std::string& text) {
  Bytes seed = {way, static_cast<uint8_t>(frames), static_cast<uint8_t>(frames >> 8), first,
                static_cast<uint8_t>(mix), static_cast<uint8_t>(mix >> 8),
                static_cast<uint8_t>(mix >> 16), static_cast<uint8_t>(mix >> 24)};
  return seed + TextBytes(text);
}

void WriteSheets(const std::string& directory) {
  const std::string sheet =
      "REM GENRE Test\nPERFORMER \"The Band\"\nTITLE Album Of Songs\nFILE \"album.mp3\" MP3\n"
      "  TRACK 01 AUDIO\n    TITLE First Song\n    INDEX 01 00:00:00\n"
      "  TRACK 02 AUDIO\n    TITLE \"Say \"Hi\" \x01\"\n    PERFORMER Guest\n"
      "    INDEX 00 00:58:30\n    INDEX 01 01:00:00\n"
      "  TRACK 03 AUDIO\n    INDEX 01 01:30:74\n";
  const auto ending = [&](const char* end) {
    std::string text;
    for (const char c : sheet) text += c == '\n' ? std::string(end) : std::string(1, c);
    return text;
  };
  int n = 0;
  const auto write = [&](const Bytes& bytes) { Write(directory, "sheet" + std::to_string(n++), bytes); };
  for (const char* end : {"\n", "\r\n", "\r"}) {
    write(TextBytes(ending(end)));
    write(TextBytes("\xEF\xBB\xBF" + ending(end)));
    write(Utf16(ending(end), false));
    write(Utf16(ending(end), true));
  }
  for (const char* text : {
           "TRACK 1 AUDIO\nTITLE \"Caf\xE9\"\nINDEX 01 00:00:00\n",          // Latin-1
           "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 90:00:00\n",  // past the end
           "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:01\n",  // one frame
           "TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n",
           "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 01 00:00:05\n",
           "TRACK 01 AUDIO\nINDEX 01 999999999:59:74\n",
       }) {
    write(TextBytes(text));
  }
  const Bytes unmarked = Utf16("TRACK 01 AUDIO\nINDEX 01 00:00:00\n", false);  // no mark
  write(Bytes(unmarked.begin() + 2, unmarked.end()));
  write(Bytes{0xFF, 0xFE, 'T', 0, 0x00, 0xD8, 'X'});  // half a surrogate, half a unit
  std::string many = "FILE \"a.mp3\" MP3\n";
  for (int track = 1; track <= 99; ++track) {
    char lines[64];
    std::snprintf(lines, sizeof lines, "TRACK %02d AUDIO\nINDEX 01 %02d:%02d:00\n", track,
                  track / 60, track % 60);
    many += lines;
  }
  write(TextBytes(many));
}

void WritePoints(const std::string& directory) {
  int n = 0;
  const auto write = [&](const Bytes& bytes) { Write(directory, "points" + std::to_string(n++), bytes); };
  const struct {
    uint8_t way;
    const char* text;
  } rows[] = {
      {0, "100,200"}, {0, "0,1,2,3"}, {0, "4294967295"}, {0, "1,,2"}, {0, "100,"}, {0, "50,20"},
      {1, "1:30,2:00.5"}, {1, "0,0.5,1"}, {1, "363102010:46:54"}, {1, "1:00:00:00"}, {1, "0.000001,1"},
      {2, "0.000001"}, {2, "0.008"}, {2, "0.026"}, {2, "1:30.25"}, {2, "363102010:46:22.999999"},
      {2, "999999999:59:59.999999"}, {2, "1:60"}, {3, "3"}, {3, "0"}, {3, "8192"}, {3, "4294967295"},
  };
  for (const auto& row : rows) {
    write(PointsSeed(row.way, 100, 1, 0, row.text));
    write(PointsSeed(row.way, 5000, 0, 0x9C6A0F31u, row.text));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_corpus DIR\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string scan = root + "/scan", cut = root + "/cut", range = root + "/cut_range";
  const std::string sheets = root + "/cue_sheet", points = root + "/split_points";
  const std::string names = root + "/piece_names";
  for (const std::string& directory : {root, scan, cut, range, sheets, points, names}) {
    mkdir(directory.c_str(), 0755);
  }
  WriteSheets(sheets);
  WritePoints(points);

  // Every version, layer and sample rate at a low and a high rate, plain, tagged and wrapped.
  const uint32_t versions[3] = {0, 2, 3};
  int n = 0;
  for (uint32_t version : versions) {
    for (uint32_t layer = 1; layer <= 3; ++layer) {
      for (uint32_t rate = 0; rate <= 2; ++rate) {
        for (uint32_t bitrate : {1u, 9u, 14u}) {
          const uint32_t header = 0xFFE00000u | version << 19 | layer << 17 | 1u << 16 | bitrate << 12 |
                                  rate << 10 | 0x44;
          const Bytes frames = fixture::Frames(header, 6, 0x55);
          const std::string name = "v" + std::to_string(version) + "l" + std::to_string(layer) + "r" +
                                   std::to_string(rate) + "b" + std::to_string(bitrate);
          Bytes file;
          switch (n++ % 4) {
            case 0: file = frames; break;
            case 1: file = fixture::Id3v2Tag(40) + frames + fixture::Id3v1Tag(); break;
            case 2: file = fixture::Wave(frames); break;
            default: file = frames + fixture::Frames(header ^ 0x3000u, 3, 0x55); break;  // VBR
          }
          Write(scan, name, file);
          Write(cut, name, CutSeed(1, 5, static_cast<uint16_t>(n % 3), file));
        }
      }
    }
  }
  // Made and damaged streams.
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    Bytes stream = fixture::RandomStream(random);
    if (stream.size() > 20000) continue;  // small seeds keep the fuzzer fast
    if (seed % 2 == 0) fixture::Mutate(stream, random);
    Write(scan, "random" + std::to_string(seed), stream);
    Write(cut, "random" + std::to_string(seed), CutSeed(static_cast<uint16_t>(seed), static_cast<uint16_t>(seed * 7), static_cast<uint16_t>(seed % 4), stream));
  }
  // The encoder-made samples, their first 32 KiB for the scan and 8 KiB for the cut: short seeds
  // keep the fuzzer fast.
  if (DIR* samples = opendir(TRIMMOX_SAMPLES_DIR)) {
    while (const dirent* entry = readdir(samples)) {
      const std::string name = entry->d_name;
      if (name[0] == '.' || name == "README.md" || name == "SHA256SUMS") continue;
      const Bytes bytes = fixture::ReadBytes(std::string(TRIMMOX_SAMPLES_DIR) + "/" + name);
      const auto prefix = [&](size_t size) { return Bytes(bytes.begin(), bytes.begin() + std::min(bytes.size(), size)); };
      Write(scan, name, prefix(32768));
      Write(cut, name, CutSeed(2, 9, 0, prefix(8192)));
    }
    closedir(samples);
  }
  // Range texts: numbers, times, limits and refusals.
  const char* texts[][2] = {{"", "100"}, {"10", "20"}, {"1:30", "2:00"}, {"1:2:3", "100:00:00"},
                            {":30", ":5:30"}, {"0059", "4294967295"}, {"4294967296", "1"},
                            {"1:60", "1:"}, {"1::2", "1:2:3:4"}, {"1m30", "5 "}, {"99999999999999999999", ":"},
                            {"0.5", "1.25"}, {".5", "2.612"}, {"5.", "1.1234567"}, {"0:01.000001", "13.061"}};
  int i = 0;
  for (const auto& pair : texts) {
    Write(range, "texts" + std::to_string(i++), RangeSeed(1000, 0, 0, pair[0], pair[1]));
    Write(range, "texts" + std::to_string(i++), RangeSeed(5000, 1, 0x9C6A0F31u, pair[0], pair[1]));
  }
  // Piece names: the defaults, devices, trailing dots, what names cannot hold, letters of every
  // case block that Windows folds, broken UTF-8, fields left open or unknown.
  const char* namings[][2] = {{"{stem}-{n:02}.mp3", ""},
                              {"{n:02} {performer} - {title}.mp3", "A/B: \"C\"?"},
                              {"{title}", "CON"}, {"{title}.mp3", "nul. ."}, {"{title}", "COM\xc2\xb9 .x"},
                              {"{title}", "lpt\xb3"}, {"{title}", "CONOUT$"}, {"{title}", " . . "},
                              {"{title}{n:5}", "\xc3\x89t\xc3\xa9 \xc5\x81\xc3\xb3" "d\xc5\xba"},
                              {"{title}", "\xce\xa3\xce\xbf\xcf\x82 \xd0\xa2\xd0\xb5\xd1\x91"},
                              {"{title}", "\xc3\x28\xe2\x82\xf0\x9f\x8e\xb5\xff"},
                              {"{n:", "x"}, {"{album}", "x"}, {"{n:0999}", ""}};
  int k = 0;
  for (const auto& naming : namings) {
    Write(names, "names" + std::to_string(k++), NameSeed(7, naming[0], naming[1], "Me", "song"));
  }
  std::printf("%d seeds in %s\n", written, root.c_str());
  return 0;
}
