#include "stream/frame_renderer.h"

#include "stream/gain_step.h"

namespace sondrel {

FrameRenderer::FrameRenderer(TargetLevel target_level, Emit emit)
    : target_level_(std::move(target_level)),
      emit_(std::move(emit)),
      joiner_([this](OutputFrame& frame) { return finish_frame(frame); })
{
}

bool FrameRenderer::begin(const SourceRange& range, std::optional<std::uint32_t> first_frame)
{
    if (first_frame)
        next_frame_ = *first_frame;
    return reader_.begin(range);
}

FrameRenderer::Step FrameRenderer::step()
{
    OutputFrame& frame = joiner_.incoming();
    switch (reader_.next(frame)) {
    case RangeReader::Result::end:
        return Step::range_end;
    case RangeReader::Result::failed:
        return Step::source_changed;
    case RangeReader::Result::frame:
        break;
    }
    frame.tag = next_frame_++;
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
        if (!frame.carrier)
            level = apply_target_level(frame, target_level_ ? target_level_(static_cast<std::uint32_t>(frame.tag)) : kKeepLevel);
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
