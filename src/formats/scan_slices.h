#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "stream/frame_header.h"

namespace sondrel {

class File;

// What the scan enters for a frame a slice found.
struct SliceFrame {
    std::uint64_t position_bits = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t level = 0;
    std::uint16_t channel_mode = 0;
    std::uint16_t bitrate = 0;
};

// A run of frames found in one slice of a file, each beginning where the one
// before ended, of one Layer III format and with a valid header after it:
// frames a scan from the file's start enters as they are, once it reaches
// the run's first frame. The run is confirmed by its first frames; it ends
// before anything else (junk, a tag, another layer or format, the trailing
// tags) or at the first frame that begins in the next slice.
struct ScanSlice {
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t first_bits = kNone;  // where the run begins; kNone: no run
    std::uint64_t stop_bits = kNone;   // where its last frame ends
    FrameHeader format;                // of its first frame
    std::vector<SliceFrame> frames;
};

// The run of the bytes [from_byte, to_byte) of file, its frames ending by
// data_end_bits; nothing once stop is set or memory runs short.
ScanSlice scan_slice(const File& file, std::uint64_t from_byte, std::uint64_t to_byte, std::uint64_t data_end_bits,
                     std::size_t ring_bytes, const std::atomic<bool>& stop);

}  // namespace sondrel
