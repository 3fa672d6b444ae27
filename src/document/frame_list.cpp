/*
 * Keeps a frame list's shares in its sources in step with the frames it names, and cuts runs down
 * to a range of list indexes.
 */
#include <algorithm>

#include "document/frame_ref.h"

namespace sondrel {

void FrameList::hold(FrameSource* source)
{
    // Runs of one source are the rule: most calls stop here.
    if (source == last_held_ || !source)
        return;
    last_held_ = source;
    // last_held_ remembers one source, so a list that alternates between two comes here and must
    // not add a second share.
    const bool held = std::any_of(sources_.begin(), sources_.end(),
                                  [source](const std::shared_ptr<FrameSource>& s) { return s.get() == source; });
    if (!held)
        sources_.push_back(source->shared_from_this());
}

void FrameList::drop_unused_sources(const std::vector<Segment>& runs)
{
    std::erase_if(sources_, [&runs](const std::shared_ptr<FrameSource>& s) {
        return std::none_of(runs.begin(), runs.end(), [&s](const Segment& run) { return run.source == s.get(); });
    });
    // The remembered source may just have been released; were it kept, a later append of it would
    // skip taking a share.
    last_held_ = nullptr;
}

std::vector<Segment> runs_within(const std::vector<Segment>& runs, std::uint32_t first, std::uint32_t last)
{
    std::vector<Segment> within;
    for (const Segment& s : runs) {
        const std::uint32_t a = std::max(first, s.firstDocIndex);
        const std::uint32_t b = std::min(last, s.lastDocIndex);
        if (a > b)
            continue;
        // Source frames 50..59 at list indexes 10..19, cut to 12..15, give source frames 52..55.
        const std::uint32_t from = s.firstFrame + (a - s.firstDocIndex);
        within.push_back({s.source, from, from + (b - a), a, b, b - a + 1});
    }
    return within;
}

}  // namespace sondrel
