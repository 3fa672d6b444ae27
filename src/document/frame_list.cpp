/*
 * Keeps one share per source for a frame list: a source is added when a frame first names it and
 * released once no run does.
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
    // The remembered source may just have gone; left set, hold() would skip it and leave its
    // frames unowned.
    last_held_ = nullptr;
}

}  // namespace sondrel
