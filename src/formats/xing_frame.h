#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "stream/output_frame.h"

namespace sondrel {

// What the header frame at the start of a written file says of the stream.
struct XingFields {
    bool vbr = false;            // "Xing"; otherwise "Info" (one bitrate throughout)
    std::uint32_t frames = 0;    // frames after the header frame
    bool has_bytes = true;       // left out when the count does not fit its 32 bits
    std::uint32_t bytes = 0;     // bytes from the header frame to the last frame's end
    std::array<std::uint8_t, 100> toc{};
    bool lame_tag = false;       // with encoder delay and padding for gapless players
    std::uint16_t encoder_delay = 0;
    std::uint16_t end_padding = 0;
    std::uint16_t music_crc = 0;  // CRC-16 of the frames after the header frame
};

// Where the frames of a stream start, kept for its seek table in bounded
// memory however long the stream: every stride-th frame, the stride
// doubling whenever the samples would pass their limit.
class SeekTableSampler {
public:
    void add(std::uint64_t offset);
    std::uint64_t frames() const { return frames_; }
    // Fills fields.toc (each entry the offset of the frame at that percent
    // of the frames, in 256ths of total_bytes), fields.bytes and
    // fields.has_bytes.
    void fill(std::uint64_t total_bytes, XingFields& fields) const;

private:
    static constexpr std::size_t kMaxSamples = 4096;
    std::vector<std::uint64_t> samples_;
    std::uint64_t stride_ = 1;
    std::uint64_t frames_ = 0;
};

// A frame of like's version, sampling frequency and mode, the smallest that
// holds the Xing fields and LAME extension, silent, with the fields filled in.
void build_xing_frame(const FrameHeader& like, const XingFields& fields, OutputFrame& frame);


}  // namespace sondrel
