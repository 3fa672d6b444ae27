#include "stream/side_info.h"

#include <algorithm>
#include <type_traits>

namespace sondrel {

SideInfoFields::SideInfoFields(SideInfo& s) : side(&s)
{
    const std::uint16_t* always = &kAlwaysPresent;
    for (unsigned gr = 0; gr < 2; ++gr) {
        for (unsigned ch = 0; ch < 2; ++ch) {
            GranuleInfo& g = s.granule[gr][ch];
            const std::uint16_t* wsf = &g.window_switching_flag;
            granule[gr][ch] = {{
                {12, 1, always, 0, &g.part2_3_length},
                {9, 1, always, 0, &g.big_values},
                {8, 1, always, 0, &g.global_gain},
                {4, 1, &lsf, 1, &g.scalefac_compress},
                {9, 1, &lsf, 0, &g.scalefac_compress},
                {1, 1, always, 0, &g.window_switching_flag},
                {2, 1, wsf, 0, &g.block_type},
                {1, 1, wsf, 0, &g.mixed_block_flag},
                {5, 2, wsf, 0, g.table_select},
                {3, 3, wsf, 0, g.subblock_gain},
                {5, 3, wsf, 1, g.table_select},
                {4, 1, wsf, 1, &g.region0_count},
                {3, 1, wsf, 1, &g.region1_count},
                {1, 1, &lsf, 1, &g.preflag},
                {1, 1, always, 0, &g.scalefac_scale},
                {1, 1, always, 0, &g.count1table_select},
            }};
        }
    }
}

namespace {

void skip(BitCursor& cursor, unsigned n)
{
    skip_bits(cursor, n);
}
void skip(BitReader& reader, unsigned n)
{
    reader.skip(n);
}

// The hot path of every scan: the rows' layout decoded from one wide look
// per granule (59 bits for MPEG-1, 63 otherwise, whichever the window
// switching). The tests hold it to the row walk.
template <bool Lsf>
void read_granule(BitReader& r, GranuleInfo& g)
{
    const WideBits w = r.peek_wide();
    auto field = [w](unsigned offset, unsigned width) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(w >> (128 - offset - width)) &
                                          ((1u << width) - 1u));
    };
    constexpr unsigned sfc_width = Lsf ? 9 : 4;
    constexpr unsigned wsf_at = 29 + sfc_width;
    constexpr unsigned rest_at = wsf_at + 1;
    constexpr unsigned tail_at = rest_at + 22;
    // | part2_3_length 12 | big_values 9 | global_gain 8 | scalefac_compress 4 or 9 |
    // | window_switching_flag 1 | 22 bits by the flag | preflag 1 (MPEG-1 only) |
    // | scalefac_scale 1 | count1table_select 1 |
    g.part2_3_length = field(0, 12);
    g.big_values = field(12, 9);
    g.global_gain = field(21, 8);
    g.scalefac_compress = field(29, sfc_width);
    g.window_switching_flag = field(wsf_at, 1);
    // Both layouts of the 22 bits are taken apart and the flag picks; absent
    // fields keep their values. Selecting instead of branching keeps the
    // data-dependent flag from costing a misprediction per granule.
    const bool ws = g.window_switching_flag != 0;
    // ws: | block_type 2 | mixed_block_flag 1 | table_select 2 x 5 | subblock_gain 3 x 3 |
    // else: | table_select 3 x 5 | region0_count 4 | region1_count 3 |
    g.block_type = ws ? field(rest_at, 2) : g.block_type;
    g.mixed_block_flag = ws ? field(rest_at + 2, 1) : g.mixed_block_flag;
    g.table_select[0] = ws ? field(rest_at + 3, 5) : field(rest_at, 5);
    g.table_select[1] = ws ? field(rest_at + 8, 5) : field(rest_at + 5, 5);
    g.table_select[2] = ws ? g.table_select[2] : field(rest_at + 10, 5);
    g.subblock_gain[0] = ws ? field(rest_at + 13, 3) : g.subblock_gain[0];
    g.subblock_gain[1] = ws ? field(rest_at + 16, 3) : g.subblock_gain[1];
    g.subblock_gain[2] = ws ? field(rest_at + 19, 3) : g.subblock_gain[2];
    g.region0_count = ws ? g.region0_count : field(rest_at + 15, 4);
    g.region1_count = ws ? g.region1_count : field(rest_at + 19, 3);
    if constexpr (!Lsf) {
        g.preflag = field(tail_at, 1);
        g.scalefac_scale = field(tail_at + 1, 1);
        g.count1table_select = field(tail_at + 2, 1);
        r.skip(tail_at + 3);
    } else {
        g.scalefac_scale = field(tail_at, 1);
        g.count1table_select = field(tail_at + 1, 1);
        r.skip(tail_at + 2);
    }
}

