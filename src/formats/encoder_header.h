#pragma once

#include "stream/encoder_info.h"

namespace sondrel {

class File;

// What the first frame of a plain MPEG file (after an ID3v2 tag) says as an
// encoder's Xing, Info or VBRI header; kind none when it is an audio frame.
EncoderInfo read_encoder_header(const File& file);

}  // namespace sondrel
