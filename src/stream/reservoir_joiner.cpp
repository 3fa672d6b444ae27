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

std::size_t main_data_bytes(const OutputFrame& frame)
{
    return (frame.side.used_bits + 7) / 8;
}

// Writes bytes so that they end at the end of the frame's main-data area.
void put_at_area_end(OutputFrame& frame, const std::uint8_t* bytes, std::size_t count)
{
    std::memcpy(frame.bytes.data() + frame.size - count, bytes, count);
}

// The longer sizes a frame can take by bitrate and padding, smallest first,
// as the bytes each adds.
struct Growth {
    unsigned bitrate_index = 0;
    unsigned padding = 0;
    std::size_t added = 0;
};

std::vector<Growth> growths(const OutputFrame& frame)
{
    std::vector<Growth> out;
    for (unsigned index = frame.header.bitrate_index; index < 15; ++index) {
        for (unsigned padding = 0; padding < 2; ++padding) {
            FrameHeader h = frame.header;
            h.bitrate_index = static_cast<std::uint16_t>(index);
            h.padding_bit = static_cast<std::uint16_t>(padding);
            const std::size_t size = compute_frame_bits(h) / 8u;
            if (size > frame.size && size <= kMaxFrameBytes && (out.empty() || size - frame.size > out.back().added))
                out.push_back({index, padding, size - frame.size});
        }
    }
    return out;
}

// How a prefix is split between the frame before (its last `in_before`
// bytes, that frame grown by its growth) and the range's first frame (the
// rest at the start of its area, that frame grown by its growth).
struct Split {
    bool possible = false;
    const Growth* before = nullptr;  // none: no growth
    const Growth* first = nullptr;
    std::size_t in_before = 0;
    std::size_t added = SIZE_MAX;
};

// The split that adds the fewest bytes in all. When the first frame grows,
// its own main data must reach into its area (first_data bytes of it at
// most lie before), so that the bytes it gains can go right after it.
Split cheapest_split(std::size_t prefix, std::size_t tail, bool before_takes, const std::vector<Growth>& before,
                     const std::vector<Growth>& first, std::size_t first_data)
{
    Split best;
    auto consider = [&](const Growth* b, const Growth* f) {
        std::size_t room_before = before_takes ? tail + (b ? b->added : 0) : 0;
        if (f)
            room_before = std::min(room_before, first_data);
        const std::size_t room_first = f ? f->added : 0;
        const std::size_t added = (b ? b->added : 0) + (f ? f->added : 0);
        if (room_before + room_first < prefix || added >= best.added)
            return;
        best = {true, b, f, std::min(prefix, room_before), added};
    };
    for (std::size_t i = 0; i <= (before_takes ? before.size() : 0); ++i) {
        const Growth* b = i == 0 ? nullptr : &before[i - 1];
        for (std::size_t j = 0; j <= first.size(); ++j) {
            const Growth* f = j == 0 ? nullptr : &first[j - 1];
            if (b || f)
                consider(b, f);
        }
    }
    return best;
}

// The range's first frame grown to hold the end of its prefix at the start
// of its area (main_data_begin then reaches back only over the part the
// frame before holds), with the bytes it gained put right after its own
// main data, where they are its ancillary bytes and later frames, which
// count back from their own headers, do not see them.
void grow_first_frame(OutputFrame& frame, const Growth& growth, const std::uint8_t* prefix, std::size_t bytes,
                      std::size_t in_before)
{
    const std::size_t old_area = frame.area_bytes();
    std::vector<std::uint8_t> joined(prefix + in_before, prefix + bytes);
    const std::uint8_t* area = frame.bytes.data() + frame.area_offset();
    joined.insert(joined.end(), area, area + old_area);
    // Its main data starts at the prefix's first byte (or it is silent).
    const std::size_t needed = main_data_bytes(frame);
    const std::size_t own_end = std::min(needed > in_before ? needed - in_before : 0, joined.size());
    grow_frame(frame, growth.bitrate_index, growth.padding);
    std::uint8_t* out = frame.bytes.data() + frame.area_offset();
    const std::size_t gained = frame.area_bytes() - joined.size();
    std::memcpy(out, joined.data(), own_end);
    std::memset(out + own_end, 0, gained);
    std::memcpy(out + own_end + gained, joined.data() + own_end, joined.size() - own_end);
    rewrite_main_data_begin(frame, static_cast<std::uint16_t>(frame.side.main_data_begin == 0 ? 0 : in_before));
}

