#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/mpeg_player.h"
#include "document/frame_ref.h"

namespace sondrel {

// What one playback plays, taken from the document when it starts: the
// segments, every frame's target level and a share of every source. The
// playback thread reads only this, so nothing the document does afterwards
// (an edit, a save, closing it) can reach it. It also walks the ranges of
// the play modes and counts the play cursor along.
class PlayPlan {
public:
    PlayPlan(const FrameList& frames, const std::vector<Segment>& segments);

    // Frames first..last (document indexes), once or in a loop.
    bool StartRange(std::uint32_t first, std::uint32_t last, PlaySegment& segment);
    // Everything but frames a+1..b-1: 0..a, then b..the end.
    bool StartUnselected(std::uint32_t a, std::uint32_t b, PlaySegment& segment);
    // How the plan ends its turn: after turns turns, or, with turns 0, at
    // once unless *loop (read at the end of each turn; it may change while
    // the plan plays) says to start over.
    void SetLoop(const std::atomic<bool>* loop, unsigned turns);
    // The segment after the one playing; at the end, the start of the next
    // turn when the plan loops.
    bool Next(PlaySegment& next);
    // One buffer has played. True with the frame where the cursor jumps to,
    // false when it moves on by one.
    bool BufferPlayed(std::uint32_t& jump_to);
    // kKeepLevel for an unchanged frame and for one the plan does not hold.
    std::int32_t TargetLevel(std::int64_t frame) const;

private:
    bool Prepare(std::uint32_t first, std::uint32_t last, PlaySegment& segment);
    void TakeFrom(const Segment& s, std::uint32_t k, PlaySegment& out);

    std::vector<Segment> segments_;
    std::vector<std::shared_ptr<FrameSource>> sources_;
    std::vector<std::int32_t> levels_;
    std::uint32_t last_index_ = 0;
    const std::atomic<bool>* loop_ = nullptr;
    unsigned turns_ = 0;
    unsigned turn_ = 1;

    std::size_t segment_ = 0;
    std::uint32_t frames_left_ = 0;
    int phase_ = 0;  // 0: a range; 1 and 2: before and behind a selection
    std::uint32_t range_first_ = 0;
    std::uint32_t range_last_ = 0;
    std::uint32_t cursor_countdown_ = 0;
    std::uint32_t cursor_jump_frame_ = 0;
    std::uint32_t cursor_reload_ = 0;
};

}  // namespace sondrel
