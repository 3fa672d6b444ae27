/*
 * Reads the start of an MPEG file, past any ID3v2 tag, and parses its first frame as an encoder's
 * header. If that succeeds, the following frame is examined too, because it can change the result
 * through drop_leading_carrier. Each early return hands back info as it stands at that point.
 */
#include "formats/encoder_header.h"

#include <vector>

#include "stream/bit_reader.h"
#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/side_info.h"
#include "stream/stream_prefix.h"

namespace sondrel {

EncoderInfo read_encoder_header(const File& file)
{
    EncoderInfo info;
    // The header frame and the start of the frame after it.
    std::vector<std::uint8_t> bytes(2 * kMaxFrameBytes + 8, 0);
    const std::int64_t got = file.read_at(id3v2_tag_size(file), bytes.data(), 2 * kMaxFrameBytes);
    if (got < 6)
        return info;
    BitReader reader(bytes.data(), 0);
    FrameHeader header;
    read_header(reader, header);
    // The order matters: frame_bits is used only after compute_frame_bits has accepted the header,
    // and the frame must lie wholly within the bytes read.
    if (header.syncword != 0x7FF || header.layer != kLayer3 || compute_frame_bits(header) == 0 ||
        header.frame_bits / 8 > got)
        return info;
    if (!parse_encoder_info(bytes.data(), header.frame_bits / 8u, header, info))
        return info;
    // A leading carrier after it is reservoir, as the scan reads it.
    const std::size_t next = header.frame_bits / 8u;
    BitReader next_reader(bytes.data() + next, 0);
    FrameHeader next_header;
    // With fewer than 40 bytes of the second frame at hand, the result rests on the first frame
    // alone.
    if (static_cast<std::size_t>(got) >= next + 40) {
        read_header(next_reader, next_header);
        SideInfo side;
        if (next_header.syncword == 0x7FF && compute_frame_bits(next_header) != 0) {
            read_side_info(BitReader(bytes.data() + next, 0), next_header, side);
            if (covered_leading_carrier(info, next_header, side))
                drop_leading_carrier(info, next_header);
        }
    }
    return info;
}

}  // namespace sondrel
