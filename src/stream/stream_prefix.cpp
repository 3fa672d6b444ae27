#include "stream/stream_prefix.h"

#include "stream/bit_cursor.h"
#include "stream/file.h"
#include "stream/frame_header.h"

namespace sondrel {

namespace {

constexpr std::uint8_t kFooterFlag = 0x10;

bool frame_header_at(const File& file, std::uint64_t offset)
{
    std::uint8_t bytes[6] = {};
    if (!file.read_exact(offset, bytes, sizeof bytes))
        return false;
    BitCursor cursor{bytes, sizeof bytes, 0, 0, 0};
    if (read_bits(cursor, 11) != 0x7FF || peek_bits(cursor, 8) == 0xFF)
        return false;
    cursor = BitCursor{bytes, sizeof bytes, 0, 0, 0};
    FrameHeader header;
    read_header(cursor, header);
    return compute_frame_bits(header) != 0;
}

}  // namespace

std::uint64_t id3v2_tag_size(const File& file)
{
    // | "ID3" | major | revision | flags | size: 4 x 7 bits, syncsafe |
    std::uint8_t h[10] = {};
    if (!file.read_exact(0, h, sizeof h))
        return 0;
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return 0;
    std::uint64_t body = 0;
    for (int k = 6; k < 10; ++k) {
        if (h[k] & 0x80)
            return 0;
        body = body << 7 | h[k];
    }
    std::uint64_t size = 10 + body + ((h[5] & kFooterFlag) ? 10 : 0);
    return frame_header_at(file, size) ? size : 0;
}

}  // namespace sondrel
