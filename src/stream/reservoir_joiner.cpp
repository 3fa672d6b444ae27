#include "stream/reservoir_joiner.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sondrel {

namespace {

bool same_format(const FrameHeader& a, const FrameHeader& b)
{
    return a.version_ext == b.version_ext && a.ID == b.ID && a.sampling_frequency == b.sampling_frequency &&
           a.mode == b.mode;
}

// Writes bytes so that they end at the end of the frame's main-data area.
void put_at_area_end(OutputFrame& frame, const std::uint8_t* bytes, std::size_t count)
{
    std::memcpy(frame.bytes.data() + frame.size - count, bytes, count);
}

// Grows the frame by the fewest bytes that give its tail `needed` more.
bool grow_for(OutputFrame& frame, std::size_t needed)
{
    for (unsigned index = frame.header.bitrate_index + 1u; index < 15; ++index) {
        for (unsigned padding = 0; padding < 2; ++padding) {
            FrameHeader h = frame.header;
            h.bitrate_index = static_cast<std::uint16_t>(index);
            h.padding_bit = static_cast<std::uint16_t>(padding);
            const std::size_t size = compute_frame_bits(h) / 8u;
            if (size >= frame.size + needed)
                return grow_frame(frame, index, padding);
        }
    }
    return false;
}

}  // namespace

ReservoirJoiner::ReservoirJoiner(Emit emit) : emit_(std::move(emit)) {}

bool ReservoirJoiner::release_held()
{
    if (!has_held_)
        return true;
    has_held_ = false;
    return emit_(*held_);
}

bool ReservoirJoiner::place_prefix(const std::uint8_t* prefix, std::size_t bytes, bool& placed)
{
    OutputFrame& next = *incoming_;
    placed = true;
    if (has_held_ && held_->layer3() && same_format(held_->header, next.header)) {
        ++stats_.joins;
        const std::size_t tail = held_->free_tail_bytes();
        if (tail >= bytes || grow_for(*held_, bytes - tail)) {
            if (tail < bytes)
                ++stats_.grown_frames;
            put_at_area_end(*held_, prefix, bytes);
            return true;
        }
    }
    if (!release_held())
        return false;
    if (!make_carrier(next.header, bytes, *carrier_)) {
        placed = false;  // no frame of this format holds it: the next frame goes silent
        return true;
    }
    put_at_area_end(*carrier_, prefix, bytes);
    ++stats_.carriers;
    return emit_(*carrier_);
}

bool ReservoirJoiner::push(bool range_start, const std::uint8_t* prefix, std::size_t prefix_bytes)
{
    OutputFrame& next = *incoming_;
    if (!next.layer3()) {
        // Layer II carries no reservoir; the Layer III frame after it starts afresh.
        reservoir_ = 0;
    } else {
        if (range_start) {
            reservoir_ = 0;
            bool placed = false;
            if (prefix_bytes > 0 && !place_prefix(prefix, prefix_bytes, placed))
                return false;
            if (placed)
                reservoir_ = prefix_bytes;
        }
        if (next.side.main_data_begin > reservoir_) {
            silence(next);
            ++stats_.silenced_frames;
        }
        reservoir_ += next.area_bytes();
    }
    if (!release_held())
        return false;
    std::swap(held_, incoming_);
    has_held_ = true;
    return true;
}

bool ReservoirJoiner::finish()
{
    return release_held();
}

}  // namespace sondrel
