#pragma once

#include <array>
#include <cstdint>

#include "stream/bit_cursor.h"
#include "stream/bit_reader.h"
#include "stream/field_descriptor.h"
#include "stream/frame_header.h"

namespace sondrel {

// Side information of one granule and channel (ISO/IEC 11172-3 names).
struct GranuleInfo {
    std::uint16_t part2_3_length = 0;
    std::uint16_t big_values = 0;
    std::uint16_t global_gain = 0;
    std::uint16_t scalefac_compress = 0;
    std::uint16_t window_switching_flag = 0;
    std::uint16_t block_type = 0;
    std::uint16_t mixed_block_flag = 0;
    std::uint16_t table_select[3] = {0, 0, 0};
    std::uint16_t subblock_gain[3] = {0, 0, 0};
    std::uint16_t region0_count = 0;
    std::uint16_t region1_count = 0;
    std::uint16_t preflag = 0;
    std::uint16_t scalefac_scale = 0;
    std::uint16_t count1table_select = 0;
};

// The side information's layout, written once: what comes before the
// granules, by version (lsf: MPEG-2 and MPEG-2.5) and channel count, and each
// granule's fields in order. The rows, the wide granule read, the gains-only
// read, the rewriters and the tests' bit writer derive from it.
struct SideInfoLayout {
    static constexpr unsigned granules(bool lsf) { return lsf ? 1 : 2; }
    // Each granule codes this many samples of every channel.
    static constexpr unsigned kGranuleSamples = 576;
    static constexpr unsigned main_data_begin_bits(bool lsf) { return lsf ? 8 : 9; }
    // The farthest any main_data_begin reaches: MPEG-1's wider field.
    static constexpr unsigned farthest_reach() { return (1u << main_data_begin_bits(false)) - 1; }
    static constexpr unsigned private_bits(bool lsf, bool mono) { return lsf ? (mono ? 1 : 2) : (mono ? 5 : 3); }
    static constexpr unsigned kScfsiBitsPerChannel = 4;  // MPEG-1 only
    static constexpr unsigned scfsi_bits(bool lsf, bool mono) { return lsf ? 0 : kScfsiBitsPerChannel * (mono ? 1 : 2); }
    // Bits from the end of the header (and CRC word) to the first granule.
    static constexpr unsigned lead_bits(bool lsf, bool mono)
    {
        return main_data_begin_bits(lsf) + private_bits(lsf, mono) + scfsi_bits(lsf, mono);
    }

    // | part2_3_length 12 | big_values 9 | global_gain 8 | scalefac_compress 4 or 9 |
    // | window_switching_flag 1 | 22 bits by the flag | preflag 1 (MPEG-1) |
    // | scalefac_scale 1 | count1table_select 1 |
    static constexpr unsigned kPart23LengthBits = 12;
    static constexpr unsigned kBigValuesBits = 9;
    static constexpr unsigned kGlobalGainBits = 8;
    static constexpr unsigned scalefac_compress_bits(bool lsf) { return lsf ? 9 : 4; }
    static constexpr unsigned kWindowSwitchingBits = 1;
    // window switching: | block_type 2 | mixed_block_flag 1 | table_select 2 x 5 | subblock_gain 3 x 3 |
    // otherwise:        | table_select 3 x 5 | region0_count 4 | region1_count 3 |
    static constexpr unsigned kBlockTypeBits = 2, kMixedBlockBits = 1, kTableSelectBits = 5, kSubblockGainBits = 3;
    static constexpr unsigned kRegion0Bits = 4, kRegion1Bits = 3;
    static constexpr unsigned kBlockFieldBits = 22;
    static constexpr unsigned preflag_bits(bool lsf) { return lsf ? 0 : 1; }
    static constexpr unsigned kScalefacScaleBits = 1, kCount1TableBits = 1;

