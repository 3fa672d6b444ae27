#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sondrel::test {

// MPEG-1 Layer III, joint stereo, no CRC, at a bitrate index of the
// standard's table (9: 128 kbit/s, 14: 320 kbit/s) and a sampling
// frequency index (0: 44.1 kHz, 1: 48 kHz, 2: 32 kHz).
struct ReservoirLayout {
    unsigned bitrate_index = 9;
    unsigned sampling_frequency = 0;
    std::size_t frame_bytes() const;
    std::size_t area_bytes() const { return frame_bytes() - 36; }
};

// A stream laid out as an encoder lays out its reservoir: each frame's main
// data (needs[k] bytes of noise) starts where the previous one ended, but
// at most 511 bytes before the frame's own area. lead_in bytes are taken as
// if frames before the first had used them (a stream cut badly). Frame k's
// largest global_gain is 100 + k % 100.
std::vector<std::uint8_t> reservoir_stream(const ReservoirLayout& layout, const std::vector<std::size_t>& needs,
                                           std::size_t lead_in = 0);

}  // namespace sondrel::test
