#pragma once

#include <cstdint>

namespace sondrel {

class File;

// Where a file's tags lie: an ID3v2 tag at its start, and the APEv2 and
// ID3v1 tags at its end (as one block: APEv2, then ID3v1).
struct StreamTags {
    std::uint64_t id3v2_bytes = 0;
    std::uint64_t trailing_offset = 0;
    std::uint64_t trailing_bytes = 0;
    bool has_apev2 = false;  // the trailing block begins with an APEv2 tag
};

StreamTags find_stream_tags(const File& file);

}  // namespace sondrel
