#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace sondrel {

// A frame of an ID3v2.3 or 2.4 tag as it lies in the tag's bytes.
struct RawTagFrame {
    const char* id = nullptr;  // NUL-terminated
    std::size_t at = 0;        // the frame header's first byte
    std::size_t bytes = 0;     // header and body
};

// Calls visit for each frame of a tag held in memory, in the order they
// lie, up to its padding, and gives where they end (the padding starts);
// nothing when the frames cannot be walked in the bytes as they are (another
// version, tag-wide unsynchronisation, an extended header, a frame that
// runs past the end). Walking is cheap and takes no
// memory where TagLib's reading of every frame is not (a tag of millions of
// tiny frames).
std::optional<std::size_t> walk_tag_frames(const std::vector<std::uint8_t>& tag,
                                           const std::function<void(const RawTagFrame&)>& visit);

}  // namespace sondrel