// Where each waiting frame's area and main data lie in one byte line that
// starts with the prefix.
struct Extent {
    std::int64_t area_start = 0;
    std::int64_t area_end = 0;
    std::int64_t data_start = 0;
    std::int64_t data_end = 0;
};

Extent extent_of(const OutputFrame& frame, std::int64_t area_start)
{
    Extent e;
    e.area_start = area_start;
    e.area_end = area_start + static_cast<std::int64_t>(frame.area_bytes());
    e.data_start = area_start - frame.side.main_data_begin;
    e.data_end = e.data_start + static_cast<std::int64_t>(main_data_bytes(frame));
    return e;
}

}  // namespace

ReservoirJoiner::ReservoirJoiner(Emit emit) : emit_(std::move(emit))
{
    incoming_ = take_buffer();
}

ReservoirJoiner::~ReservoirJoiner() = default;

OutputFrame* ReservoirJoiner::take_buffer()
{
    if (free_.empty()) {
        buffers_.push_back(std::make_unique<OutputFrame>());
        return buffers_.back().get();
    }
    OutputFrame* frame = free_.back();
    free_.pop_back();
    return frame;
}

bool ReservoirJoiner::emit_waiting(std::size_t keep)
{
    while (waiting_.size() > keep) {
        OutputFrame* frame = waiting_.front();
        waiting_.pop_front();
        free_.push_back(frame);
        if (!emit_(*frame))
            return false;
    }
    return true;
}

bool ReservoirJoiner::place_prefix(const std::uint8_t* prefix, std::size_t bytes, bool& placed)
{
    OutputFrame& first = *incoming_;
    OutputFrame* before = waiting_.empty() ? nullptr : waiting_.back();
    placed = true;
    ++stats_.joins;
    reservoir_ = bytes;
    const bool before_takes = before && before->layer3() && same_format(before->header, first.header);
    const std::size_t tail = before_takes ? before->free_tail_bytes() : 0;
    if (before_takes && tail >= bytes) {
        put_at_area_end(*before, prefix, bytes);
        return true;
    }
    const std::vector<Growth> before_growths = before_takes ? growths(*before) : std::vector<Growth>{};
    const std::vector<Growth> first_growths = growths(first);
    const Split split =
        cheapest_split(bytes, tail, before_takes, before_growths, first_growths, main_data_bytes(first));
    if (split.possible) {
        if (split.before) {
            grow_frame(*before, split.before->bitrate_index, split.before->padding);
            ++stats_.grown_frames;
        }
        if (split.in_before > 0)
            put_at_area_end(*before, prefix, split.in_before);
        if (split.first) {
            grow_first_frame(first, *split.first, prefix, bytes, split.in_before);
            ++stats_.grown_frames;
            reservoir_ = split.in_before;  // the rest is in its own area now
        }
        return true;
    }
    // Neither can grow enough: the free tail takes what it can, and stuffing
    // in the range's next frames may take the rest.
    if (tail > 0)
        put_at_area_end(*before, prefix, tail);
    if (!emit_waiting(0))
        return false;
    std::memcpy(prefix_.data(), prefix, bytes);
    prefix_bytes_ = bytes;
    if (first.side.main_data_begin == bytes) {
        shifting_ = true;
        shift_bytes_ = bytes - tail;
        return true;
    }
    if (!make_carrier(first.header, bytes, carrier_)) {
        placed = false;  // no frame of this format holds it: the next frame goes silent
        reservoir_ = 0;
        return true;
    }
    put_at_area_end(carrier_, prefix, bytes);
    ++stats_.carriers;
    return emit_(carrier_);
}

