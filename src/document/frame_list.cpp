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

void FrameList::drop_unused_sources()
{
    std::vector<const FrameSource*> used;
    const FrameSource* last = nullptr;
    for (std::uint32_t i = 0; i < refs_.count(); ++i) {
        const FrameSource* source = refs_.get(i).source;
        if (source == last)
            continue;
        last = source;
        if (std::find(used.begin(), used.end(), source) == used.end())
            used.push_back(source);
    }
    std::erase_if(sources_, [&used](const std::shared_ptr<FrameSource>& s) {
        return std::find(used.begin(), used.end(), s.get()) == used.end();
    });
    last_held_ = nullptr;
}

}  // namespace sondrel
