#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "stream/output_frame.h"
#include "stream/passed_frames.h"
#include "stream/source_range.h"

namespace sondrel {

struct FrameParser;

// Reads the frames of one range after another with one keep-mode parser:
// the entries' frames in order and nothing between them, so a frame the
// scan did not enter is never written, counted or played. Saving and
// playback both read through it.
class RangeReader {
public:
    enum class Result { frame, end, failed };

    RangeReader();
    ~RangeReader();
    RangeReader(const RangeReader&) = delete;
    RangeReader& operator=(const RangeReader&) = delete;

    // False when the parser could not be had.
    bool ok() const { return parser_ != nullptr; }
    // Starts reading a range; false when it names no frames of its source.
    bool begin(const SourceRange& range);
    // The next frame of the range, taken into frame. failed: the source no
    // longer holds a frame where its entry says.
    Result next(OutputFrame& frame);
    // Up to most of the range's next frames, read at once into block, as far
    // as each is a Layer III frame without a CRC word that begins where the
    // one before ended; never the range's first or last frame, which the
    // joiner places. False when not even one could be.
    bool next_block(std::uint32_t most, PassedFrames& block);
    // How many frames a block could hold from here.
    std::uint32_t block_room() const;

    // Of the frame last read: whether it starts its range, and the
    // reservoir bytes it reaches back for, as far as they could be had.
    bool range_start() const;
    const std::uint8_t* prefix() const;
    std::size_t prefix_bytes() const;
    // Whether the frame last read is one of the range's preroll frames.
    bool preroll() const { return preroll_; }

private:
    // Where frame k of the range's source starts: entry k, or below 0 its lead frames.
    std::uint64_t frame_bits(std::int64_t k) const;

    std::unique_ptr<FrameParser> parser_;
    SourceRange range_;
    std::int64_t next_ = 0;
    std::int64_t written_from_ = 0;
    bool preroll_ = false;
    bool parser_behind_ = false;  // a block was read past the parser
};

}  // namespace sondrel
