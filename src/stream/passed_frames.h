#pragma once

#include <cstdint>
#include <vector>

#include "stream/frame_header.h"

namespace sondrel {

// Frames that leave the renderer exactly as their source holds them, read
// as one block: in the middle of a range, with no gain change, no CRC word
// to rewrite and the reservoir at rest, nothing about them changes.
struct PassedFrames {
    struct Frame {
        FrameHeader header;
        std::uint16_t size = 0;   // bytes
        std::uint16_t level = 0;  // its largest global_gain, as a scan finds it
    };
    std::vector<std::uint8_t> bytes;  // the frames, back to back
    std::vector<Frame> frames;
    std::uint32_t first_number = 0;  // the renderer's number of the first
};

}  // namespace sondrel
