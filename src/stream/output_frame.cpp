/*
 * Holds a frame as bytes together with its parsed header and side information, and edits the two
 * so that they keep agreeing. Gain, reservoir and silence edits change the parsed fields and write
 * them over the same bits; size changes write header bits and parse them again. None of these
 * edits renews the CRC word, so rewrite_crc has to come after the last of them.
 */
#include "stream/output_frame.h"

#include <algorithm>
#include <cstring>

#include "stream/frame_parser.h"
#include "stream/gain_step.h"

namespace sondrel {

namespace {

// Spans the whole buffer and not just frame.size, so make_carrier can write a header before the
// size is set.
BitCursor cursor_on(OutputFrame& frame)
{
    return BitCursor{frame.bytes.data(), static_cast<std::uint32_t>(frame.bytes.size()), 0, 0, 0};
}

constexpr unsigned kBitrateIndexBit = header_bit_of(&FrameHeader::bitrate_index);
constexpr unsigned kPaddingBit = header_bit_of(&FrameHeader::padding_bit);
constexpr unsigned kCrcBit = kHeaderWordBits;

// Brings the parsed header and its derived sizes back in line after header bits were written
// directly.
void reread_header(OutputFrame& frame)
{
    BitReader reader(frame.bytes.data(), 0);
    read_header(reader, frame.header);
    compute_frame_bits(frame.header);
}

}  // namespace

// used_bits counts from main_data_begin bytes before the area, so that many bytes lie in earlier
// frames. With 4001 bits, 501 bytes are needed; a main_data_begin of 200 leaves 301 in an area of
// 400, so 99 are free. If the earlier bytes hold everything, the whole area is free.
std::size_t OutputFrame::free_tail_bytes() const
{
    const std::size_t needed = (side.used_bits + 7) / 8;
    const std::size_t in_own_area = needed > side.main_data_begin ? needed - side.main_data_begin : 0;
    const std::size_t area = area_bytes();
    return in_own_area >= area ? 0 : area - in_own_area;
}

// preroll and tag keep what the frame object held before; the caller sets them.
void take_frame(const FrameParser& parser, OutputFrame& frame)
{
    frame.size = static_cast<std::uint16_t>(parser.header.frame_bits / 8);
    // Bytes past size are never read as frame content: growing zero-fills
    // what it adds.
    copy_frame_bytes(parser, 0, frame.bytes.data(), frame.size);
    frame.header = parser.header;
    frame.side = parser.side_info;
    frame.source_position_bits = parser.frame_start_bits;
    frame.carrier = false;
}

// Level 200 with target 190 gives -10 steps: gains 200, 150, 5 and 0 become 190, 140, 0 and 0. The
// level is measured again at the end because clamping can miss the target: target 300 ends at 255.
std::uint16_t apply_target_level(OutputFrame& frame, std::int32_t target)
{
    const std::uint16_t level = frame_level(frame.side, frame.header);
    if (target == kKeepLevel || target == level)
        return level;
    const std::int32_t steps = target - level;
    for (unsigned gr = 0; gr < frame.side.granules; ++gr) {
        for (unsigned ch = 0; ch < frame.side.channels; ++ch) {
            std::uint16_t& g = frame.side.granule[gr][ch].global_gain;
            // 0 is what encoders give a granule of silence; it stays
            // silence, as mp3gain keeps it.
            if (g != 0)
                g = static_cast<std::uint16_t>(std::clamp<std::int32_t>(g + steps, 0, kLargestGlobalGain));
        }
    }
    rewrite_global_gain(frame);
    return frame_level(frame.side, frame.header);
}

// The two skips and the write add up to one granule row, so the cursor lands on the next row,
// channels inside granules as the stream orders them.
void rewrite_global_gain(OutputFrame& frame)
{
    using L = SideInfoLayout;
    const FrameHeader& h = frame.header;
    const bool lsf = h.ID != 1;
    BitCursor cursor = cursor_on(frame);
    skip_bits(cursor, h.header_bits + L::lead_bits(lsf, h.mode == kChannelModeMono));
    for (unsigned gr = 0; gr < frame.side.granules; ++gr) {
        for (unsigned ch = 0; ch < frame.side.channels; ++ch) {
            skip_bits(cursor, L::kGlobalGainAt);
            write_bits(cursor, L::kGlobalGainBits, frame.side.granule[gr][ch].global_gain);
            skip_bits(cursor, L::granule_bits(lsf) - L::kGlobalGainAt - L::kGlobalGainBits);
        }
    }
}

void rewrite_crc(OutputFrame& frame)
{
    // A protection_bit of 0 means that a CRC word follows the header word.
    if (frame.header.protection_bit != 0)
        return;
    BitCursor cursor = cursor_on(frame);
    frame.header.crc_check = compute_layer3_crc(cursor, frame.header);
    skip_bits(cursor, kCrcBit);
    write_bits(cursor, kCrcWordBits, frame.header.crc_check);
}

// The field has 9 bits in MPEG-1 and 8 in the lower sampling frequencies, so value may be at most
// 511 or 255.
void rewrite_main_data_begin(OutputFrame& frame, std::uint16_t value)
{
    frame.side.main_data_begin = value;
    BitCursor cursor = cursor_on(frame);
    skip_bits(cursor, frame.header.header_bits);
    write_bits(cursor, SideInfoLayout::main_data_begin_bits(frame.header.ID != 1), value);
}

void silence(OutputFrame& frame)
{
    SideInfo& side = frame.side;
    for (unsigned gr = 0; gr < side.granules; ++gr) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            GranuleInfo& g = side.granule[gr][ch];
            g.part2_3_length = 0;
            g.global_gain = 0;
            g.scalefac_compress = 0;
        }
    }
    // With used_bits and main_data_begin both 0, free_tail_bytes reports the whole area as free.
    // The frame keeps its size.
    side.used_bits = 0;
    rewrite_main_data_begin(frame, 0);
    // The granule rows written back with the widths and conditions they were
    // read with; main_data_begin, private bits and scfsi lie before them.
    SideInfoFields fields(side);
    const bool lsf = frame.header.ID != 1;
    fields.lsf = lsf ? 1 : 0;
    BitCursor cursor = cursor_on(frame);
    skip_bits(cursor, frame.header.header_bits + SideInfoLayout::lead_bits(lsf, frame.header.mode == kChannelModeMono));
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            write_fields(cursor, fields.granule[gr][ch]);
}

