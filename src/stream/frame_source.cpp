#include "stream/frame_source.h"

#include <new>

#include "stream/file.h"

namespace sondrel {

FrameSource* FrameSource::create()
{
    return new (std::nothrow) FrameSource;
}

FrameSource::~FrameSource() = default;

void FrameSource::add_references(std::uint32_t n)
{
    references_ += n;
}

void FrameSource::release_references(std::uint32_t n)
{
    references_ = n >= references_ ? 0 : references_ - n;
    if (references_ == 0)
        delete this;
}

void FrameSource::frame_added(const FrameEntry&) {}

void FrameSource::add_frame(std::uint64_t position_bits, std::uint16_t level, std::uint32_t sample_rate,
                            std::uint16_t channel_mode, std::uint16_t bitrate, std::uint16_t duration_ms,
                            std::uint32_t end_ms)
{
    FrameEntry entry;
    entry.position_bits = position_bits;
    entry.level = level;
    entry.sample_rate = sample_rate;
    entry.channel_mode = channel_mode;
    entry.bitrate = bitrate;
    entry.duration_ms = duration_ms;
    entry.end_ms = end_ms;
    try {
        entries_.append(entry);
    } catch (const std::bad_alloc&) {
        return;
    }
    add_references(1);
    frame_added(entries_.get(entries_.last_index()));
}

std::uint32_t FrameSource::span_ms(std::uint32_t first, std::uint32_t last) const
{
    return end_ms(last) - end_ms(first) + duration_ms(first);
}

}  // namespace sondrel
