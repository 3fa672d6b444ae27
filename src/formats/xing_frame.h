#pragma once

#include <array>
#include <cstdint>

#include "stream/output_frame.h"

namespace sondrel {

// What the header frame at the start of a written file says of the stream.
struct XingFields {
    bool vbr = false;            // "Xing"; otherwise "Info" (one bitrate throughout)
    std::uint32_t frames = 0;    // frames after the header frame
    std::uint32_t bytes = 0;     // bytes from the header frame to the last frame's end
    std::array<std::uint8_t, 100> toc{};
    bool lame_tag = false;       // with encoder delay and padding for gapless players
    std::uint16_t encoder_delay = 0;
    std::uint16_t end_padding = 0;
    std::uint16_t music_crc = 0;  // CRC-16 of the frames after the header frame
};

// A frame of like's version, sampling frequency and mode, the smallest that
// holds the Xing fields and LAME extension, silent, with the fields filled in.
void build_xing_frame(const FrameHeader& like, const XingFields& fields, OutputFrame& frame);

// The LAME tag's CRC-16 (reflected 0x8005, start 0), also for the music CRC.
std::uint16_t lame_crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);

}  // namespace sondrel
