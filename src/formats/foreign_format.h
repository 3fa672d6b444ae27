#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

class File;

// What a file is when its first bytes name a container that holds no MPEG
// audio ("a FLAC file", "a PCM WAV file (format 1)"); empty when they name
// none of them. A RIFF WAVE whose format tag is MPEG audio is an L3-RIFF
// file and named by nothing here.
std::string foreign_format_name(const File& file);

// The WAVE format tags of MPEG audio: MPEG (Layer I/II) and MPEG Layer 3.
inline constexpr std::uint16_t kWaveFormatMpeg = 0x0050;
inline constexpr std::uint16_t kWaveFormatMpegLayer3 = 0x0055;

}  // namespace sondrel
