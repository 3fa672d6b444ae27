#include "stream/side_info.h"

#include <algorithm>
#include <type_traits>

namespace sondrel {

SideInfoFields::SideInfoFields(SideInfo& s) : side(&s)
{
    using L = SideInfoLayout;
    const std::uint16_t* always = &kAlwaysPresent;
    for (unsigned gr = 0; gr < 2; ++gr) {
        for (unsigned ch = 0; ch < 2; ++ch) {
            GranuleInfo& g = s.granule[gr][ch];
            const std::uint16_t* wsf = &g.window_switching_flag;
            granule[gr][ch] = {{
                {L::kPart23LengthBits, 1, always, 0, &g.part2_3_length},
                {L::kBigValuesBits, 1, always, 0, &g.big_values},
                {L::kGlobalGainBits, 1, always, 0, &g.global_gain},
                {L::scalefac_compress_bits(false), 1, &lsf, 1, &g.scalefac_compress},
                {L::scalefac_compress_bits(true), 1, &lsf, 0, &g.scalefac_compress},
                {L::kWindowSwitchingBits, 1, always, 0, &g.window_switching_flag},
                {L::kBlockTypeBits, 1, wsf, 0, &g.block_type},
                {L::kMixedBlockBits, 1, wsf, 0, &g.mixed_block_flag},
                {L::kTableSelectBits, 2, wsf, 0, g.table_select},
                {L::kSubblockGainBits, 3, wsf, 0, g.subblock_gain},
                {L::kTableSelectBits, 3, wsf, 1, g.table_select},
                {L::kRegion0Bits, 1, wsf, 1, &g.region0_count},
                {L::kRegion1Bits, 1, wsf, 1, &g.region1_count},
                {L::preflag_bits(false), 1, &lsf, 1, &g.preflag},
                {L::kScalefacScaleBits, 1, always, 0, &g.scalefac_scale},
                {L::kCount1TableBits, 1, always, 0, &g.count1table_select},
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
    using L = SideInfoLayout;
    const WideBits w = r.peek_wide();
    auto field = [w](unsigned offset, unsigned width) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(w >> (128 - offset - width)) &
                                          ((1u << width) - 1u));
    };
    constexpr unsigned wsf_at = L::window_switching_at(Lsf);
    constexpr unsigned rest_at = L::block_fields_at(Lsf);
    constexpr unsigned tail_at = L::tail_at(Lsf);
    constexpr unsigned ts = L::kTableSelectBits;
    g.part2_3_length = field(0, L::kPart23LengthBits);
    g.big_values = field(L::kBigValuesAt, L::kBigValuesBits);
    g.global_gain = field(L::kGlobalGainAt, L::kGlobalGainBits);
    g.scalefac_compress = field(L::kScalefacCompressAt, L::scalefac_compress_bits(Lsf));
    g.window_switching_flag = field(wsf_at, L::kWindowSwitchingBits);
    // Both layouts of the block fields are taken apart and the flag picks;
    // absent fields keep their values. Selecting instead of branching keeps
    // the data-dependent flag from costing a misprediction per granule.
    const bool ws = g.window_switching_flag != 0;
    constexpr unsigned ws_tables_at = rest_at + L::kBlockTypeBits + L::kMixedBlockBits;
    constexpr unsigned ws_gains_at = ws_tables_at + 2 * ts;
    constexpr unsigned region0_at = rest_at + 3 * ts;
    g.block_type = ws ? field(rest_at, L::kBlockTypeBits) : g.block_type;
    g.mixed_block_flag = ws ? field(rest_at + L::kBlockTypeBits, L::kMixedBlockBits) : g.mixed_block_flag;
    g.table_select[0] = ws ? field(ws_tables_at, ts) : field(rest_at, ts);
    g.table_select[1] = ws ? field(ws_tables_at + ts, ts) : field(rest_at + ts, ts);
    g.table_select[2] = ws ? g.table_select[2] : field(rest_at + 2 * ts, ts);
    for (unsigned k = 0; k < 3; ++k)
        g.subblock_gain[k] = ws ? field(ws_gains_at + k * L::kSubblockGainBits, L::kSubblockGainBits)
                                : g.subblock_gain[k];
    g.region0_count = ws ? g.region0_count : field(region0_at, L::kRegion0Bits);
    g.region1_count = ws ? g.region1_count : field(region0_at + L::kRegion0Bits, L::kRegion1Bits);
    constexpr unsigned scale_at = tail_at + L::preflag_bits(Lsf);
    if constexpr (!Lsf)
        g.preflag = field(tail_at, L::preflag_bits(Lsf));
    g.scalefac_scale = field(scale_at, L::kScalefacScaleBits);
    g.count1table_select = field(scale_at + L::kScalefacScaleBits, L::kCount1TableBits);
    r.skip(L::granule_bits(Lsf));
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
    side.main_data_begin = static_cast<std::uint16_t>(take_bits(reader, SideInfoLayout::main_data_begin_bits(!mpeg1)));
    side.private_bits = static_cast<std::uint16_t>(take_bits(reader, SideInfoLayout::private_bits(!mpeg1, mono)));
    if (mpeg1) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            const std::uint32_t bands = take_bits(reader, SideInfoLayout::kScfsiBitsPerChannel);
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
    // Every global_gain sits at the same place in its granule whatever the
    // window switching; the places are worked out when compiling, as this
    // runs for every frame a scan reads.
    using L = SideInfoLayout;
    constexpr unsigned kMpeg1Mono = L::lead_bits(false, true) + L::kGlobalGainAt;
    constexpr unsigned kMpeg1 = L::lead_bits(false, false) + L::kGlobalGainAt;
    constexpr unsigned kLsfMono = L::lead_bits(true, true) + L::kGlobalGainAt;
    constexpr unsigned kLsf = L::lead_bits(true, false) + L::kGlobalGainAt;
    const unsigned stride = mpeg1 ? L::granule_bits(false) : L::granule_bits(true);
    r.skip(header.header_bits + (mpeg1 ? (mono ? kMpeg1Mono : kMpeg1) : (mono ? kLsfMono : kLsf)));
    unsigned at = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            BitReader gain = r;
            gain.skip(at);
            side.granule[gr][ch].global_gain = static_cast<std::uint16_t>(gain.read(SideInfoLayout::kGlobalGainBits));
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