bool ReservoirJoiner::shift_into_gap(std::size_t before_gap)
{
    // One byte line: the prefix, then the areas of the frames up to the gap.
    const auto shift = static_cast<std::int64_t>(shift_bytes_);
    const std::uint8_t* part = prefix_.data() + (prefix_bytes_ - shift_bytes_);
    std::vector<std::uint8_t> line(part, part + shift);
    Extent last;
    std::int64_t at = shift;
    for (std::size_t k = 0; k <= before_gap; ++k) {
        const OutputFrame& frame = *waiting_[k];
        const std::uint8_t* area = frame.bytes.data() + frame.area_offset();
        line.insert(line.end(), area, area + frame.area_bytes());
        last = extent_of(frame, at);
        at = last.area_end;
    }
    // Everything up to the last moved frame's main data moves shift bytes
    // later; the gap after it loses as many (never bytes of the frame before).
    const std::int64_t gap = std::max<std::int64_t>(last.data_end, 0);
    line.erase(line.begin() + gap, line.begin() + gap + shift);
    std::size_t from = 0;
    for (std::size_t k = 0; k <= before_gap; ++k) {
        OutputFrame& frame = *waiting_[k];
        std::memcpy(frame.bytes.data() + frame.area_offset(), line.data() + from, frame.area_bytes());
        from += frame.area_bytes();
        rewrite_main_data_begin(frame, static_cast<std::uint16_t>(frame.side.main_data_begin - shift_bytes_));
    }
    reservoir_ -= std::min(reservoir_, shift_bytes_);
    ++stats_.shifted;
    shifting_ = false;
    return emit_waiting(1);
}

bool ReservoirJoiner::give_up_shifting()
{
    shifting_ = false;
    OutputFrame& first = *waiting_.front();
    if (make_carrier(first.header, prefix_bytes_, carrier_)) {
        put_at_area_end(carrier_, prefix_.data(), prefix_bytes_);
        ++stats_.carriers;
        if (!emit_(carrier_))
            return false;
    }
    return emit_waiting(1);
}

bool ReservoirJoiner::go_on_shifting()
{
    const std::size_t last = waiting_.size() - 1;
    if (last == 0)
        return true;
    Extent before = extent_of(*waiting_[0], static_cast<std::int64_t>(shift_bytes_));
    for (std::size_t k = 1; k < last; ++k)
        before = extent_of(*waiting_[k], before.area_end);
    const OutputFrame& frame = *waiting_[last];
    const Extent now = extent_of(frame, before.area_end);
    if (now.data_start - std::max<std::int64_t>(before.data_end, 0) >= static_cast<std::int64_t>(shift_bytes_))
        return shift_into_gap(last - 1);
    // A frame that moves must still reach back at least the shift.
    if (frame.side.main_data_begin < shift_bytes_ || waiting_.size() > kShiftFrames ||
        !same_format(frame.header, waiting_[0]->header))
        return give_up_shifting();
    return true;
}

bool ReservoirJoiner::end_shifting()
{
    Extent e = extent_of(*waiting_[0], static_cast<std::int64_t>(shift_bytes_));
    for (std::size_t k = 1; k < waiting_.size(); ++k)
        e = extent_of(*waiting_[k], e.area_end);
    // The free tail of the range's last frame.
    if (e.area_end - std::max<std::int64_t>(e.data_end, 0) >= static_cast<std::int64_t>(shift_bytes_))
        return shift_into_gap(waiting_.size() - 1);
    return give_up_shifting();
}

bool ReservoirJoiner::push(bool range_start, const std::uint8_t* prefix, std::size_t prefix_bytes)
{
    OutputFrame& next = *incoming_;
    if (shifting_ && (range_start || !next.layer3()) && !end_shifting())
        return false;
    if (!next.layer3()) {
        // Layer II carries no reservoir; the Layer III frame after it starts afresh.
        reservoir_ = 0;
    } else {
        if (range_start) {
            reservoir_ = 0;
            if (next.side.main_data_begin > prefix_bytes) {
                silence(next);  // its reservoir was never there to be had
                ++stats_.silenced_frames;
            }
            bool placed = false;
            if (prefix_bytes > 0 && !place_prefix(prefix, prefix_bytes, placed))
                return false;
        }
        if (next.side.main_data_begin > reservoir_) {
            silence(next);
            ++stats_.silenced_frames;
        }
        reservoir_ += next.area_bytes();
    }
    waiting_.push_back(incoming_);
    incoming_ = take_buffer();
    if (shifting_)
        return go_on_shifting();
    return emit_waiting(1);
}

bool ReservoirJoiner::finish()
{
    if (shifting_ && !end_shifting())
        return false;
    return emit_waiting(0);
}

}  // namespace sondrel
