#include "stream/seam_fit.h"

#include <algorithm>

#include "stream/frame_source.h"
#include "stream/range_reader.h"
#include "stream/reservoir_joiner.h"
#include "stream/side_info.h"

namespace sondrel {

namespace {

// The frames before a join's last one are read only so that it reaches its
// reservoir as it does mid-run: as many as hold the farthest main_data_begin.
constexpr std::size_t kFarthestReach = (1u << SideInfoLayout::main_data_begin_bits(false)) - 1;
constexpr std::uint32_t kMostLeadFrames = 64;

std::uint32_t lead_start(const SourceRange& before)
{
    std::uint32_t k = before.last;
    std::size_t areas = 0;
    for (FrameHeader header; k > before.first && before.last - k < kMostLeadFrames && areas < kFarthestReach; --k) {
        if (!before.source->read_frame_head(k - 1, header))
            break;
        areas += (header.frame_bits - frame_head_bits(header)) / 8u;
    }
    return k;
}

}  // namespace

bool join_needs_carrier(const SourceRange& before, const SourceRange& after)
{
    if (!before.valid() || !after.valid())
        return false;
    std::size_t carriers = 0;
    ReservoirJoiner joiner([](OutputFrame&) { return true; });
    RangeReader reader;
    // The last frame of before as it stands mid-run: its lead frames carry
    // no prefix (the first may go silent), so none of them is placed anew.
    SourceRange lead = before;
    lead.first = lead.reservoir_from = lead_start(before);
    lead.preroll = 0;
    if (!reader.ok() || !reader.begin(lead))
        return false;
    while (reader.next(joiner.incoming()) == RangeReader::Result::frame)
        if (!joiner.push(false, nullptr, 0))
            return false;
    carriers = joiner.stats().carriers;
    if (!reader.begin(after))
        return false;
    bool first = true;
    while (reader.next(joiner.incoming()) == RangeReader::Result::frame) {
        if (!joiner.push(first, reader.prefix(), reader.prefix_bytes()))
            return false;
        first = false;
        if (joiner.stats().carriers > carriers)
            return true;
        if (!joiner.placing())
            return false;
    }
    joiner.finish();
    return joiner.stats().carriers > carriers;
}

namespace {

bool moved_runs(const SourceRange& before, const SourceRange& after, int end_by, int start_by, SourceRange& moved_before,
                SourceRange& moved_after)
{
    const std::int64_t last = std::int64_t{before.last} + end_by;
    const std::int64_t first = std::int64_t{after.first} + start_by;
    if (last < before.first || last >= before.source->frame_count() || first < 0 || first > after.last)
        return false;
    moved_before = source_range(*before.source, before.first, static_cast<std::uint32_t>(last));
    moved_after = source_range(*after.source, static_cast<std::uint32_t>(first), after.last);
    return true;
}

}  // namespace

bool fitting_move(const SourceRange& before, const SourceRange& after, SeamMove& move)
{
    // Nearest first: one side moved, then both.
    constexpr std::pair<int, int> kTries[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto& [end_by, start_by] : kTries) {
        SourceRange moved_before;
        SourceRange moved_after;
        if (moved_runs(before, after, end_by, start_by, moved_before, moved_after) &&
            !join_needs_carrier(moved_before, moved_after)) {
            move = {0, end_by, start_by};
            return true;
        }
    }
    return false;
}

std::vector<SeamMove> fit_seams(std::vector<SourceRange>& runs)
{
    std::vector<SeamMove> moves;
    for (std::size_t k = 1; k < runs.size(); ++k) {
        SeamMove move;
        if (!join_needs_carrier(runs[k - 1], runs[k]) || !fitting_move(runs[k - 1], runs[k], move))
            continue;
        move.join = k;
        moved_runs(runs[k - 1], runs[k], move.end_by, move.start_by, runs[k - 1], runs[k]);
        moves.push_back(move);
    }
    return moves;
}

}  // namespace sondrel
