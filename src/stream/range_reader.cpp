#include "stream/range_reader.h"

#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/frame_parser.h"
#include "stream/frame_source.h"

namespace sondrel {

namespace {

// Playback and saving read with the largest ring.
constexpr std::size_t kReaderRingBytes = kMaxRingBytes;
// How far back a Layer III frame's main_data_begin can reach, in frames.
constexpr std::uint32_t kPrerollFrames = 9;

}  // namespace

std::uint32_t preroll_entry(std::uint16_t layer, std::uint32_t first)
{
    if (layer == kLayerCodeII)
        return first;
    return first >= kPrerollFrames ? first - kPrerollFrames : 0;
}

SourceRange source_range(const FrameSource& source, std::uint32_t first, std::uint32_t last)
{
    SourceRange range;
    range.file = source.file();
    range.source = &source;
    range.first = first;
    range.last = last;
    range.preroll = preroll_entry(source.get_layer(), first);
    return range;
}

bool SourceRange::valid() const
{
    return file && source && preroll <= first && first <= last && last < source->frame_count();
}

std::uint64_t SourceRange::start_bits() const
{
    return source->position_bits(first);
}

RangeReader::RangeReader() : parser_(create_frame_parser(kReaderRingBytes, true)) {}

RangeReader::~RangeReader() = default;

bool RangeReader::begin(const SourceRange& range)
{
    if (!parser_ || !range.valid())
        return false;
    range_ = range;
    next_ = range.preroll;
    const std::int64_t lead_in = range.preroll == 0 ? range.source->reservoir_frame_bits() : -1;
    lead_in_pending_ = lead_in >= 0;
    const std::uint64_t from = lead_in_pending_ ? static_cast<std::uint64_t>(lead_in) : range.source->position_bits(range.preroll);
    FrameParser& parser = *parser_;
    seek(parser, from / 8);
    set_output_start(parser, range.start_bits());
    fill(parser, *range.file);
    return true;
}

RangeReader::Result RangeReader::next(OutputFrame& frame)
{
    if (!range_.source)
        return Result::end;
    if (lead_in_pending_) {
        // Only feeds the reservoir; a source that lost it reads on without.
        lead_in_pending_ = false;
        frame_at(*parser_, *range_.file, static_cast<std::uint64_t>(range_.source->reservoir_frame_bits()));
    }
    while (next_ <= range_.last) {
        const std::uint32_t k = next_++;
        if (frame_at(*parser_, *range_.file, range_.source->position_bits(k)) == kNoFrameThere) {
            range_ = {};
            return Result::failed;
        }
        if (k < range_.first)
            continue;  // only primes the reservoir
        entry_ = k;
        take_frame(*parser_, frame);
        return Result::frame;
    }
    range_ = {};
    return Result::end;
}

bool RangeReader::range_start() const
{
    return parser_->range_start;
}

const std::uint8_t* RangeReader::prefix() const
{
    return parser_->range_prefix.data();
}

std::size_t RangeReader::prefix_bytes() const
{
    return parser_->range_prefix_bytes;
}

}  // namespace sondrel