    static constexpr unsigned kBigValuesAt = kPart23LengthBits;
    static constexpr unsigned kGlobalGainAt = kBigValuesAt + kBigValuesBits;
    static constexpr unsigned kScalefacCompressAt = kGlobalGainAt + kGlobalGainBits;
    static constexpr unsigned window_switching_at(bool lsf) { return kScalefacCompressAt + scalefac_compress_bits(lsf); }
    static constexpr unsigned block_fields_at(bool lsf) { return window_switching_at(lsf) + kWindowSwitchingBits; }
    static constexpr unsigned tail_at(bool lsf) { return block_fields_at(lsf) + kBlockFieldBits; }
    static constexpr unsigned granule_bits(bool lsf)
    {
        return tail_at(lsf) + preflag_bits(lsf) + kScalefacScaleBits + kCount1TableBits;
    }
};
static_assert(SideInfoLayout::kBlockTypeBits + SideInfoLayout::kMixedBlockBits + 2 * SideInfoLayout::kTableSelectBits +
                      3 * SideInfoLayout::kSubblockGainBits ==
                  SideInfoLayout::kBlockFieldBits,
              "the window-switching fields fill the block fields");
static_assert(3 * SideInfoLayout::kTableSelectBits + SideInfoLayout::kRegion0Bits + SideInfoLayout::kRegion1Bits ==
                  SideInfoLayout::kBlockFieldBits,
              "the long-block fields fill the block fields");
static_assert(SideInfoLayout::granule_bits(false) == 59 && SideInfoLayout::granule_bits(true) == 63);

struct SideInfo {
    std::uint16_t main_data_begin = 0;
    std::uint16_t private_bits = 0;
    std::uint16_t scfsi[2][4] = {};
    GranuleInfo granule[2][2] = {};  // [granule][channel]

    std::uint16_t granules = 0;  // 2 for MPEG-1, 1 otherwise
    std::uint16_t channels = 0;  // 1 for single channel, otherwise 2
    // Sum of part2_3_length over all granules and channels.
    std::uint32_t used_bits = 0;
    // Room for main data inside the frame itself.
    std::uint32_t own_main_data_bits = 0;
};

// The sixteen rows of every granule and channel, bound to one SideInfo, and
// the flag their MPEG-2 conditions refer to (set for MPEG-2 and MPEG-2.5,
// whose scalefac_compress is 9 bits wide and which have no preflag). Not
// copyable: the rows point into the side information and into lsf.
struct SideInfoFields {
    explicit SideInfoFields(SideInfo& side);
    SideInfoFields(const SideInfoFields&) = delete;
    SideInfoFields& operator=(const SideInfoFields&) = delete;
    SideInfo* side;
    std::uint16_t lsf = 0;
    std::array<FieldDescriptor, 16> granule[2][2];
};

// Reads the side information of a Layer III frame; frame_start stands on the
// frame's first sync bit. Absent fields keep the values they held.
void read_side_info(const BitCursor& frame_start, const FrameHeader& header, SideInfo& side);
void read_side_info(BitReader frame_start, const FrameHeader& header, SideInfo& side);
void read_side_info(BitReader frame_start, const FrameHeader& header, SideInfoFields& fields);

// Reads only what a level needs: granules, channels and every granule's
// part2_3_length, big_values and global_gain, which sit at fixed places
// whatever the window switching; all of the side information only when a
// granule may hold scalefactors alone. The other fields keep their values.
void read_level_fields(BitReader frame_start, const FrameHeader& header, SideInfo& side);

// Whether a granule codes any spectral value: digital silence has none
// (part2_3_length 0, or scalefactors alone), whatever its global_gain.
bool granule_codes_values(const SideInfo& side, const FrameHeader& header, unsigned gr, unsigned ch);

// The frame's level: the largest global_gain of the granules that code
// values, 0 for a frame of silence. A level shift still moves every
// global_gain of the frame.
std::uint16_t frame_level(const SideInfo& side, const FrameHeader& header);

}  // namespace sondrel
