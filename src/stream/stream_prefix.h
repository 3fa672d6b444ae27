#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel {

class File;

// | "ID3" | major | revision | flags | size: 4 x 7 bits, synchsafe |
inline constexpr std::size_t kId3v2HeaderBytes = 10;
// Whether the bytes begin an ID3v2 tag (version 2 or later), whatever its
// size field says.
bool names_id3v2(const std::uint8_t* header);
// The tag's whole size (header, body, footer) as its header gives it; 0
// when the bytes are no ID3v2 header or the size is not synchsafe.
std::uint64_t id3v2_size_in_header(const std::uint8_t* header);
// Sets the header's size field for a tag of tag_bytes in all.
void set_id3v2_size_in_header(std::uint8_t* header, std::uint64_t tag_bytes);

// Size in bytes of the ID3v2 tag (header, body and footer) at the very start
// of the file, or 0 when there is none. Only a tag followed by a valid frame
// header counts, so a damaged size falls back to the sync search.
std::uint64_t id3v2_tag_size(const File& file);

// Where the well-formed frames of a leading ID3v2 tag end (its padding
// counts to the declared end): where a search for the first audio frame
// starts when no frame follows the tag's declared size. 0 without a tag.
std::uint64_t id3v2_frames_end(const File& file);

// Whether the first frame-like header from offset on carries bitrate index
// 0 (free format, whose frame length only the distance between headers
// tells) and two more such headers follow it at one distance.
bool starts_free_format(const File& file, std::uint64_t offset);

}  // namespace sondrel
