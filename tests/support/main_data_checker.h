#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sondrel::test {

// One frame of a stream as a decoder sees it, worked out from the bytes
// alone, independently of the code under test.
struct CheckedFrame {
    std::uint64_t offset = 0;        // byte offset in the file
    unsigned layer = 0;              // raw code
    bool info_tag = false;           // a Xing/Info/VBRI frame
    bool silent = false;             // no granule uses any bit
    unsigned main_data_begin = 0;
    bool reservoir_ok = true;        // main_data_begin reaches only bytes that are there
    std::vector<std::uint8_t> side;  // side information with main_data_begin zeroed
    std::vector<std::uint8_t> main;  // the frame's main data, its part2_3_length bits
    std::uint32_t header_fixed = 0;  // header but bitrate, padding and CRC
};

// Walks a file frame by frame from its first frame (after an ID3v2 tag),
// following back-to-back frames until the bytes stop being frames, and
// rebuilds every Layer III frame's main data through main_data_begin.
std::vector<CheckedFrame> check_main_data(const std::vector<std::uint8_t>& file);

// The audio frames: neither info tags nor, with drop_silent, silent frames.
std::vector<CheckedFrame> audio_frames(const std::vector<CheckedFrame>& frames, bool drop_silent);

}  // namespace sondrel::test
