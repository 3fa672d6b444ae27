/*
 * Finds the tags at both ends of a file, working inwards from the end: the ID3v1 tag must go
 * first, because an APEv2 footer is looked for right before it.
 */
#include "stream/stream_tags.h"

#include <cstring>

#include "stream/byte_order.h"
#include "stream/file.h"
#include "stream/stream_prefix.h"

namespace sondrel {

namespace {

constexpr std::uint64_t kId3v1Bytes = 128;
constexpr std::uint64_t kApeFooterBytes = 32;
constexpr std::uint32_t kApeHasHeader = 0x80000000u;

}  // namespace

StreamTags find_stream_tags(const File& file)
{
    StreamTags tags;
    tags.id3v2_bytes = id3v2_tag_size(file);
    std::uint64_t end = file.size();
    std::uint8_t id3v1[3];
    if (end >= tags.id3v2_bytes + kId3v1Bytes && file.read_exact(end - kId3v1Bytes, id3v1, 3) &&
        std::memcmp(id3v1, "TAG", 3) == 0)
        end -= kId3v1Bytes;
    // | "APETAGEX" | version 4 | size 4 (items and footer) | items 4 | flags 4 | reserved 8 |
    std::uint8_t footer[kApeFooterBytes];
    if (end >= tags.id3v2_bytes + kApeFooterBytes && file.read_exact(end - kApeFooterBytes, footer, sizeof footer) &&
        std::memcmp(footer, "APETAGEX", 8) == 0) {
        // The size field leaves out the APEv2 header: a field of 200 means 232 bytes when the flag
        // is set.
        const std::uint64_t size = le32(footer + 12) + ((le32(footer + 20) & kApeHasHeader) ? kApeFooterBytes : 0);
        // A size smaller than the footer, or one reaching into the leading tag, is ignored and the
        // block's start stays where it was.
        if (size >= kApeFooterBytes && size <= end - tags.id3v2_bytes) {
            end -= size;
            tags.has_apev2 = true;
        }
    }
    tags.trailing_offset = end;
    tags.trailing_bytes = file.size() - end;
    return tags;
}

}  // namespace sondrel
