#pragma once
// The VBR header that most encoders write into the first frame of a Layer III stream: a frame
// without audio whose tag states the whole stream's frame and byte counts. Players believe it, so
// a cut that copies it from its source tells them the source's length.
//
//   "Xing" / "Info"  right behind the side information (Xing for variable, Info for constant bit
//                    rate), then the fields that its flags name; then, from the encoders that
//                    write one, the LAME extension, whose encoder string begins with "LAME" (or
//                    "Lavf", "Lavc")
//   "VBRI"           at a fixed place behind the frame header
//
// Their fields are drawn in analysis/tag_layout.h.

#include <cstdint>

#include "analysis/stream_info.h"
#include "analysis/tag_layout.h"
#include "platform/file.h"

struct VbrHeader {
  enum Kind : uint8_t { None, Xing, Info, Vbri };
  Kind kind;
  uint32_t frames;      // as stated; 0 unless hasFrames
  uint32_t bytes;       // as stated; 0 unless hasBytes
  bool hasFrames;       // a field that does not lie whole inside the frame counts as absent
  bool hasBytes;
  uint32_t quality;     // Xing and Info: as stated; 0 unless hasQuality
  bool hasQuality;
  uint32_t lameOffset;  // Xing and Info: where the LAME extension starts in the frame, right
                        // behind the fields the flags name; 0 when none lies whole there
  uint8_t lameExtension[kLameLength];  // its bytes, where lameOffset is not 0
  uint32_t delay;       // the encoder delay and padding it states, in samples; 0 without one
  uint32_t padding;
};

// Reads the VBR header of one frame from its bytes: `frame` starts at the frame's first header
// byte and holds `available` bytes. Nothing past the frame's own length is read, also when more
// bytes are available. Kind None for a frame that holds none, for an unusable header and for a
// layer other than III.
VbrHeader ParseVbrHeader(const uint8_t* frame, uint32_t available);

// Looks for a VBR header in the first frame of the table (none in an empty table), reading the
// file without moving its position. A file that ends inside that frame is read as far as it goes.
// False, with kind None, when the read falls short with file.readError set.
bool FindVbrHeader(File& file, const FrameEntry* table, uint32_t frameCount, VbrHeader& out);
