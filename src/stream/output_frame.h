#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream/frame_header.h"
#include "stream/side_info.h"

namespace sondrel {

struct FrameParser;

// One frame on its way to the output, byte aligned and out of the parser's
// ring, so that a held frame survives any refill or seek of the ring and can
// grow to a higher bitrate. The bytes are rewritten in place.
struct OutputFrame {
    // The longest frame, room for growth, and the slack BitReader needs.
    std::array<std::uint8_t, kMaxFrameBytes + 8> bytes{};
    std::uint16_t size = 0;  // bytes
    FrameHeader header;
    SideInfo side;
    std::uint64_t source_position_bits = 0;
    bool carrier = false;  // a silent frame that only carries reservoir bytes
    // Written before a range only so that its first frame decodes as in its
    // source (see with_preroll): no frame of the document.
    bool preroll = false;
    std::int64_t tag = -1;  // the user's mark (playback: the document frame index)

    bool layer3() const { return header.layer == kLayerCodeIII; }
    // Offset of the main-data area: after the header, CRC word and side information.
    std::size_t area_offset() const { return frame_head_bits(header) / 8u; }
    std::size_t area_bytes() const { return size > area_offset() ? size - area_offset() : 0; }
    // Bytes of the area after the frame's own main data, which no later frame
    // of its own stream needs once the frame is the last of a range.
    std::size_t free_tail_bytes() const;
};

// The frame the parser returned last, aligned to a byte.
void take_frame(const FrameParser& parser, OutputFrame& frame);

// Shifts every global_gain by the steps that take the frame's level to
// target (kKeepLevel keeps them), clamped to 0..255, and writes them into the
// bytes when they change. A target below 0 or above 255 still shifts every
// gain by its whole difference: a silent frame (level 0) can be made softer.
// A gain of 0 stays 0.
// Returns the frame's level afterwards.
std::uint16_t apply_target_level(OutputFrame& frame, std::int32_t target);
void rewrite_global_gain(OutputFrame& frame);
// A protected frame gets the CRC word of its bytes as they now stand.
void rewrite_crc(OutputFrame& frame);
void rewrite_main_data_begin(OutputFrame& frame, std::uint16_t value);
// No audio: part2_3_length, global_gain, scalefac_compress and
// main_data_begin become 0, written back through the side-information rows.
void silence(OutputFrame& frame);
// A longer size a frame can take by its bitrate and padding.
struct FrameGrowth {
    unsigned bitrate_index = 0;
    unsigned padding = 0;
    std::size_t added = 0;  // bytes
};
// Every longer size the frame can take, smallest first.
std::vector<FrameGrowth> growths_of(const OutputFrame& frame);
// Rewrites the header to the given bitrate index and padding and zero-fills
// the bytes the frame gains; false when that would not make it longer.
bool grow_frame(OutputFrame& frame, unsigned bitrate_index, unsigned padding);
// A silent Layer III frame of like's version, sampling frequency and mode,
// the smallest whose main-data area holds area_needed bytes, no CRC; false
// when no bitrate gives that room.
bool make_carrier(const FrameHeader& like, std::size_t area_needed, OutputFrame& frame);

}  // namespace sondrel
