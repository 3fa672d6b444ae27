/*
 * Reads the bit-packed side information after a Layer III frame header and works out the frame's
 * level from it. A full read goes through one template: bit cursors walk descriptor rows bound to
 * the target, while bit readers cut each granule out of a single wide look. read_level_fields() is
 * the shorter path and falls back to the full read when scalefactor lengths could decide the
 * level. Reads leave absent fields untouched, so a conditional field means something only after
 * its flag or the version has been checked.
 */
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
            // The rows stand in bit order, and a row's flag must be read before the rows that
            // depend on it. The fourth entry is the flag value at which a row is absent: with lsf
            // 0 (MPEG-1) the 4-bit scalefac_compress row, marked 1, applies and the 9-bit one,
            // marked 0, does not. table_select appears twice because window switching sends two
            // tables and the other layout three.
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

// Two overloads under one name let read_side_info_fields() be written once for both kinds of
// reader.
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
    // Offsets count from the top of the 128-bit look, which holds the next unread bit first.
    // big_values, at offset 12 and 9 bits wide, is shifted down by 128 - 12 - 9 = 107 and masked
    // with 511.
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
    // For MPEG-1 the block fields start at bit 34. With window switching the tables sit at 37 and
    // the gains at 47, ending at 56; otherwise region0_count sits at 49 and region1_count at 53,
    // also ending at 56. That shared end is why the tail's offset does not depend on the flag.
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
    // Without a preflag its width is 0, so scalefac_scale moves up to the tail's first bit.
    constexpr unsigned scale_at = tail_at + L::preflag_bits(Lsf);
    if constexpr (!Lsf)
        g.preflag = field(tail_at, L::preflag_bits(Lsf));
    g.scalefac_scale = field(scale_at, L::kScalefacScaleBits);
    g.count1table_select = field(scale_at + L::kScalefacScaleBits, L::kCount1TableBits);
    r.skip(L::granule_bits(Lsf));
}

// The version is tested out here so that each read_granule instance has all its offsets fixed at
// compile time.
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

// The rows test fields.lsf through a pointer, so it must already be set for this frame's version.
void read_granules(BitCursor& cursor, SideInfoFields& fields)
{
    SideInfo& side = *fields.side;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            read_fields(cursor, fields.granule[gr][ch]);
}

// fields: the rows bound to side, which the bit cursor's walk reads through;
// the wide read needs none (building them costs more than the read).
template <class Reader>
void read_side_info_fields(Reader& reader, const FrameHeader& header, SideInfo& side, SideInfoFields* fields)
{
    const bool mpeg1 = header.ID == 1;
    const bool mono = header.mode == kChannelModeMono;
    const std::uint16_t lsf = mpeg1 ? 0 : 1;
    // Set before any row is walked, and on every call, since the same rows may serve frames of
    // different versions.
    if (fields)
        fields->lsf = lsf;
    side.granules = static_cast<std::uint16_t>(SideInfoLayout::granules(!mpeg1));
    side.channels = mono ? 1 : 2;

    skip(reader, header.header_bits);
    side.main_data_begin = static_cast<std::uint16_t>(take_bits(reader, SideInfoLayout::main_data_begin_bits(!mpeg1)));
    side.private_bits = static_cast<std::uint16_t>(take_bits(reader, SideInfoLayout::private_bits(!mpeg1, mono)));
    if (mpeg1) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            // The first bit sent belongs to band group 0: 1010 gives 1, 0, 1, 0. Other versions
            // skip this and leave scfsi as it was, which does no harm because scalefactor_bits()
            // consults it for MPEG-1 alone.
            const std::uint32_t bands = take_bits(reader, SideInfoLayout::kScfsiBitsPerChannel);
            for (unsigned band = 0; band < 4; ++band)
                side.scfsi[ch][band] = static_cast<std::uint16_t>((bands >> (3 - band)) & 1);
        }
    }

    // Only the cursor branch dereferences fields, so a BitReader caller may pass null and a
    // BitCursor caller may not.
    if constexpr (std::is_same_v<Reader, BitReader>)
        read_granules(reader, side, lsf);
    else
        read_granules(reader, *fields);
    // Started from zero because side may still hold the sum of an earlier frame.
    side.used_bits = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            side.used_bits += side.granule[gr][ch].part2_3_length;

    // A frame no longer than its own overhead gets room 0; the unsigned subtraction would
    // otherwise wrap to a huge value.
    const unsigned overhead = frame_head_bits(header);
    side.own_main_data_bits = header.frame_bits > overhead ? header.frame_bits - overhead : 0;
}

}  // namespace

