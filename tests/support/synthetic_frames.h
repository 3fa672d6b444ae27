#pragma once

#include <cstdint>
#include <vector>

#include "support/bit_writer.h"

namespace sondrel::test {

// Layout of one synthetic frame. Defaults: MPEG-1 Layer III, 128 kbit/s,
// 44.1 kHz, joint stereo, no CRC word.
struct SynthFrame {
    unsigned version_ext = 1;
    unsigned id = 1;
    unsigned layer = 1;            // raw code: 1 = Layer III, 2 = Layer II
    unsigned protection_bit = 1;   // 0: a CRC word follows the header
    unsigned bitrate_index = 9;
    unsigned sampling_frequency = 0;
    unsigned padding_bit = 0;
    unsigned mode = 1;
    unsigned mode_extension = 0;  // bit 0: intensity stereo (joint stereo)
    unsigned crc_check = 0;
    unsigned main_data_begin = 0;
    unsigned private_bits = 0;  // 5 or 3 bits (MPEG-1 mono or not), 1 or 2 below
    // [granule][channel]
    unsigned global_gain[2][2] = {{100, 100}, {100, 100}};
    unsigned part2_3_length[2][2] = {{0, 0}, {0, 0}};
    unsigned big_values[2][2] = {{0, 0}, {0, 0}};
    unsigned scfsi[2] = {0, 0};  // MPEG-1: 4 bits per channel
    unsigned scalefac_compress[2][2] = {{0, 0}, {0, 0}};
    bool window_switching = false;
    // Fill byte of the main-data area (0 never contains a sync word).
    std::uint8_t fill = 0;
};

// Length in bits of the frame as the standard defines it.
unsigned synth_frame_bits(const SynthFrame& frame);

// Appends the frame (header, CRC word, side information, main data) at the
// writer's current bit position.
void write_synth_frame(BitWriter& writer, const SynthFrame& frame);

// Convenience presets.
SynthFrame mpeg2_frame();          // MPEG-2 Layer III, 64 kbit/s, 22.05 kHz stereo
SynthFrame mpeg25_mono_frame();    // MPEG-2.5 Layer III, 8 kbit/s, 8 kHz mono
SynthFrame layer2_frame();         // MPEG-1 Layer II, 128 kbit/s, 44.1 kHz

}  // namespace sondrel::test
