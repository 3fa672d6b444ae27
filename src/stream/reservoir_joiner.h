#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "stream/output_frame.h"

namespace sondrel {

struct JoinStats {
    std::uint32_t joins = 0;            // ranges after the first that needed a prefix
    std::uint32_t grown_frames = 0;     // frames written at a higher bitrate to hold one
    std::uint32_t carriers = 0;         // silent frames added to hold one
    std::uint32_t silenced_frames = 0;  // frames whose reservoir was not there to be had
};

// Puts frames of consecutive ranges into one consistent bit reservoir
// without moving any frame's main data. Within a range every frame keeps
// its layout and main_data_begin. At the start of a range its prefix (the
// bytes its first frame reaches back for) is placed so that it ends right
// before that frame's header: in the free tail of the frame written before,
// which grows to a higher bitrate when the tail is short, or in a silent
// carrier frame when even the top bitrate gives no room, when nothing was
// written before, or when the frame before is of another format or layer.
// Output lags one frame: a frame leaves only when the next one has come (or
// at finish), so its tail can still take the next range's prefix.
class ReservoirJoiner {
public:
    // Called with each frame as it leaves, in output order; false stops.
    using Emit = std::function<bool(OutputFrame&)>;
    explicit ReservoirJoiner(Emit emit);

    // The buffer for the next frame; fill it (take_frame), then push().
    OutputFrame& incoming() { return *incoming_; }
    // prefix: the reservoir bytes a range's first frame reaches back for, as
    // far as they could be had (complete or not).
    bool push(bool range_start, const std::uint8_t* prefix, std::size_t prefix_bytes);
    bool finish();

    const JoinStats& stats() const { return stats_; }

private:
    // False on an emit failure; placed tells whether the bytes found a frame.
    bool place_prefix(const std::uint8_t* prefix, std::size_t bytes, bool& placed);
    bool release_held();

    Emit emit_;
    OutputFrame buffers_[3];
    OutputFrame* held_ = &buffers_[0];
    OutputFrame* incoming_ = &buffers_[1];
    OutputFrame* carrier_ = &buffers_[2];
    bool has_held_ = false;
    // Main-data bytes of the current range that the output holds before the
    // next frame: how far back its main_data_begin may reach.
    std::size_t reservoir_ = 0;
    JoinStats stats_;
};

}  // namespace sondrel
