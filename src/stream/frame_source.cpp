/*
 * Keeps a growing list of frame entries and returns to the file when a frame's header fields are
 * wanted. Both ways of adding end in add_entry, which stores the entry and then calls the
 * frame_added hook. Memory running out is reported as false or nullptr, not thrown.
 */
#include "stream/frame_source.h"

#include <new>

#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/side_info.h"

namespace sondrel {

std::shared_ptr<FrameSource> FrameSource::create()
{
    try {
        return std::make_shared<FrameSource>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FrameSource::~FrameSource() = default;

void FrameSource::frame_added(const FrameEntry&) {}

bool FrameSource::add_frame(std::uint64_t position_bits, std::uint16_t level, std::uint32_t sample_rate,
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
    return add_entry(entry);
}

bool FrameSource::add_entry(const FrameEntry& entry)
{
    // Taken before the append, so that a bad_alloc from the hook also removes the entry already
    // stored.
    const std::uint32_t before = entries_.count();
    try {
        entries_.append(entry);
        frame_added(entries_.get(entries_.last_index()));
    } catch (const std::bad_alloc&) {
        if (entries_.count() > before)
            entries_.truncate(before);
        return false;
    }
    return true;
}

bool FrameSource::read_frame_head(std::uint32_t i, FrameHeader& header, SideInfo* side) const
{
    // Header, CRC word and the longest side information, and the margin a
    // wide read looks past what it takes.
    constexpr std::size_t kHeadBytes = 6 + 32;
    constexpr std::size_t kWideReadMargin = 16;
    if (!file_ || i >= frame_count())
        return false;
    const std::uint64_t at = position_bits(i);
    // The extra byte covers a start inside a byte: from bit 7, the 304 bits end at bit 311 of 312.
    std::uint8_t bytes[kHeadBytes + 1 + kWideReadMargin] = {};
    if (file_->read_at(at / 8, bytes, kHeadBytes + 1) < 4)
        return false;
    BitReader reader(bytes, static_cast<unsigned>(at % 8));
    read_header(reader, header);
    if (!could_be_header(header))
        return false;
    // A fresh reader from the first sync bit, as the other has moved past the header. For other
    // layers side is left untouched.
    if (side && header.layer == kLayerCodeIII)
        read_side_info(BitReader(bytes, static_cast<unsigned>(at % 8)), header, *side);
    return true;
}

std::uint32_t FrameSource::span_ms(std::uint32_t first, std::uint32_t last) const
{
    // end_ms(first) less its duration is where the first frame starts: ends of 100 and 180 with
    // duration 20 give 100.
    return end_ms(last) - end_ms(first) + duration_ms(first);
}

}  // namespace sondrel
