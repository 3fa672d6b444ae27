#pragma once

#include <cstdint>
#include <string>

namespace sondrel {

class File;

// What a file is when its first bytes name a container that holds no MPEG
// audio ("a FLAC file", "an empty file"); empty when they name none of them.
// A RIFF WAVE is judged by its format tag, which the L3-RIFF reader reads.
std::string foreign_format_name(const File& file);
// What a WAVE file of that format tag is ("a PCM WAV file (format 1)");
// empty for the tags of MPEG audio, an L3-RIFF file's.
std::string wave_format_name(std::uint16_t tag);

}  // namespace sondrel
