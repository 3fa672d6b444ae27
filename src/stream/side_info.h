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

// Reads only what a level needs: granules, channels and every global_gain,
// which sit at fixed places whatever the window switching. The other fields
// keep their values.
void read_global_gains(BitReader frame_start, const FrameHeader& header, SideInfo& side);

// Largest global_gain over the frame's granules and channels.
std::uint16_t frame_level(const SideInfo& side);

}  // namespace sondrel
