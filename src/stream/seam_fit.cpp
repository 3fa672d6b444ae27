#include "stream/seam_fit.h"

#include <algorithm>

#include "stream/frame_renderer.h"
#include "stream/frame_source.h"
#include "stream/range_reader.h"
#include "stream/reservoir_joiner.h"
#include "stream/side_info.h"

namespace sondrel {

namespace {

// The frames before a join's last one are read only so that it reaches its
// reservoir as it does mid-run: as many as hold the farthest main_data_begin.
constexpr std::uint32_t kMostLeadFrames = 64;

std::uint32_t lead_start(const SourceRange& before)
{
    std::uint32_t k = before.last;
    std::size_t areas = 0;
    for (FrameHeader header; k > before.first && before.last - k < kMostLeadFrames && areas < SideInfoLayout::farthest_reach(); --k) {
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

namespace {

// The joins (by the index of the run after them) that get a carrier when
// the runs are written one after another, as a save renders them.
std::vector<std::size_t> joins_with_carriers(const std::vector<SourceRange>& runs)
{
    std::vector<std::size_t> joins;
    std::size_t run = 0;
    bool carrier_waits = false;
    std::vector<std::int64_t> firsts;  // each run's first frame number
    FrameRenderer renderer(nullptr, [&](OutputFrame& frame, std::uint16_t) {
        if (frame.carrier) {
            carrier_waits = true;
            return true;
        }
        if (carrier_waits && frame.tag >= 0) {
            const auto k = static_cast<std::size_t>(
                std::upper_bound(firsts.begin(), firsts.end(), frame.tag) - firsts.begin() - 1);
            if (k > 0 && firsts[k] == frame.tag)
                joins.push_back(k);
        }
        carrier_waits = false;
        return true;
    });
    std::int64_t number = 0;
    for (const SourceRange& r : runs) {
        firsts.push_back(number);
        number += r.last - r.first + 1;
    }
    for (; run < runs.size(); ++run) {
        if (!renderer.begin(run == 0 ? with_preroll(runs[0]) : runs[run], static_cast<std::uint32_t>(firsts[run])))
            return joins;
        for (FrameRenderer::Step step = FrameRenderer::Step::frame; step != FrameRenderer::Step::range_end;) {
            step = renderer.step();
            if (step == FrameRenderer::Step::source_changed || step == FrameRenderer::Step::stopped)
                return joins;
        }
    }
    renderer.finish();
    return joins;
}

}  // namespace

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
    // A join judged alone may still take a carrier where short runs before
    // it leave the reservoir otherwise than their source: a move that did
    // not spare it is taken back, until the moves that stay all do.
    for (bool changed = !moves.empty(); changed;) {
        changed = false;
        const std::vector<std::size_t> carried = joins_with_carriers(runs);
        for (std::size_t m = moves.size(); m-- > 0;) {
            const std::size_t k = moves[m].join;
            if (std::find(carried.begin(), carried.end(), k) == carried.end())
                continue;
            moved_runs(runs[k - 1], runs[k], -moves[m].end_by, -moves[m].start_by, runs[k - 1], runs[k]);
            moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(m));
            changed = true;
        }
    }
    return moves;
}

}  // namespace sondrel