std::vector<FrameGrowth> growths_of(const OutputFrame& frame)
{
    std::vector<FrameGrowth> out;
    // Starts at the frame's own index, since padding alone can add a byte, and ends at 14 because
    // 15 is not a valid bitrate. An MPEG-1 Layer III frame of 417 bytes at 128 kbit/s and 44.1 kHz
    // can gain 1 byte, then 105 or 106 at 160 kbit/s. Sizes that do not exceed the last one listed
    // are dropped, which keeps the list strictly rising.
    for (unsigned index = frame.header.bitrate_index; index < 15; ++index) {
        for (unsigned padding = 0; padding < 2; ++padding) {
            FrameHeader h = frame.header;
            h.bitrate_index = static_cast<std::uint16_t>(index);
            h.padding_bit = static_cast<std::uint16_t>(padding);
            const std::size_t size = compute_frame_bits(h) / 8u;
            if (size > frame.size && size <= kMaxFrameBytes && (out.empty() || size - frame.size > out.back().added))
                out.push_back({index, padding, size - frame.size});
        }
    }
    return out;
}

bool grow_frame(OutputFrame& frame, unsigned bitrate_index, unsigned padding)
{
    FrameHeader wanted = frame.header;
    wanted.bitrate_index = static_cast<std::uint16_t>(bitrate_index);
    wanted.padding_bit = static_cast<std::uint16_t>(padding);
    const std::size_t new_size = compute_frame_bits(wanted) / 8u;
    // Checked before any byte is written, so a refused frame is unchanged.
    if (new_size <= frame.size || new_size > kMaxFrameBytes)
        return false;
    BitCursor cursor = cursor_on(frame);
    skip_bits(cursor, kBitrateIndexBit);
    write_bits(cursor, kHeaderLayout[5].width, bitrate_index);
    // Bit offsets count from the start of the frame, so the second write needs a fresh cursor.
    cursor = cursor_on(frame);
    skip_bits(cursor, kPaddingBit);
    write_bits(cursor, kHeaderLayout[7].width, padding);
    // Bytes past the old size may be left over from a longer frame held here before.
    std::memset(frame.bytes.data() + frame.size, 0, new_size - frame.size);
    frame.size = static_cast<std::uint16_t>(new_size);
    reread_header(frame);
    return true;
}

bool make_carrier(const FrameHeader& like, std::size_t area_needed, OutputFrame& frame)
{
    // Sizes rise with index and padding, so the first that fits is the smallest. For 100 bytes in
    // MPEG-1 stereo at 44.1 kHz, the 36 head bytes make 136: 40 kbit/s gives at most 131, so 48
    // kbit/s with 156 is taken.
    for (unsigned index = 1; index < 15; ++index) {
        for (unsigned padding = 0; padding < 2; ++padding) {
            // Like's version, rate, mode, copyright, original and emphasis
            // (ffmpeg takes a frame whose differ from the next for junk at
            // the start of a file); no CRC, no private bit.
            FrameHeader h = like;
            h.syncword = kSyncWord;
            h.layer = kLayerCodeIII;
            h.protection_bit = 1;
            h.bitrate_index = static_cast<std::uint16_t>(index);
            h.padding_bit = static_cast<std::uint16_t>(padding);
            h.private_bit = 0;
            // like may have had a CRC word, which this header must not count.
            h.header_bits = kHeaderWordBits;
            const std::size_t size = compute_frame_bits(h) / 8u;
            if (size == 0 || size < frame_head_bits(h) / 8u + area_needed)
                continue;
            // Zeroed side information reads as main_data_begin 0 and granules without data or
            // gain, which is what makes the frame silent. The parsed side is then read from these
            // bytes.
            frame.bytes.fill(0);
            BitCursor cursor = cursor_on(frame);
            write_header_word(cursor, h);
            frame.size = static_cast<std::uint16_t>(size);
            reread_header(frame);
            read_side_info(BitReader(frame.bytes.data(), 0), frame.header, frame.side);
            frame.source_position_bits = 0;
            frame.carrier = true;
            return true;
        }
    }
    return false;
}

}  // namespace sondrel
