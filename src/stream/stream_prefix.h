#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

// The frames of an ID3v2 tag of major version `version`, walked from the
// end of its header up to limit, as they lie in its bytes: read(at, out, n)
// gives n bytes at tag offset at; visit(id, at, bytes) is called for each
// frame (id NUL-terminated; bytes with the frame's header) and says whether
// to go on. The walk stops at padding, at a frame that would pass limit,
// where nothing more can be read, or where visit says so. The one reading of
// the frames' layout: | id 4 | size 4 (synchsafe from 2.4) | flags 2 |, in
// ID3v2.2 | id 3 | size 3 |.
struct Id3v2FrameWalk {
    enum class Stop { end, padding, visitor, past_limit };
    std::uint64_t end = 0;  // where the last frame walked over ends
    Stop stop = Stop::end;
};
Id3v2FrameWalk walk_id3v2_frames(unsigned version, std::uint64_t limit,
                                 const std::function<bool(std::uint64_t, std::uint8_t*, std::size_t)>& read,
                                 const std::function<bool(const char*, std::uint64_t, std::uint64_t)>& visit);
// Whether an id is a frame's: letters and digits.
bool names_id3v2_frame(const char* id);
// The header flags that leave a tag's frames where the walk finds them only
// when clear.
inline constexpr std::uint8_t kId3v2Unsynchronisation = 0x80;
inline constexpr std::uint8_t kId3v2ExtendedHeader = 0x40;

// Where the well-formed frames of a leading ID3v2 tag end (its padding
// counts to the declared end): where a search for the first audio frame
// starts when no frame follows the tag's declared size. 0 without a tag.
std::uint64_t id3v2_frames_end(const File& file);

// Whether the first frame-like header from offset on carries bitrate index
// 0 (free format, whose frame length only the distance between headers
// tells) and two more such headers follow it at one distance.
bool starts_free_format(const File& file, std::uint64_t offset);

}  // namespace sondrel
