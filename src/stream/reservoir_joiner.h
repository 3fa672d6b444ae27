#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "stream/output_frame.h"

namespace sondrel {

struct JoinStats {
    std::uint32_t joins = 0;            // ranges whose first frame needed a prefix
    std::uint32_t grown_frames = 0;     // frames written at a higher bitrate to hold one
    std::uint32_t shifted = 0;          // prefixes taken in by their range's own stuffing
    std::uint32_t carriers = 0;         // silent frames added to hold one
    std::uint32_t silenced_frames = 0;  // frames whose reservoir was not there to be had
};

// Puts frames of consecutive ranges into one consistent bit reservoir
// without changing any frame's main data. Within a range every frame keeps
// its layout; only the prefix of a range's first frame (the bytes it
// reaches back for) must be placed, in this order of preference:
// - in the free tail of the frame written before;
// - by growing that frame (same version, rate and mode only) or the range's
//   first frame itself (the prefix at the start of its area, the bytes it
//   gains after its own main data), or both with the prefix split between
//   them, whichever adds the fewest bytes;
// - when they cannot grow enough (at the top bitrate), by shifting the main
//   data of the range's first frames later into stuffing the range already
//   has (and the bytes its first frame gains), wherever down the range such
//   gaps lie, as long as every frame before them reaches back far enough;
// - in a silent carrier frame before the range.
// Output lags at least one frame: a frame leaves only when nothing placed
// later can change it.
class ReservoirJoiner {
public:
    // Called with each frame as it leaves, in output order; false stops.
    using Emit = std::function<bool(OutputFrame&)>;
    explicit ReservoirJoiner(Emit emit);
    ~ReservoirJoiner();

    // The buffer for the next frame; fill it (take_frame), then push().
    OutputFrame& incoming() { return *incoming_; }
    // prefix: the reservoir bytes a range's first frame reaches back for, as
    // far as they could be had (complete or not).
    bool push(bool range_start, const std::uint8_t* prefix, std::size_t prefix_bytes);
    bool finish();

    // Whether the next frames may pass by as they are: no prefix waits to be
    // taken in, and the range's own reservoir already holds as much as any
    // frame can reach back for.
    bool at_rest() const;
    // Frames of the range passed by (their main data areas area_bytes):
    // what waits leaves before them. False on an emit failure.
    bool pass(std::size_t area_bytes);

    const JoinStats& stats() const { return stats_; }
    // Whether a range's prefix still waits for the stuffing that takes it in.
    bool placing() const { return shifting_; }

    // How many frames after a range's first the stuffing that takes in its
    // prefix may lie. At the top bitrate that stuffing is often a hundred
    // frames away; the frames wait for it (about 3 KiB each).
    static constexpr std::size_t kShiftFrames = 4096;

private:
    // Where a frame's area and main data lie in one byte line that starts
    // with the part of the prefix the range's first frame takes.
    struct Extent {
        std::int64_t area_start = 0;
        std::int64_t area_end = 0;
        std::int64_t data_start = 0;
        std::int64_t data_end = 0;
    };
    // How the waiting prefix is taken in: bytes taken from the gap after
    // each frame's main data, from the range's first frame on. Planned as
    // the frames arrive, each looked at once.
    struct ShiftPlan {
        enum class Status { wait, fits, fails };
        Status status = Status::fails;
        std::size_t growth = 0;  // bytes the range's first frame gains
        std::vector<std::size_t> take;
        std::size_t left = 0;  // bytes no gap has taken yet
        Extent next;           // of the frame whose gap is taken next
    };
    // False on an emit failure.
    bool place_prefix(const std::uint8_t* prefix, std::size_t bytes);
    bool add_carrier();
    bool emit_waiting(std::size_t keep);
    static Extent extent_of(const OutputFrame& frame, std::int64_t area_start);
    ShiftPlan start_plan(std::size_t growth) const;
    void advance(ShiftPlan& plan, bool range_ended) const;
    // A frame joined the frames waiting for the prefix to be taken in, or
    // (range_ended) the range is over.
    bool go_on_shifting(bool range_ended);
    bool shift_in(const ShiftPlan& plan);
    OutputFrame* take_buffer();

    Emit emit_;
    std::vector<std::unique_ptr<OutputFrame>> buffers_;
    std::vector<OutputFrame*> free_;
    OutputFrame* incoming_ = nullptr;
    OutputFrame carrier_;
    // Frames not yet emitted, in output order: the last frame written (its
    // tail may still take the next range's prefix), or, while a prefix waits
    // to be shifted in, the range's frames from its first on.
    std::deque<OutputFrame*> waiting_;
    bool shifting_ = false;
    bool plans_started_ = false;
    ShiftPlan plain_plan_;  // the range's stuffing alone
    ShiftPlan grown_plan_;  // with the bytes the range's first frame gains
    // The prefix that waits, how much of it the free tail of the frame
    // before holds, and how the range's first frame may grow to take more.
    std::array<std::uint8_t, 512> prefix_{};
    std::size_t prefix_bytes_ = 0;
    std::size_t in_before_ = 0;
    FrameGrowth first_growth_;
    // Main-data bytes of the current range that the output holds before the
    // next frame: how far back its main_data_begin may reach.
    std::size_t reservoir_ = 0;
    JoinStats stats_;
};

}  // namespace sondrel
