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
    // Encoder delay and end padding in samples (LAME extension or VBRI), as
    // stated.
    bool has_delay_padding = false;
    std::uint16_t encoder_delay = 0;
    std::uint16_t end_padding = 0;
    // Samples of the frames before the first entry that the delay covers
    // whole (a leading carrier, a part's preroll): none of them is heard.
    std::uint32_t hidden_samples = 0;

    // The delay counted from the first entry on: below 0 when what is heard
    // starts inside the decoder's own delay, as a part's preroll makes it.
    std::int32_t entries_delay() const
    {
        return std::int32_t{encoder_delay} - static_cast<std::int32_t>(hidden_samples);
    }
};

// What a decoder's synthesis adds in front of the first sample; gapless
// players drop encoder delay plus this, and end padding less this.
inline constexpr unsigned kDecoderDelaySamples = 529;

struct FrameHeader;

// Looks for an encoder header in the bytes of one Layer III frame (frame[0]
// is the first header byte). Returns false, leaving info alone, when the
// frame is an audio frame.
bool parse_encoder_info(const std::uint8_t* frame, std::size_t length, const FrameHeader& header,
                        EncoderInfo& info);

const char* encoder_info_kind_name(EncoderInfo::Kind kind);

struct SideInfo;

// How many frames after the encoder header get no entries, first being the
// first of them:
// - a part's preroll: where the LAME-style delay plus the decoder's ends
//   exactly at a frame's end, the frames before are written only so that
//   the next decodes as in its source (see StreamWriter); gapless players
//   skip them whole;
// - otherwise a leading carrier: a silent first frame that only carries
//   reservoir bytes (as a save writes before a range it could not otherwise
//   join), which the delay covers whole.
// Neither is audio of the file.
std::uint32_t frames_before_entries(const EncoderInfo& info, const FrameHeader& first, const SideInfo& side);

class File;

// What the first frame of a plain MPEG file (after an ID3v2 tag) says as an
// encoder's Xing, Info or VBRI header; kind none when it is an audio frame.
EncoderInfo read_encoder_header(const File& file);

}  // namespace sondrel
