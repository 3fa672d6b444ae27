/*
 * Finds the Xing, Info or VBRI header in a stream's first frame and works out how many samples
 * after it are never heard. read_encoder_header reads the first two frames' worth of bytes past
 * any ID3v2 tag, checks the first frame header and passes that frame to parse_encoder_info, which
 * tries the two tag layouts in turn. If one matches, the following frame's header and side
 * information go to frames_before_entries, whose count becomes hidden_samples.
 */
#include "stream/encoder_info.h"

#include <cstring>
#include <vector>

#include "stream/bit_reader.h"
#include "stream/byte_order.h"
#include "stream/encoder_tag_layout.h"
#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/side_info.h"
#include "stream/stream_prefix.h"

namespace sondrel {

namespace {

// Collects into a local and assigns it only on success, so a frame without the tag leaves info as
// it was, while a match replaces all of it, hidden_samples included.
bool parse_xing(const std::uint8_t* frame, std::size_t length, std::size_t at, EncoderInfo& info)
{
    if (at + 8 > length)
        return false;
    const bool is_xing = std::memcmp(frame + at, "Xing", 4) == 0;
    const bool is_info = std::memcmp(frame + at, "Info", 4) == 0;
    if (!is_xing && !is_info)
        return false;
    EncoderInfo found;
    found.kind = is_xing ? EncoderInfo::Kind::xing : EncoderInfo::Kind::info;
    const std::uint32_t flags = be32(frame + at + xing::kFlagsAt);
    // p moves past just the fields that the flags name, so where the extension starts depends on
    // them: at + 120 with all four, at + 116 without the byte count.
    std::size_t p = at + xing::kFieldsAt;
    if ((flags & xing::kHasFrames) && p + 4 <= length) {
        found.has_frame_count = true;
        found.frame_count = be32(frame + p);
        p += 4;
    }
    if ((flags & xing::kHasBytes) && p + 4 <= length) {
        found.has_byte_count = true;
        found.byte_count = be32(frame + p);
        p += 4;
    }
    if (flags & xing::kHasToc)
        p += xing::kTocBytes;
    if (flags & xing::kHasQuality)
        p += 4;
    // The delay and padding take 3 bytes from offset 21, so 24 bytes must be left; that also
    // covers the 4 letters compared next.
    if (p + lame::kDelayPaddingAt + 3 <= length) {
        const std::uint8_t* extension = frame + p;
        const bool tagged = std::memcmp(extension, "LAME", 4) == 0 || std::memcmp(extension, "Lavc", 4) == 0 ||
                            std::memcmp(extension, "Lavf", 4) == 0;
        if (tagged) {
            found.has_delay_padding = true;
            lame::read_delay_padding(extension, found.encoder_delay, found.end_padding);
        }
    }
    info = found;
    return true;
}

// VBRI sits 32 bytes after the 4-byte header, whatever the mode.
constexpr std::size_t kVbriOffset = 36;

bool parse_vbri(const std::uint8_t* frame, std::size_t length, EncoderInfo& info)
{
    const std::size_t at = kVbriOffset;
    // The last field read here, the frame count, ends 14 + 4 = 18 bytes into the tag.
    if (at + 18 > length || std::memcmp(frame + at, "VBRI", 4) != 0)
        return false;
    EncoderInfo found;
    found.kind = EncoderInfo::Kind::vbri;
    // | "VBRI" | version 2 | delay 2 | quality 2 | bytes 4 | frames 4 |
    found.has_delay_padding = true;
    // No end padding is read from this layout, so end_padding stays 0.
    found.encoder_delay = be16(frame + at + 6);
    found.has_byte_count = true;
    found.byte_count = be32(frame + at + 10);
    found.has_frame_count = true;
    found.frame_count = be32(frame + at + 14);
    info = found;
    return true;
}

}  // namespace

bool parse_encoder_info(const std::uint8_t* frame, std::size_t length, const FrameHeader& header,
                        EncoderInfo& info)
{
    // In MPEG-1 stereo both tags would start at byte 36 (4 + 32 bytes of side information), so
    // only their letters tell them apart.
    return parse_xing(frame, length, xing::tag_offset(header), info) || parse_vbri(frame, length, info);
}

const char* encoder_info_kind_name(EncoderInfo::Kind kind)
{
    switch (kind) {
    case EncoderInfo::Kind::xing: return "Xing";
    case EncoderInfo::Kind::info: return "Info";
    case EncoderInfo::Kind::vbri: return "VBRI";
    case EncoderInfo::Kind::none: break;
    }
    return "none";
}

std::uint32_t frames_before_entries(const EncoderInfo& info, const FrameHeader& first, const SideInfo& side)
{
    const unsigned samples = first.samples();
    if (!info.has_delay_padding || info.kind == EncoderInfo::Kind::vbri || first.layer != kLayerCodeIII || samples == 0)
        return 0;
    // A delay of 1775 gives 2304 samples, exactly two frames of 1152, so 2 is returned. A delay of
    // 1105 gives 1634, which ends inside the second frame: the first one is left out only if its
    // side information claims no main data.
    const unsigned skipped = info.encoder_delay + kDecoderDelaySamples;
    if (skipped % samples == 0)
        return skipped / samples;
    return side.used_bits == 0 && skipped >= samples ? 1 : 0;
}

EncoderInfo read_encoder_header(const File& file)
{
    EncoderInfo info;
    // The header frame and the start of the frame after it.
    std::vector<std::uint8_t> bytes(2 * kMaxFrameBytes + 8, 0);
    const std::int64_t got = file.read_at(id3v2_tag_size(file), bytes.data(), 2 * kMaxFrameBytes);
    // Too short for a header with its CRC word; a read error, -1, ends here as well. The 8 spare
    // zero bytes in the buffer keep BitReader's 64-bit loads inside it.
    if (got < 6)
        return info;
    BitReader reader(bytes.data(), 0);
    FrameHeader header;
    read_header(reader, header);
    // could_be_header must run first, as it is what computes frame_bits. A frame cut off by the
    // end of the file is not parsed.
    if (!could_be_header(header) || header.layer != kLayerCodeIII || header.frame_bits / 8 > got)
        return info;
    if (!parse_encoder_info(bytes.data(), header.frame_bits / 8u, header, info))
        return info;
    // The frames before the first entry, as the scan reads them.
    const std::size_t next = header.frame_bits / 8u;
    BitReader next_reader(bytes.data() + next, 0);
    FrameHeader next_header;
    // Header, CRC word and the longest side information take 4 + 2 + 32 = 38 bytes. With less than
    // 40 left, hidden_samples stays 0.
    if (static_cast<std::size_t>(got) >= next + 40) {
        read_header(next_reader, next_header);
        SideInfo side;
        if (could_be_header(next_header)) {
            // Starts again from the frame's first byte, since next_reader has already moved past
            // the header.
            read_side_info(BitReader(bytes.data() + next, 0), next_header, side);
            info.hidden_samples = frames_before_entries(info, next_header, side) * next_header.samples();
        }
    }
    return info;
}

}  // namespace sondrel