// The wide read fills the bound SideInfo directly; the rows take no part in decoding, but their
// lsf is set to match the frame, so they fit what was read.
void read_side_info(BitReader frame_start, const FrameHeader& header, SideInfoFields& fields)
{
    read_side_info_fields(frame_start, header, *fields.side, &fields);
}

void read_side_info(BitReader frame_start, const FrameHeader& header, SideInfo& side)
{
    read_side_info_fields(frame_start, header, side, nullptr);
}

void read_side_info(const BitCursor& frame_start, const FrameHeader& header, SideInfo& side)
{
    // The rows point into side and into this local object, so they live for this one call. The
    // cursor is copied to leave the caller's position alone.
    SideInfoFields fields(side);
    BitCursor cursor = frame_start;
    read_side_info_fields(cursor, header, side, &fields);
}

void read_level_fields(BitReader r, const FrameHeader& header, SideInfo& side)
{
    // Kept because r moves past the header below, while the full read must start again at the
    // first sync bit.
    const BitReader frame_start = r;
    const bool mpeg1 = header.ID == 1;
    const bool mono = header.mode == kChannelModeMono;
    side.granules = static_cast<std::uint16_t>(SideInfoLayout::granules(!mpeg1));
    side.channels = mono ? 1 : 2;
    // Every granule's first three fields sit at the same place whatever the
    // window switching; the places are worked out when compiling, as this
    // runs for every frame a scan reads.
    using L = SideInfoLayout;
    // These come to 18 and 20 bits for MPEG-1 mono and stereo, and 9 and 10 for the other
    // versions.
    constexpr unsigned kMpeg1Mono = L::lead_bits(false, true);
    constexpr unsigned kMpeg1 = L::lead_bits(false, false);
    constexpr unsigned kLsfMono = L::lead_bits(true, true);
    constexpr unsigned kLsf = L::lead_bits(true, false);
    const unsigned stride = mpeg1 ? L::granule_bits(false) : L::granule_bits(true);
    r.skip(header.header_bits + (mpeg1 ? (mono ? kMpeg1Mono : kMpeg1) : (mono ? kLsfMono : kLsf)));
    // 12 + 9 + 8 = 29 bits, so one 32-bit read takes all three fields: the length is lead >> 17,
    // big_values is (lead >> 8) & 511 and the gain is lead & 255.
    constexpr unsigned kLeadFieldBits = L::kGlobalGainAt + L::kGlobalGainBits;
    std::uint16_t coded_level = 0;     // of granules with a big_values region
    std::uint16_t uncertain_level = 0;  // of granules that may hold scalefactors alone
    unsigned at = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr) {
        for (unsigned ch = 0; ch < side.channels; ++ch) {
            // Each granule is reached by a fresh copy of r skipped to its offset; at grows by a
            // whole granule per channel, in the order they are stored.
            BitReader fields = r;
            fields.skip(at);
            const std::uint32_t lead = fields.read(kLeadFieldBits);
            GranuleInfo& g = side.granule[gr][ch];
            g.part2_3_length = static_cast<std::uint16_t>(lead >> (kLeadFieldBits - L::kPart23LengthBits));
            g.big_values = static_cast<std::uint16_t>((lead >> L::kGlobalGainBits) & ((1u << L::kBigValuesBits) - 1));
            g.global_gain = static_cast<std::uint16_t>(lead & ((1u << L::kGlobalGainBits) - 1));
            if (g.part2_3_length != 0) {
                // The two maxima are kept apart to decide on the full read. With coded 150 and
                // uncertain 140 the level is 150 either way; with uncertain 160 the scalefactors
                // decide. When the full read is left out, frame_level() may judge the uncertain
                // granule from old fields, but its gain cannot raise the maximum.
                std::uint16_t& level = g.big_values != 0 ? coded_level : uncertain_level;
                level = std::max(level, g.global_gain);
            }
            at += stride;
        }
    }
    // Whether such a granule codes any value depends on its scalefactors'
    // length, which needs the rest of the side information; it only matters
    // when its gain would be the frame's level.
    if (uncertain_level > coded_level)
        read_side_info(frame_start, header, side);
}

