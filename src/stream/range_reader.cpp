#include "stream/range_reader.h"

#include "stream/bit_reader.h"
#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/frame_parser.h"
#include "stream/frame_source.h"
#include "stream/gapless.h"
#include "stream/side_info.h"

#include <algorithm>

namespace sondrel {

namespace {

// Playback and saving read with the largest ring.
constexpr std::size_t kReaderRingBytes = kMaxRingBytes;
// Where a frame's head cannot be read, as far back as main_data_begin can
// reach at the usual bitrates.
constexpr std::uint32_t kFallbackPrerollFrames = 9;

struct FrameReach {
    std::uint32_t main_bytes = 0;  // main data area: frame less header, CRC and side information
    std::uint32_t begin = 0;       // main_data_begin
};

bool frame_reach(const FrameSource& source, std::uint32_t i, FrameReach& reach)
{
    FrameHeader header;
    SideInfo side;
    if (!source.read_frame_head(i, header, &side) || header.layer != kLayerCodeIII)
        return false;
    const unsigned head_bits = frame_head_bits(header);
    reach.main_bytes = header.frame_bits > head_bits ? (header.frame_bits - head_bits) / 8 : 0;
    reach.begin = side.main_data_begin;
    return true;
}

}  // namespace

std::uint32_t reservoir_entry(const FrameSource& source, std::uint32_t first, std::uint32_t last)
{
    if (source.get_layer() == kLayerCodeII)
        return first;
    const std::uint32_t fallback = first >= kFallbackPrerollFrames ? first - kFallbackPrerollFrames : 0;
    // The reservoir bytes the range's first frames reach back for, past the
    // start of the range: frame j reaches main_data_begin bytes back, less
    // the main data areas of the range's frames before it. Once those
    // exceed the largest main_data_begin no later frame reaches further.
    std::uint32_t needed = 0;
    std::uint32_t within = 0;
    for (std::uint32_t j = first; j <= last && within < SideInfoLayout::farthest_reach(); ++j) {
        FrameReach reach;
        if (!frame_reach(source, j, reach))
            return fallback;
        if (reach.begin > within)
            needed = std::max(needed, reach.begin - within);
        within += reach.main_bytes;
    }
    // Read back over whole frames until their main data areas hold it.
    std::uint32_t k = first;
    for (std::uint32_t covered = 0; covered < needed && k > 0;) {
        FrameReach reach;
        if (!frame_reach(source, k - 1, reach))
            return std::min(fallback, k);
        --k;
        covered += reach.main_bytes;
    }
    return k;
}

SourceRange source_range(const FrameSource& source, std::uint32_t first, std::uint32_t last)
{
    SourceRange range;
    range.file = source.file();
    range.source = &source;
    range.first = first;
    range.last = last;
    range.reservoir_from = reservoir_entry(source, first, last);
    return range;
}

SourceRange with_preroll(const SourceRange& range)
{
    SourceRange out = range;
    FrameHeader header;
    if (!range.valid() || range.source->get_layer() != kLayerCodeIII || !range.source->read_frame_head(range.first, header) ||
        header.samples() == 0 || unheard_before(*range.source, range.first, header.samples()) > 0)
        return out;
    const std::uint32_t needed = (kPrerollSamples + header.samples() - 1) / header.samples();
    const auto available = range.first + static_cast<std::uint32_t>(range.source->lead_frames().size());
    // Frames of the first one's length only: a scan counts the delay in them.
    std::uint32_t preroll = 0;
    for (FrameHeader before; preroll < std::min(needed, available); ++preroll) {
        // The source's own lead frames, before entry 0, are a preroll already.
        if (preroll >= range.first)
            continue;
        const std::uint32_t k = range.first - preroll - 1;
        if (!range.source->read_frame_head(k, before) || before.layer != kLayerCodeIII ||
            before.samples() != header.samples())
            break;
    }
    out.preroll = preroll;
    if (out.written_from() >= 0)
        out.reservoir_from = reservoir_entry(*range.source, static_cast<std::uint32_t>(out.written_from()), range.last);
    else
        out.reservoir_from = 0;
    return out;
}

bool SourceRange::valid() const
{
    return file && source && first <= last && last < source->frame_count() &&
           preroll <= first + source->lead_frames().size() &&
           std::int64_t{reservoir_from} <= std::max<std::int64_t>(written_from(), 0);
}

namespace {

// Where frame k starts: entry k, or below 0 the source's lead frames.
std::uint64_t position_of(const FrameSource& source, std::int64_t k)
{
    const std::vector<std::uint64_t>& lead = source.lead_frames();
    return k >= 0 ? source.position_bits(static_cast<std::uint32_t>(k)) : lead[lead.size() - static_cast<std::size_t>(-k)];
}

}  // namespace

std::uint64_t SourceRange::start_bits() const
{
    return position_of(*source, written_from());
}

std::uint64_t RangeReader::frame_bits(std::int64_t k) const
{
    return position_of(*range_.source, k);
}

RangeReader::RangeReader() : parser_(create_frame_parser(kReaderRingBytes, true)) {}

RangeReader::~RangeReader() = default;

bool RangeReader::begin(const SourceRange& range)
{
    if (!parser_ || !range.valid())
        return false;
    range_ = range;
    // Reading from entry 0 reads the source's lead frames first.
    const auto lead = static_cast<std::int64_t>(range.source->lead_frames().size());
    written_from_ = range.written_from();
    next_ = std::min(range.reservoir_from == 0 ? -lead : std::int64_t{range.reservoir_from}, written_from_);
    parser_behind_ = false;
    FrameParser& parser = *parser_;
    seek(parser, frame_bits(next_) / 8);
    set_output_start(parser, range.start_bits());
    fill(parser, *range.file);
    return true;
}

RangeReader::Result RangeReader::next(OutputFrame& frame)
{
    if (!range_.source)
        return Result::end;
    if (parser_behind_) {
        // On from the frame after the blocks, as if it had read them.
        parser_behind_ = false;
        seek(*parser_, frame_bits(next_) / 8);
        fill(*parser_, *range_.file);
    }
    while (next_ <= std::int64_t{range_.last}) {
        const std::int64_t k = next_++;
        if (frame_at(*parser_, *range_.file, frame_bits(k)) == kNoFrameThere) {
            // A lead frame that only feeds the reservoir may be gone: read on without.
            if (k < 0 && k < written_from_)
                continue;
            range_ = {};
            return Result::failed;
        }
        if (k < written_from_)
            continue;  // only primes the reservoir
        preroll_ = k < std::int64_t{range_.first};
        take_frame(*parser_, frame);
        return Result::frame;
    }
    range_ = {};
    return Result::end;
}

std::uint32_t RangeReader::block_room() const
{
    if (!range_.source || next_ <= std::int64_t{range_.first} || next_ >= std::int64_t{range_.last})
        return 0;
    return range_.last - static_cast<std::uint32_t>(next_);
}

bool RangeReader::next_block(std::uint32_t most, PassedFrames& block)
{
    block.bytes.clear();
    block.frames.clear();
    const std::uint32_t count = std::min(most, block_room());
    if (count == 0)
        return false;
    const FrameSource& source = *range_.source;
    const auto at_entry = static_cast<std::uint32_t>(next_);
    const std::uint64_t from_bits = source.position_bits(at_entry);
    const std::uint64_t to_bits = source.position_bits(at_entry + count);
    if (from_bits % 8 != 0 || to_bits <= from_bits)
        return false;
    // The bytes, and the wide reads of the last header and side information.
    constexpr std::size_t kReadSlack = 64;
    const auto bytes = static_cast<std::size_t>((to_bits - from_bits) / 8);
    block.bytes.resize(bytes + kReadSlack);
    if (range_.file->read_at(from_bits / 8, block.bytes.data(), bytes) != static_cast<std::int64_t>(bytes))
        return false;
    std::size_t at = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        PassedFrames::Frame frame;
        BitReader reader(block.bytes.data() + at, 0);
        read_header(reader, frame.header);
        compute_frame_bits(frame.header);
        const std::uint64_t next_at = source.position_bits(at_entry + k + 1);
        if (frame.header.syncword != kSyncWord || frame.header.frame_bits == 0 || frame.header.layer != kLayerCodeIII || frame.header.protection_bit == 0 ||
            from_bits + at * 8 + frame.header.frame_bits != next_at) {
            break;
        }
        SideInfo side;
        read_level_fields(BitReader(block.bytes.data() + at, 0), frame.header, side);
        frame.size = static_cast<std::uint16_t>(frame.header.frame_bits / 8);
        frame.level = frame_level(side, frame.header);
        block.frames.push_back(frame);
        at += frame.size;
    }
    if (block.frames.empty())
        return false;
    block.bytes.resize(at);
    next_ += static_cast<std::int64_t>(block.frames.size());
    parser_behind_ = true;
    return true;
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
