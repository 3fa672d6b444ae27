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

struct SideInfo;

// Whether the first audio frame after the encoder header is a silent frame
// that only carries reservoir bytes (as a save writes before a range it
// could not otherwise join): it uses no bits, and the encoder delay covers
// all its samples, so gapless players drop it whole. Such a frame is
// reservoir, not audio: it gets no entry, and the delay loses its samples.
bool covered_leading_carrier(const EncoderInfo& info, const FrameHeader& header, const SideInfo& side);
void drop_leading_carrier(EncoderInfo& info, const FrameHeader& header);

class File;

// What the first frame of a plain MPEG file (after an ID3v2 tag) says as an
// encoder's Xing, Info or VBRI header; kind none when it is an audio frame.
EncoderInfo read_encoder_header(const File& file);

}  // namespace sondrel