namespace {

// Bits of a granule's scalefactors (part 2), ISO/IEC 11172-3 2.4.2.7 and
// ISO/IEC 13818-3 2.4.3.2.
unsigned scalefactor_bits(const SideInfo& side, const FrameHeader& header, unsigned gr, unsigned ch)
{
    const GranuleInfo& g = side.granule[gr][ch];
    // The flag is tested first because block_type keeps an older value when window switching is
    // off.
    const bool short_blocks = g.window_switching_flag != 0 && g.block_type == 2;
    if (header.ID == 1) {
        static constexpr std::uint8_t kSlen1[16] = {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4};
        static constexpr std::uint8_t kSlen2[16] = {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3};
        // slen1 is the width of each scalefactor in the lower bands and slen2 in the upper ones.
        // For scalefac_compress 15 they are 4 and 3, so a long block takes 11 * 4 + 10 * 3 = 74
        // bits and a pure short one 18 * 4 + 18 * 3 = 126.
        const unsigned slen1 = kSlen1[g.scalefac_compress & 15];
        const unsigned slen2 = kSlen2[g.scalefac_compress & 15];
        if (short_blocks)
            return (g.mixed_block_flag ? 17 : 18) * slen1 + 18 * slen2;
        static constexpr unsigned kBandsOfGroup[4] = {6, 5, 5, 5};
        unsigned bits = 0;
        // Only the second granule can reuse groups. In the 74-bit case, reusing group 0 saves 6 *
        // 4 bits and leaves 50.
        for (unsigned group = 0; group < 4; ++group)
            if (gr == 0 || side.scfsi[ch][group] == 0)  // a reused group is not sent again
                bits += kBandsOfGroup[group] * (group < 2 ? slen1 : slen2);
        return bits;
    }
    // Indexed by table, then block kind (long, short, mixed), then group; each entry is multiplied
    // by that group's scalefactor width.
    static constexpr std::uint8_t kBands[6][3][4] = {
        {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},      {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
        {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}}, {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
        {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},     {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
    };
    unsigned slen[4] = {0, 0, 0, 0};
    unsigned table = 0;
    unsigned sfc = g.scalefac_compress;
    // The second channel of a joint stereo frame with intensity coding on splits scalefac_compress
    // by other rules and uses tables 3 to 5.
    const bool intensity_channel = header.mode == 1 && (header.mode_extension & 1) != 0 && ch == 1;
    if (!intensity_channel) {
        if (sfc < 400) {
            // For example 245: 245 >> 4 is 15, giving widths 3 and 0, and 245 & 15 is 5, giving 1
            // and 1. A long block then takes 6 * 3 + 5 * 0 + 5 * 1 + 5 * 1 = 28 bits.
            slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
        } else if (sfc < 500) {
            sfc -= 400, table = 1;
            slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
        } else {
            // Widths not assigned in a branch stay 0, so their groups add nothing. The largest
            // 9-bit value, 511, becomes 11 here and gives widths 3 and 2.
            sfc -= 500, table = 2;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
        }
    } else {
        // The lowest bit plays no part in the widths. Halving leaves at most 255, which the ranges
        // below cover.
        sfc >>= 1;
        if (sfc < 180) {
            table = 3, slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = (sfc % 36) % 6;
        } else if (sfc < 244) {
            sfc -= 180, table = 4;
            slen[0] = (sfc % 64) >> 4, slen[1] = (sfc % 16) >> 2, slen[2] = sfc % 4;
        } else {
            sfc -= 244, table = 5;
            slen[0] = sfc / 3, slen[1] = sfc % 3;
        }
    }
    const unsigned blocks = short_blocks ? (g.mixed_block_flag ? 2 : 1) : 0;
    unsigned bits = 0;
    for (unsigned k = 0; k < 4; ++k)
        bits += kBands[table][blocks][k] * slen[k];
    return bits;
}

}  // namespace

bool granule_codes_values(const SideInfo& side, const FrameHeader& header, unsigned gr, unsigned ch)
{
    // The first two tests need only what read_level_fields() always reads; the last needs the full
    // side information. The comparison is strict: with 74 bits of scalefactors, a length of 74
    // codes nothing and 75 counts as coding values.
    const GranuleInfo& g = side.granule[gr][ch];
    if (g.part2_3_length == 0)
        return false;
    if (g.big_values != 0)
        return true;
    // Only the count1 region is left: it holds values when bits remain
    // after the scalefactors.
    return g.part2_3_length > scalefactor_bits(side, header, gr, ch);
}

std::uint16_t frame_level(const SideInfo& side, const FrameHeader& header)
{
    // A result of 0 can also come from coding granules whose gain is 0, so it does not by itself
    // prove silence.
    std::uint16_t level = 0;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            if (granule_codes_values(side, header, gr, ch))
                level = std::max(level, side.granule[gr][ch].global_gain);
    return level;
}

}  // namespace sondrel
