#pragma once

#include <cstdint>

#include "stream/bit_cursor.h"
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

// Reads the side information of a Layer III frame; frame_start stands on the
// frame's first sync bit. Absent fields keep the values they held.
void read_side_info(const BitCursor& frame_start, const FrameHeader& header, SideInfo& side);

// Largest global_gain over the frame's granules and channels.
std::uint16_t frame_level(const SideInfo& side);

}  // namespace sondrel
