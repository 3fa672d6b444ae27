#pragma once

#include <cstdint>

namespace sondrel {

class File;

// Size in bytes of the ID3v2 tag (header, body and footer) at the very start
// of the file, or 0 when there is none. Only a tag followed by a valid frame
// header counts, so a damaged size falls back to the sync search.
std::uint64_t id3v2_tag_size(const File& file);

// Whether the first frame-like header from offset on carries bitrate index
// 0 (free format, whose frame length only the distance between headers
// tells) and two more such headers follow it at one distance.
bool starts_free_format(const File& file, std::uint64_t offset);

}  // namespace sondrel
