#include "stream/reservoir_joiner.h"

#include "stream/side_info.h"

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

// How a prefix is split between the frame before (its last `in_before`
// bytes, that frame grown by its growth) and the range's first frame (the
// rest at the start of its area, that frame grown by its growth).
struct Split {
    bool possible = false;
    const FrameGrowth* before = nullptr;  // none: no growth
    const FrameGrowth* first = nullptr;
    std::size_t in_before = 0;
    std::size_t added = SIZE_MAX;
};

// The split that adds the fewest bytes in all (at equal cost: one frame grown
// rather than two, the frame before rather than the first). When the first frame grows,
// its own main data must reach into its area (first_data bytes of it at
// most lie before), so that the bytes it gains can go right after it.
Split cheapest_split(std::size_t prefix, std::size_t tail, bool before_takes, const std::vector<FrameGrowth>& before,
                     const std::vector<FrameGrowth>& first, std::size_t first_data)
{
    Split best;
    auto consider = [&](const FrameGrowth* b, const FrameGrowth* f) {
        std::size_t room_before = before_takes ? tail + (b ? b->added : 0) : 0;
        if (f)
            room_before = std::min(room_before, first_data);
        const std::size_t room_first = f ? f->added : 0;
        const std::size_t added = (b ? b->added : 0) + (f ? f->added : 0);
        if (room_before + room_first < prefix || added > best.added)
            return;
        // At the same cost, one frame grown rather than two, and the frame
        // before rather than the range's first.
        if (added == best.added && (f != nullptr) + (b != nullptr) >= (best.first != nullptr) + (best.before != nullptr) &&
            (f != nullptr || best.first == nullptr))
            return;
        best = {true, b, f, std::min(prefix, room_before), added};
    };
    for (std::size_t i = 0; i <= (before_takes ? before.size() : 0); ++i) {
        const FrameGrowth* b = i == 0 ? nullptr : &before[i - 1];
        for (std::size_t j = 0; j <= first.size(); ++j) {
            const FrameGrowth* f = j == 0 ? nullptr : &first[j - 1];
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
void grow_first_frame(OutputFrame& frame, const FrameGrowth& growth, const std::uint8_t* prefix, std::size_t bytes,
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

bool ReservoirJoiner::place_prefix(const std::uint8_t* prefix, std::size_t bytes)
{
    OutputFrame& first = *incoming_;
    OutputFrame* before = waiting_.empty() ? nullptr : waiting_.back();
    ++stats_.joins;
    reservoir_ = bytes;
    const bool before_takes = before && before->layer3() && same_format(before->header, first.header);
    const std::size_t tail = before_takes ? before->free_tail_bytes() : 0;
    if (before_takes && tail >= bytes) {
        put_at_area_end(*before, prefix, bytes);
        return true;
    }
    const std::vector<FrameGrowth> before_growths = before_takes ? growths_of(*before) : std::vector<FrameGrowth>{};
    const std::vector<FrameGrowth> first_growths = growths_of(first);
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
    // Neither can grow enough: the free tail takes what it can, the first
    // frame may still grow, and stuffing in the range's next frames may
    // take the rest.
    std::memcpy(prefix_.data(), prefix, bytes);
    prefix_bytes_ = bytes;
    const bool can_shift = first.side.main_data_begin == bytes;
    if (can_shift && tail > 0)
        put_at_area_end(*before, prefix, tail);
    if (!emit_waiting(0))
        return false;
    if (can_shift) {
        shifting_ = true;
        plans_started_ = false;
        in_before_ = tail;
        first_growth_ = {};
        if (!first_growths.empty() && main_data_bytes(first) >= tail)
            first_growth_ = first_growths.back();
        return true;
    }
    return add_carrier();
}

bool ReservoirJoiner::add_carrier()
{
    OutputFrame& first = shifting_ ? *waiting_.front() : *incoming_;
    if (!make_carrier(first.header, prefix_bytes_, carrier_)) {
        reservoir_ = 0;  // no frame of this format holds it: the next frame goes silent
        return true;
    }
    put_at_area_end(carrier_, prefix_.data(), prefix_bytes_);
    ++stats_.carriers;
    return emit_(carrier_);
}

ReservoirJoiner::Extent ReservoirJoiner::extent_of(const OutputFrame& frame, std::int64_t area_start)
{
    Extent e;
    e.area_start = area_start;
    e.area_end = area_start + static_cast<std::int64_t>(frame.area_bytes());
    e.data_start = area_start - frame.side.main_data_begin;
    e.data_end = e.data_start + static_cast<std::int64_t>(main_data_bytes(frame));
    return e;
}

ReservoirJoiner::ShiftPlan ReservoirJoiner::start_plan(std::size_t growth) const
{
    ShiftPlan plan;
    plan.status = ShiftPlan::Status::wait;
    plan.growth = growth;
    plan.left = prefix_bytes_ - in_before_;
    plan.next = extent_of(*waiting_.front(), static_cast<std::int64_t>(plan.left));
    return plan;
}

void ReservoirJoiner::advance(ShiftPlan& plan, bool range_ended) const
{
    const OutputFrame& first = *waiting_.front();
    while (plan.status == ShiftPlan::Status::wait) {
        const std::size_t k = plan.take.size();
        const OutputFrame& frame = *waiting_[k];
        const Extent e = plan.next;
        // A frame that moves must still reach back at least as far as it moves.
        if ((k > 0 && !same_format(frame.header, first.header)) || frame.side.main_data_begin < plan.left) {
            plan.status = ShiftPlan::Status::fails;
            return;
        }
        std::int64_t gap = 0;
        if (k + 1 < waiting_.size()) {
            plan.next = extent_of(*waiting_[k + 1], e.area_end);
            gap = plan.next.data_start;
        } else if (range_ended) {
            gap = e.area_end;
        } else {
            if (waiting_.size() > kShiftFrames)
                plan.status = ShiftPlan::Status::fails;
            return;
        }
        gap -= std::max<std::int64_t>(e.data_end, 0);
        gap = std::max<std::int64_t>(gap, 0) + static_cast<std::int64_t>(k == 0 ? plan.growth : 0);
        const std::size_t take = std::min(plan.left, static_cast<std::size_t>(gap));
        plan.take.push_back(take);
        plan.left -= take;
        if (plan.left == 0)
            plan.status = ShiftPlan::Status::fits;
        else if (k + 1 == waiting_.size())
            plan.status = ShiftPlan::Status::fails;  // the range ended
    }
}

bool ReservoirJoiner::shift_in(const ShiftPlan& plan)
{
    const std::size_t moved = plan.take.size();
    const std::size_t part = prefix_bytes_ - in_before_;
    std::vector<std::uint8_t> line(prefix_.begin() + static_cast<std::ptrdiff_t>(in_before_),
                                   prefix_.begin() + static_cast<std::ptrdiff_t>(prefix_bytes_));
    std::vector<std::int64_t> data_ends;
    Extent e;
    for (std::size_t k = 0; k < moved; ++k) {
        const OutputFrame& frame = *waiting_[k];
        e = extent_of(frame, k == 0 ? static_cast<std::int64_t>(part) : e.area_end);
        data_ends.push_back(std::max<std::int64_t>(e.data_end, 0));
        const std::uint8_t* area = frame.bytes.data() + frame.area_offset();
        line.insert(line.end(), area, area + frame.area_bytes());
    }
    // Each gap loses what it takes, from its end of main data on; the first
    // frame's growth adds its bytes there first. Later gaps first, so the
    // places of earlier ones hold.
    for (std::size_t k = moved; k-- > 0;) {
        const auto at = line.begin() + data_ends[k];
        const std::size_t added = k == 0 ? plan.growth : 0;
        if (added >= plan.take[k])
            line.insert(at, added - plan.take[k], std::uint8_t{0});
        else
            line.erase(at, at + static_cast<std::ptrdiff_t>(plan.take[k] - added));
    }
    if (plan.growth > 0) {
        grow_frame(*waiting_.front(), first_growth_.bitrate_index, first_growth_.padding);
        ++stats_.grown_frames;
    }
    std::size_t from = 0;
    std::size_t left = part;
    for (std::size_t k = 0; k < moved; ++k) {
        OutputFrame& frame = *waiting_[k];
        std::memcpy(frame.bytes.data() + frame.area_offset(), line.data() + from, frame.area_bytes());
        from += frame.area_bytes();
        rewrite_main_data_begin(frame, static_cast<std::uint16_t>(frame.side.main_data_begin - left));
        left -= plan.take[k];
    }
    reservoir_ = reservoir_ + plan.growth - std::min(reservoir_, part);
    ++stats_.shifted;
    shifting_ = false;
    return emit_waiting(1);
}

bool ReservoirJoiner::go_on_shifting(bool range_ended)
{
    if (!plans_started_) {
        plans_started_ = true;
        plain_plan_ = start_plan(0);
        grown_plan_ = first_growth_.added > 0 ? start_plan(first_growth_.added) : ShiftPlan{};
    }
    // The first frame grows only when the stuffing alone is not enough.
    advance(plain_plan_, range_ended);
    if (plain_plan_.status == ShiftPlan::Status::fits)
        return shift_in(plain_plan_);
    advance(grown_plan_, range_ended);
    if (grown_plan_.status == ShiftPlan::Status::fits)
        return shift_in(grown_plan_);
    if (plain_plan_.status == ShiftPlan::Status::wait || grown_plan_.status == ShiftPlan::Status::wait)
        return true;
    const bool ok = add_carrier();
    shifting_ = false;
    return ok && emit_waiting(1);
}

bool ReservoirJoiner::push(bool range_start, const std::uint8_t* prefix, std::size_t prefix_bytes)
{
    OutputFrame& next = *incoming_;
    if (shifting_ && (range_start || !next.layer3()) && !go_on_shifting(true))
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
            if (prefix_bytes > 0 && !place_prefix(prefix, prefix_bytes))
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
        return go_on_shifting(false);
    return emit_waiting(1);
}

bool ReservoirJoiner::at_rest() const
{
    return !shifting_ && reservoir_ >= SideInfoLayout::farthest_reach();
}

bool ReservoirJoiner::pass(std::size_t area_bytes)
{
    if (!emit_waiting(0))
        return false;
    reservoir_ += area_bytes;
    return true;
}

bool ReservoirJoiner::finish()
{
    if (shifting_ && !go_on_shifting(true))
        return false;
    return emit_waiting(0);
}

}  // namespace sondrel
