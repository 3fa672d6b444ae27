#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel {

// What an encoder's header frame (Xing, Info or VBRI) says about the stream.
// That frame carries no audio and never becomes a frame entry.
struct EncoderInfo {
    enum class Kind { none, xing, info, vbri };
    Kind kind = Kind::none;
    bool has_frame_count = false;
    std::uint32_t frame_count = 0;
    bool has_byte_count = false;
    std::uint32_t byte_count = 0;
    // Encoder delay and end padding in samples (LAME extension or VBRI).
    bool has_delay_padding = false;
    std::uint16_t encoder_delay = 0;
    std::uint16_t end_padding = 0;
};

struct FrameHeader;

// Looks for an encoder header in the bytes of one Layer III frame (frame[0]
// is the first header byte). Returns false, leaving info alone, when the
// frame is an audio frame.
bool parse_encoder_info(const std::uint8_t* frame, std::size_t length, const FrameHeader& header,
                        EncoderInfo& info);

const char* encoder_info_kind_name(EncoderInfo::Kind kind);

}  // namespace sondrel
