#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "stream/frame_header.h"
#include "stream/passed_frames.h"
#include "stream/range_reader.h"
#include "stream/reservoir_joiner.h"

namespace sondrel {

// Turns ranges of source frames into finished frames, in order: read with
// one keep-mode parser (RangeReader), joined into one bit reservoir
// (ReservoirJoiner), each frame's global gains shifted to its target level
// and its CRC word rewritten. Saving, split parts, playback and loudness
// all render through it, so a document plays and measures as it saves.
class FrameRenderer {
public:
    // The wanted level of a frame, by the number the renderer gives it
    // (kKeepLevel keeps its gains).
    using TargetLevel = std::function<std::int32_t(std::uint32_t frame)>;
    // Each finished frame as it leaves; level is its level afterwards (0 for
    // carriers and other layers). frame.tag holds its number, -1 for a
    // carrier or a preroll frame. False stops the rendering.
    using Emit = std::function<bool(OutputFrame& frame, std::uint16_t level)>;

    // Frames that pass as a block (see PassedFrames); false stops.
    using EmitPassed = std::function<bool(const PassedFrames& frames)>;

    FrameRenderer(TargetLevel target_level, Emit emit);
    // With passed: runs of frames that nothing changes leave as blocks read
    // at once (a save); without, every frame leaves through emit.
    FrameRenderer(TargetLevel target_level, Emit emit, EmitPassed passed);
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    // False when the parser could not be had.
    bool ok() const { return reader_.ok(); }
    // Starts a range. Its frames are numbered from first_frame on, or on
    // from the frames before it when not given. False when the range names
    // no frames of its source.
    bool begin(const SourceRange& range, std::optional<std::uint32_t> first_frame = std::nullopt);

    enum class Step {
        frame,           // a frame of the range went in
        range_end,       // the range has no more frames
        source_changed,  // the source no longer holds a frame where its entry says
        stopped,         // emit said stop
    };
    // Reads the range's next frame and puts it through, or a block of the
    // frames after it that pass as they are; finished frames leave through
    // emit (a frame may wait for the one after it), blocks through passed.
    Step step();
    // Every frame still held goes out; false when emit said stop.
    bool finish();

    // A silent frame like the last Layer III frame that left: fed after it,
    // a decoder gives out that frame's sound. False when none has left.
    bool flush_frame(OutputFrame& frame) const;
    const JoinStats& stats() const { return joiner_.stats(); }

    // The most frames one block holds.
    static constexpr std::uint32_t kBlockFrames = 1024;

private:
    bool finish_frame(OutputFrame& frame);
    // A block passed, or nothing (emit said stop sets *stopped).
    bool pass_block(bool& stopped);

    TargetLevel target_level_;
    Emit emit_;
    EmitPassed passed_;
    PassedFrames block_;
    RangeReader reader_;
    ReservoirJoiner joiner_;
    std::uint32_t next_frame_ = 0;
    std::optional<FrameHeader> last_layer3_;
    std::optional<std::int32_t> preroll_shift_;  // steps; none: preroll frames keep their gains
};

}  // namespace sondrel
