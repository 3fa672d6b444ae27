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

bool join_needs_carrier(const SourceRange& before, const SourceRange& after, const SourceRange* earlier)
{
    if (!before.valid() || !after.valid() || (earlier && !earlier->valid()))
        return false;
    // The carrier at the join is the one that leaves just before after's
    // first frame; frames are tagged 1 from after on.
    bool carrier_waits = false;
    bool first_out = false;
    bool needs = false;
    ReservoirJoiner joiner([&](OutputFrame& frame) {
        if (frame.carrier) {
            carrier_waits = true;
        } else {
            if (frame.tag == 1 && !first_out) {
                first_out = true;
                needs = carrier_waits;
            }
            carrier_waits = false;
        }
        return true;
    });
    RangeReader reader;
    if (!reader.ok())
        return false;
    // Frames read mid-run, as they stand: their lead frames carry no prefix
    // (the first may go silent), so none of them is placed anew.
    auto read_mid_run = [&](const SourceRange& run) {
        SourceRange lead = run;
        lead.first = lead.reservoir_from = lead_start(run);
        lead.preroll = 0;
        if (!reader.begin(lead))
            return false;
        while (reader.next(joiner.incoming()) == RangeReader::Result::frame) {
            joiner.incoming().tag = 0;
            if (!joiner.push(false, nullptr, 0))
                return false;
        }
        return true;
    };
    auto read_range = [&](const SourceRange& run, std::int64_t tag) {
        if (!reader.begin(run))
            return false;
        while (!first_out && reader.next(joiner.incoming()) == RangeReader::Result::frame) {
            joiner.incoming().tag = tag;
            if (!joiner.push(reader.range_start(), reader.prefix(), reader.prefix_bytes()))
                return false;
        }
        return true;
    };
    // A short run before the join may still be taking in its own prefix at
    // its end (shifted into its stuffing): it is read whole, after the run
    // before it, as the save reads it.
    const bool whole = earlier && before.last - before.first <= ReservoirJoiner::kShiftFrames;
    if (!(whole ? read_mid_run(*earlier) && read_range(before, 0) : read_mid_run(before)))
        return false;
    if (!read_range(after, 1))
        return false;
    if (!first_out)
        joiner.finish();
    return needs;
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

bool fitting_move(const SourceRange& before, const SourceRange& after, SeamMove& move, const SourceRange* earlier)
{
    // Nearest first: one side moved, then both.
    constexpr std::pair<int, int> kTries[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (const auto& [end_by, start_by] : kTries) {
        SourceRange moved_before;
        SourceRange moved_after;
        if (moved_runs(before, after, end_by, start_by, moved_before, moved_after) &&
            !join_needs_carrier(moved_before, moved_after, earlier)) {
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
        const SourceRange* earlier = k >= 2 ? &runs[k - 2] : nullptr;
        if (!join_needs_carrier(runs[k - 1], runs[k], earlier) || !fitting_move(runs[k - 1], runs[k], move, earlier))
            continue;
        move.join = k;
        moved_runs(runs[k - 1], runs[k], move.end_by, move.start_by, runs[k - 1], runs[k]);
        moves.push_back(move);
    }
    return moves;
}

}  // namespace sondrel
