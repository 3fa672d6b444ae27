#include "formats/encoder_header.h"

#include <vector>

#include "stream/bit_reader.h"
#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/stream_prefix.h"

namespace sondrel {

EncoderInfo read_encoder_header(const File& file)
{
    EncoderInfo info;
    std::vector<std::uint8_t> bytes(kMaxFrameBytes + 8, 0);
    const std::int64_t got = file.read_at(id3v2_tag_size(file), bytes.data(), kMaxFrameBytes);
    if (got < 6)
        return info;
    BitReader reader(bytes.data(), 0);
    FrameHeader header;
    read_header(reader, header);
    if (header.syncword != 0x7FF || header.layer != kLayer3 || compute_frame_bits(header) == 0 ||
        header.frame_bits / 8 > got)
        return info;
    parse_encoder_info(bytes.data(), header.frame_bits / 8u, header, info);
    return info;
}

}  // namespace sondrel
