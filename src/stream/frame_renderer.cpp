/*
 * Frames are read into the slot joiner_ lends, and joiner_ calls finish_frame for each one it lets
 * go, which may be later than its push. A frame gets its number on the way in, so the level lookup
 * on the way out goes by frame.tag and not by next_frame_. A caller runs begin, then step until
 * the range ends, for each range in turn, and finish after the last. next_frame_ and the joiner
 * carry over from one range to the next.
 */
#include "stream/frame_renderer.h"

#include <algorithm>

#include "stream/frame_source.h"
#include "stream/gain_step.h"
#include "stream/side_info.h"

namespace sondrel {

FrameRenderer::FrameRenderer(TargetLevel target_level, Emit emit) : FrameRenderer(std::move(target_level), std::move(emit), {})
{
}

// The joiner's callback captures this, so the renderer must stay at one address while the joiner
// lives.
FrameRenderer::FrameRenderer(TargetLevel target_level, Emit emit, EmitPassed passed)
    : target_level_(std::move(target_level)),
      emit_(std::move(emit)),
      passed_(std::move(passed)),
      joiner_([this](OutputFrame& frame) { return finish_frame(frame); })
{
}

bool FrameRenderer::begin(const SourceRange& range, std::optional<std::uint32_t> first_frame)
{
    if (first_frame)
        next_frame_ = *first_frame;
    // Preroll frames change level as the frame they lead into does, so that
    // it overlaps with what it follows in the document.
    preroll_shift_.reset();
    // Looked up after next_frame_ is set, since the target is that of the first real frame. Source
    // level 180 with target 190 gives a shift of 10, so a preroll frame at 170 leaves at 180.
    if (range.preroll > 0 && range.valid() && target_level_)
        if (const std::int32_t target = target_level_(next_frame_); target != kKeepLevel)
            preroll_shift_ = target - std::int32_t{range.source->level(range.first)};
    return reader_.begin(range);
}

bool FrameRenderer::pass_block(bool& stopped)
{
    stopped = false;
    if (!passed_ || !joiner_.at_rest())
        return false;
    // As far as every frame keeps its gains.
    const std::uint32_t room = std::min(kBlockFrames, reader_.block_room());
    std::uint32_t keeping = 0;
    // With targets keep, keep, 190 the count ends at 2, and the third frame is left for a later
    // step.
    while (keeping < room && (!target_level_ || target_level_(next_frame_ + keeping) == kKeepLevel))
        ++keeping;
    if (keeping == 0 || !reader_.next_block(keeping, block_))
        return false;
    std::size_t area_bytes = 0;
    for (const PassedFrames::Frame& f : block_.frames)
        area_bytes += f.size - frame_head_bits(f.header) / 8u;
    block_.first_number = next_frame_;
    next_frame_ += static_cast<std::uint32_t>(block_.frames.size());
    // The range's last frame always follows one by one, for the joiner (and
    // for flush_frame).
    stopped = !joiner_.pass(area_bytes) || !passed_(block_);
    return true;
}

FrameRenderer::Step FrameRenderer::step()
{
    if (bool stopped = false; pass_block(stopped))
        return stopped ? Step::stopped : Step::frame;
    OutputFrame& frame = joiner_.incoming();
    switch (reader_.next(frame)) {
    case RangeReader::Result::end:
        return Step::range_end;
    case RangeReader::Result::failed:
        return Step::source_changed;
    case RangeReader::Result::frame:
        break;
    }
    frame.preroll = reader_.preroll();
    // Preroll takes no number: two such frames before frame 10 get -1 and -1, and the next gets
    // 10.
    frame.tag = frame.preroll ? std::int64_t{-1} : std::int64_t{next_frame_++};
    return joiner_.push(reader_.range_start(), reader_.prefix(), reader_.prefix_bytes()) ? Step::frame : Step::stopped;
}

bool FrameRenderer::finish()
{
    return joiner_.finish();
}

bool FrameRenderer::finish_frame(OutputFrame& frame)
{
    std::uint16_t level = 0;
    if (frame.carrier)
        frame.tag = -1;
    if (frame.layer3()) {
        if (frame.preroll)
            level = apply_target_level(frame, preroll_shift_ ? frame_level(frame.side, frame.header) + *preroll_shift_ : kKeepLevel);
        else if (!frame.carrier)
            level = apply_target_level(frame, target_level_ ? target_level_(static_cast<std::uint32_t>(frame.tag)) : kKeepLevel);
        // The CRC covers the side information, so it must follow the gain change.
        rewrite_crc(frame);
        last_layer3_ = frame.header;
    }
    return emit_(frame, level);
}

bool FrameRenderer::flush_frame(OutputFrame& frame) const
{
    return last_layer3_ && make_carrier(*last_layer3_, 0, frame);
}

}  // namespace sondrel