void read_granules(BitReader& r, SideInfo& side, std::uint16_t lsf)
{
    for (unsigned gr = 0; gr < side.granules; ++gr) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            if (lsf)
                read_granule<true>(r, side.granule[gr][ch]);
            else
                read_granule<false>(r, side.granule[gr][ch]);
        }
    }
}

void read_granules(BitCursor& cursor, SideInfoFields& fields)
{
    SideInfo& side = *fields.side;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            read_fields(cursor, fields.granule[gr][ch]);
}

template <class Reader>
void read_side_info_fields(Reader& reader, const FrameHeader& header, SideInfoFields& fields)
{
    SideInfo& side = *fields.side;
    const bool mpeg1 = header.ID == 1;
    const bool mono = header.mode == 3;
    fields.lsf = mpeg1 ? 0 : 1;
    side.granules = mpeg1 ? 2 : 1;
    side.channels = mono ? 1 : 2;

    skip(reader, header.header_bits);
    side.main_data_begin = static_cast<std::uint16_t>(take_bits(reader, mpeg1 ? 9 : 8));
    const unsigned private_width = mpeg1 ? (mono ? 5 : 3) : (mono ? 1 : 2);
    side.private_bits = static_cast<std::uint16_t>(take_bits(reader, private_width));
    if (mpeg1) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            const std::uint32_t bands = take_bits(reader, 4);
            for (unsigned band = 0; band < 4; ++band)
                side.scfsi[ch][band] = static_cast<std::uint16_t>((bands >> (3 - band)) & 1);
        }
    }

    if constexpr (std::is_same_v<Reader, BitReader>)
        read_granules(reader, side, fields.lsf);
    else
        read_granules(reader, fields);
    side.used_bits = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            side.used_bits += side.granule[gr][ch].part2_3_length;

    const unsigned overhead = header.header_bits + side_info_bits(header);
    side.own_main_data_bits = header.frame_bits > overhead ? header.frame_bits - overhead : 0;
}

}  // namespace

void read_side_info(BitReader frame_start, const FrameHeader& header, SideInfoFields& fields)
{
    read_side_info_fields(frame_start, header, fields);
}

void read_side_info(BitReader frame_start, const FrameHeader& header, SideInfo& side)
{
    SideInfoFields fields(side);
    read_side_info_fields(frame_start, header, fields);
}

void read_side_info(const BitCursor& frame_start, const FrameHeader& header, SideInfo& side)
{
    SideInfoFields fields(side);
    BitCursor cursor = frame_start;
    read_side_info_fields(cursor, header, fields);
}

void read_global_gains(BitReader r, const FrameHeader& header, SideInfo& side)
{
    const bool mpeg1 = header.ID == 1;
    const bool mono = header.mode == 3;
    side.granules = mpeg1 ? 2 : 1;
    side.channels = mono ? 1 : 2;
    // main_data_begin, private_bits and scfsi come first.
    const unsigned lead = mpeg1 ? (mono ? 9 + 5 + 4 : 9 + 3 + 8) : (mono ? 8 + 1 : 8 + 2);
    // A granule's rows take 59 bits for MPEG-1 and 63 otherwise; global_gain
    // is 21 bits into them.
    const unsigned stride = mpeg1 ? 59 : 63;
    r.skip(header.header_bits + lead + 21);
    unsigned at = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            BitReader gain = r;
            gain.skip(at);
            side.granule[gr][ch].global_gain = static_cast<std::uint16_t>(gain.read(8));
            at += stride;
        }
    }
}

std::uint16_t frame_level(const SideInfo& side)
{
    std::uint16_t level = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            level = std::max(level, side.granule[gr][ch].global_gain);
    return level;
}

}  // namespace sondrel
