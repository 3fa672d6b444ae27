#include "document/play_plan.h"

namespace sondrel {

// segments_ holds bare source pointers; the shares copied into sources_ keep them valid.
PlayPlan::PlayPlan(const FrameList& frames, const std::vector<Segment>& segments)
    : segments_(segments), sources_(frames.sources()), last_index_(frames.last_index())
{
    levels_.reserve(frames.count());
    for (std::uint32_t i = 0; i < frames.count(); ++i)
        levels_.push_back(frames.get(i).target_level());
}

std::int32_t PlayPlan::TargetLevel(std::int64_t frame) const
{
    return frame >= 0 && static_cast<std::uint64_t>(frame) < levels_.size() ? levels_[static_cast<std::size_t>(frame)]
                                                                             : kKeepLevel;
}

void PlayPlan::TakeFrom(const Segment& s, std::uint32_t k, PlaySegment& out)
{
    static_cast<SourceRange&>(out) = source_range(*s.source, s.firstFrame + k, s.lastFrame);
    frames_left_ += k;
    if (s.count >= frames_left_) {
        out.last = s.firstFrame + frames_left_ - 1;
        frames_left_ = 0;
    } else {
        out.last = s.lastFrame;
        frames_left_ -= s.count;
    }
}

bool PlayPlan::Prepare(std::uint32_t first, std::uint32_t last, PlaySegment& segment)
{
    if (levels_.empty() || first > last || last > last_index_)
        return false;
    frames_left_ = last - first + 1;
    segment_ = 0;
    while (segment_ < segments_.size() && segments_[segment_].lastDocIndex < first)
        ++segment_;
    if (segment_ >= segments_.size())
        return false;
    const Segment& s = segments_[segment_++];
    TakeFrom(s, first - s.firstDocIndex, segment);
    segment.first_index = first;
    return true;
}

bool PlayPlan::StartRange(std::uint32_t first, std::uint32_t last, PlaySegment& segment)
{
    phase_ = 0;
    range_first_ = first;
    range_last_ = last;
    cursor_jump_frame_ = first;
    cursor_countdown_ = cursor_reload_ = last - first + 1;
    return Prepare(first, last, segment);
}

bool PlayPlan::StartUnselected(std::uint32_t a, std::uint32_t b, PlaySegment& segment)
{
    if (levels_.empty())
        return false;
    phase_ = 1;
    range_first_ = a;
    range_last_ = b;
    cursor_jump_frame_ = 0;
    // Each part's count is its frames: the cursor jumps when its last has played.
    cursor_countdown_ = cursor_reload_ = a + 1;
    return Prepare(0, a, segment);
}

void PlayPlan::SetLoop(const std::atomic<bool>* loop, unsigned turns)
{
    loop_ = loop;
    turns_ = turns;
}

bool PlayPlan::Next(PlaySegment& next)
{
    next.first_index = -1;
    if (frames_left_ != 0 && segment_ < segments_.size()) {
        TakeFrom(segments_[segment_++], 0, next);
        return true;
    }
    if (phase_ == 1) {
        // The part before the selection is done: on to the part behind it.
        if (!Prepare(range_last_, last_index_, next))
            return false;
        phase_ = 2;
        cursor_jump_frame_ = range_last_;
        cursor_reload_ = last_index_ - range_last_ + 1;
        return true;
    }
    const bool again = turns_ > 0 ? turn_ < turns_ : loop_ && loop_->load();
    if (!again)
        return false;
    ++turn_;
    if (phase_ == 2) {
        phase_ = 1;
        cursor_jump_frame_ = 0;
        cursor_reload_ = range_first_ + 1;
        return Prepare(0, range_first_, next);
    }
    cursor_jump_frame_ = range_first_;
    cursor_reload_ = range_last_ - range_first_ + 1;
    return Prepare(range_first_, range_last_, next);
}

bool PlayPlan::BufferPlayed(std::uint32_t& jump_to)
{
    if (cursor_countdown_ > 0)
        --cursor_countdown_;
    if (cursor_countdown_ != 0)
        return false;
    jump_to = cursor_jump_frame_;
    cursor_countdown_ = cursor_reload_;
    return true;
}

}  // namespace sondrel
