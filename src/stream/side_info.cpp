#include "stream/side_info.h"

#include <algorithm>
#include <array>

#include "stream/field_descriptor.h"

namespace sondrel {

namespace {

// The sixteen rows of one granule and channel. lsf is nonzero for MPEG-2 and
// MPEG-2.5, whose scalefac_compress is 9 bits wide and which have no preflag.
std::array<FieldDescriptor, 16> granule_fields(GranuleInfo& g, const std::uint16_t* lsf)
{
    const std::uint16_t* always = &kAlwaysPresent;
    const std::uint16_t* wsf = &g.window_switching_flag;
    return {{
        {12, 1, always, 0, &g.part2_3_length},
        {9, 1, always, 0, &g.big_values},
        {8, 1, always, 0, &g.global_gain},
        {4, 1, lsf, 1, &g.scalefac_compress},
        {9, 1, lsf, 0, &g.scalefac_compress},
        {1, 1, always, 0, &g.window_switching_flag},
        {2, 1, wsf, 0, &g.block_type},
        {1, 1, wsf, 0, &g.mixed_block_flag},
        {5, 2, wsf, 0, g.table_select},
        {3, 3, wsf, 0, g.subblock_gain},
        {5, 3, wsf, 1, g.table_select},
        {4, 1, wsf, 1, &g.region0_count},
        {3, 1, wsf, 1, &g.region1_count},
        {1, 1, lsf, 1, &g.preflag},
        {1, 1, always, 0, &g.scalefac_scale},
        {1, 1, always, 0, &g.count1table_select},
    }};
}

}  // namespace

void read_side_info(const BitCursor& frame_start, const FrameHeader& header, SideInfo& side)
{
    const bool mpeg1 = header.ID == 1;
    const bool mono = header.mode == 3;
    const std::uint16_t lsf = mpeg1 ? 0 : 1;

    side.granules = mpeg1 ? 2 : 1;
    side.channels = mono ? 1 : 2;

    BitCursor cursor = frame_start;
    skip_bits(cursor, header.header_bits);
    side.main_data_begin = static_cast<std::uint16_t>(read_bits(cursor, mpeg1 ? 9 : 8));
    const unsigned private_width = mpeg1 ? (mono ? 5 : 3) : (mono ? 1 : 2);
    side.private_bits = static_cast<std::uint16_t>(read_bits(cursor, private_width));
    if (mpeg1) {
        for (unsigned ch = 0; ch < side.channels; ++ch)
            for (unsigned band = 0; band < 4; ++band)
                side.scfsi[ch][band] = static_cast<std::uint16_t>(read_bits(cursor, 1));
    }

    side.used_bits = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            GranuleInfo& g = side.granule[gr][ch];
            read_fields(cursor, granule_fields(g, &lsf));
            side.used_bits += g.part2_3_length;
        }
    }

    const unsigned overhead = header.header_bits + side_info_bits(header);
    side.own_main_data_bits = header.frame_bits > overhead ? header.frame_bits - overhead : 0;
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
