#include "stream/frame_parser.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "stream/bit_reader.h"
#include "stream/file.h"
#include "stream/stream_prefix.h"

namespace sondrel {

namespace {

// Bits that must be buffered ahead of the parse position before a fill is
// skipped (2000 bytes: more than any Layer III frame).
constexpr std::uint64_t kBufferedAheadBits = 16000;

std::int64_t bits_ahead(const FrameParser& p)
{
    return static_cast<std::int64_t>(p.written_bits) - static_cast<std::int64_t>(p.position_bits);
}

// A reader on the cursor's bit: straight over the ring, or over a copy in
// head when the bytes it may read run around the ring's end.
BitReader head_reader_at_cursor(FrameParser& p)
{
    const std::size_t size = p.ring.size();
    if (p.cursor.byte + sizeof p.head <= size)
        return BitReader(p.ring.data() + p.cursor.byte, p.cursor.bit);
    const std::size_t first = size - p.cursor.byte;
    std::memcpy(p.head, p.ring.data() + p.cursor.byte, first);
    std::memcpy(p.head + first, p.ring.data(), sizeof p.head - first);
    return BitReader(p.head, p.cursor.bit);
}

// Feeds the frame's main-data area to the store; for the first frame of a
// range, first takes the reservoir prefix it reaches back for.
ParseStatus keep_main_data(FrameParser& p)
{
    const std::uint64_t start = p.position_bits;
    if (start == p.output_start_bits) {
        p.range_start = true;
        const std::size_t wanted = p.side_info.main_data_begin;
        const std::size_t have = std::min(wanted, p.main_data.fill());
        p.main_data.copy_last(have, p.range_prefix.data());
        p.range_prefix_bytes = static_cast<std::uint16_t>(have);
        p.range_prefix_complete = have == wanted;
    }
    // Only the range's first frame reaches back into the store: the frames
    // after it need not fill it.
    if (start > p.output_start_bits)
        return kFrameFound;
    const std::size_t area_offset = frame_head_bits(p.header) / 8u;
    std::uint8_t area[kMaxFrameBytes];
    const std::size_t area_bytes = copy_frame_bytes(p, area_offset, area, sizeof area);
    p.main_data.append(area, area_bytes);
    return start < p.output_start_bits ? kPassedOver : kFrameFound;
}

// The header at the parse position is no frame's: the search goes on one
// bit later.
ParseStatus pass_over_header(FrameParser& p)
{
    skip_bits(p.cursor, 1);
    p.position_bits += 1;
    p.in_step_count = 0;
    p.pending_frame_bits = 0;
    return kPassedOver;
}

// Steps the parse position toward target as far as the ring holds;
// whether it got there.
bool advance_to(FrameParser& p, std::uint64_t target)
{
    const std::uint64_t ahead = static_cast<std::uint64_t>(std::max<std::int64_t>(bits_ahead(p), 0));
    const std::uint64_t step = std::min(target - p.position_bits, ahead);
    skip_bits(p.cursor, static_cast<std::uint32_t>(step));
    p.position_bits += step;
    return p.position_bits == target;
}

// The bytes of an ID3v2 tag (header, body, footer) that starts at the
// cursor, 0 when none does. Ten bytes must be buffered.
std::uint64_t id3v2_at_cursor(FrameParser& p)
{
    BitReader r = head_reader_at_cursor(p);
    std::uint8_t h[kId3v2HeaderBytes];
    for (std::uint8_t& b : h)
        b = static_cast<std::uint8_t>(r.read(8));
    return id3v2_size_in_header(h);
}

}  // namespace

bool next_header(FrameParser& p, FrameHeader& header)
{
    if (bits_ahead(p) < 48)
        return false;
    BitReader reader = head_reader_at_cursor(p);
    read_header(reader, header);
    return could_be_header(header);
}

void reject_frame(FrameParser& p)
{
    p.cursor = p.frame_cursor;
    skip_bits(p.cursor, 1);
    p.position_bits = p.frame_start_bits + 1;
    p.expected_bits = p.expected_before;
    p.in_step_count = 0;
    if (p.frame_number > 0)
        --p.frame_number;
}

void set_output_start(FrameParser& p, std::uint64_t start_bits)
{
    p.output_start_bits = start_bits;
}

void reset_main_data(FrameParser& p)
{
    p.main_data.reset();
}

std::unique_ptr<FrameParser> create_frame_parser(std::size_t ring_bytes, bool keep_main_data)
{
    ring_bytes = std::clamp(ring_bytes, kMinRingBytes, kMaxRingBytes);
    std::unique_ptr<FrameParser> parser(new (std::nothrow) FrameParser);
    if (!parser)
        return nullptr;
    try {
        parser->ring.assign(ring_bytes, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    parser->cursor.data = parser->ring.data();
    parser->cursor.size = static_cast<std::uint32_t>(ring_bytes);
    parser->frame_cursor = parser->cursor;
    parser->keep_main_data = keep_main_data;
    return parser;
}

bool fill(FrameParser& p, const File& file)
{
    const auto ring_size = static_cast<std::uint32_t>(p.ring.size());
    std::uint32_t count = 0;
    if (!p.written_any) {
        p.write_pos = 0;
        count = ring_size;
    } else {
        const std::uint64_t wanted = std::max<std::uint64_t>(kBufferedAheadBits, p.pending_frame_bits);
        if (p.position_bits + wanted <= p.written_bits)
            return false;
        // Last byte a fill may write: the one just before the guard.
        const std::uint32_t guard_end = (p.cursor.byte + ring_size - (kRingGuardBytes + 1)) % ring_size;
        count = guard_end >= p.write_pos ? guard_end - p.write_pos + 1 : ring_size - p.write_pos;
    }
    const std::int64_t got = file.read_at(p.written_bits / 8, p.ring.data() + p.write_pos, count);
    if (got <= 0)
        return false;
    p.written_any = true;
    p.write_pos = static_cast<std::uint32_t>((p.write_pos + static_cast<std::uint64_t>(got)) % ring_size);
    p.written_bits += static_cast<std::uint64_t>(got) * 8;
    return true;
}

void seek(FrameParser& p, std::uint64_t byte_offset)
{
    p.frame_number = 0;
    p.in_step_count = 0;
    p.frame_start_bits = 0;
    p.expected_bits = 0;
    p.pending_frame_bits = 0;
    p.skip_to_bits = 0;
    p.after_tag = false;
    p.input_ended = false;
    p.main_data.reset();
    p.position_bits = byte_offset * 8;
    p.written_bits = p.position_bits;
    // The ring counts as empty from the cursor on; older bytes behind it stay.
    p.written_any = true;
    p.write_pos = p.cursor.byte;
    p.cursor.bit = 0;
    p.cursor.count = 0;
}

namespace {

// Whether a sync word followed by a byte that is not 0xFF can begin at some
// bit of the byte under the cursor (which stands at its first bit).
bool sync_may_begin_in(const BitCursor& c)
{
    const std::uint8_t* d = c.data + c.byte;
    if (c.byte + 3 < c.size) [[likely]]
        return d[1] >= 0xE0 && !(d[1] == 0xFF && d[2] == 0xFF && d[3] == 0xFF);
    const auto at = [&c](std::uint32_t k) { return c.data[(c.byte + k) % c.size]; };
    return at(1) >= 0xE0 && !(at(1) == 0xFF && at(2) == 0xFF && at(3) == 0xFF);
}

// Whole bytes to pass from the cursor's byte, in which no sync can begin
// (at least 1, at most most): within a run of 0xFF, up to three bytes before
// the run ends or the ring's contiguous bytes do.
std::uint32_t ff_run_bytes(const BitCursor& c, std::uint64_t most)
{
    const std::uint8_t* d = c.data + c.byte;
    const std::uint64_t contiguous = c.size - c.byte;
    const std::uint64_t span = std::min<std::uint64_t>(most + 3, contiguous);
    if (span < 4 || d[1] != 0xFF || d[2] != 0xFF || d[3] != 0xFF)
        return 1;
    std::uint64_t end = 4;  // d[1..end-1] are 0xFF
    constexpr std::uint64_t kAllSet = ~std::uint64_t{0};
    for (std::uint64_t word = 0; end + sizeof word <= span; end += sizeof word) {
        std::memcpy(&word, d + end, sizeof word);
        if (word != kAllSet)
            break;
    }
    while (end < span && d[end] == 0xFF)
        ++end;
    // A sync can begin three bytes before the first byte that is not 0xFF.
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(end - 3, 1, most));
}

}  // namespace

ParseStatus next_frame(FrameParser& p)
{
    if (!p.written_any)
        return kNeedMoreData;
    if (p.skip_to_bits > p.position_bits) {
        if (!advance_to(p, p.skip_to_bits))
            return kNeedMoreData;
        p.expected_bits = p.position_bits;  // the frame after a tag is in step
        p.after_tag = true;
    }
    // The search needs 63 bits past the last offset it tries (11 sync bits,
    // 8 look-ahead bits and a whole 48-bit header fit in them).
    const std::int64_t available = bits_ahead(p) + p.cursor.unread_in_byte() - 16;
    if (available <= 63)
        return kNeedMoreData;

    const std::int64_t limit = available - 63;
    BitReader head_reader = head_reader_at_cursor(p);
    // Frames in step sit right at the parse position: a wide look at the head
    // settles offset 0 without walking bit by bit.
    const std::uint32_t first = BitReader(head_reader).read(19);
    if (first >> 8 != kSyncWord || (first & 0xFF) == 0xFF) {
        // An ID3v2 tag where a frame could have begun, as between files
        // joined end to end: stepped over whole, never searched for frames.
        // (The tag at the file's start is the scan's to judge.)
        if (p.scan_mode && p.cursor.bit == 0 && p.position_bits == p.expected_bits && p.position_bits > 0) {
            if (bits_ahead(p) < 80 && !p.input_ended)
                return kNeedMoreData;
            if (const std::uint64_t tag = bits_ahead(p) >= 80 ? id3v2_at_cursor(p) : 0; tag > 0) {
                p.skip_to_bits = p.position_bits + tag * 8;
                return next_frame(p);
            }
        }
        std::int64_t offset = 0;
        for (;;) {
            // Whole bytes in which no sync word can begin are passed at once:
            // 11 set bits starting in byte k set the top three of byte k+1,
            // and a header's next 8 bits are not all set, so after them
            // bytes k+1..k+3 are not all 0xFF. Junk, and long runs of 0xFF,
            // cost a byte a step instead of a bit.
            while (p.cursor.bit == 0 && offset + 8 <= limit && !sync_may_begin_in(p.cursor)) {
                // Inside a run of 0xFF no sync can begin until three bytes
                // before its end: the run is passed eight bytes a step.
                const std::uint32_t step = ff_run_bytes(p.cursor, static_cast<std::uint64_t>(limit - offset) / 8);
                p.cursor.byte = (p.cursor.byte + step) % p.cursor.size;
                offset += 8 * static_cast<std::int64_t>(step);
            }
            const std::uint32_t look = peek_bits(p.cursor, 19);
            if (look >> 8 == kSyncWord && (look & 0xFF) != 0xFF)
                break;
            if (offset >= limit) {
                p.position_bits += static_cast<std::uint64_t>(offset);
                return kNeedMoreData;
            }
            skip_bits(p.cursor, 1);
            ++offset;
        }
        p.position_bits += static_cast<std::uint64_t>(offset);
        head_reader = head_reader_at_cursor(p);
    }
    read_header(head_reader, p.header_fields);
    compute_frame_bits(p.header);

    if (p.header.frame_bits == 0)
        return pass_over_header(p);
    // The whole frame must be in the ring (in scan mode, the header after it too).
    const std::uint32_t wanted = p.header.frame_bits + (p.scan_mode && !p.input_ended ? 48u : 0u);
    if (bits_ahead(p) < wanted) {
        // A header whose frame would run past the end is none: the search
        // goes on, so frames after it are still found.
        if (p.input_ended)
            return pass_over_header(p);
        p.pending_frame_bits = wanted;
        return kNeedMoreData;
    }
    p.pending_frame_bits = 0;

    p.frame_start = p.cursor.byte;
    p.sample_rate = p.header.sample_rate_hz();
    p.bitrate = p.header.bitrate_kbps();
    p.channel_mode = p.header.mode;

    ParseStatus status = kFrameFound;
    p.frame_cursor = p.cursor;
    p.range_start = false;
    if (p.header.layer == kLayerCodeIII) {
        if (p.gains_only)
            read_level_fields(head_reader_at_cursor(p), p.header, p.side_info);
        else
            read_side_info(head_reader_at_cursor(p), p.header, p.side_info_fields);
        if (p.keep_main_data)
            status = keep_main_data(p);
    }

    skip_bits(p.cursor, p.header.frame_bits);
    ++p.frame_number;
    p.frame_end = p.cursor.byte;

    p.frame_start_bits = p.position_bits;
    p.in_step = p.expected_bits == p.frame_start_bits;
    if (p.in_step)
        ++p.in_step_count;
    p.position_bits += p.header.frame_bits;
    p.expected_before = p.expected_bits;
    p.expected_bits = p.position_bits;
    return status;
}

ParseStatus frame_at(FrameParser& p, const File& file, std::uint64_t position_bits)
{
    for (;;) {
        if (p.position_bits > position_bits)
            return kNoFrameThere;
        if (position_bits > p.position_bits && !advance_to(p, position_bits)) {
            if (!fill(p, file))
                return kNoFrameThere;
            continue;
        }
        const std::uint32_t frames_before = p.frame_number;
        const ParseStatus status = next_frame(p);
        if (status == kNeedMoreData) {
            // A search that moved on found no header at the position.
            if (p.position_bits != position_bits || !fill(p, file))
                return kNoFrameThere;
            continue;
        }
        if (p.frame_number == frames_before || p.frame_start_bits != position_bits)
            return kNoFrameThere;
        return status;
    }
}

std::size_t copy_frame_bytes(const FrameParser& p, std::size_t offset, std::uint8_t* out, std::size_t count)
{
    const std::size_t frame_bytes = p.header.frame_bits / 8u;
    if (offset >= frame_bytes)
        return 0;
    count = std::min(count, frame_bytes - offset);
    BitCursor cursor = p.frame_cursor;
    skip_bits(cursor, static_cast<std::uint32_t>(offset * 8));
    if (cursor.bit == 0) {
        const std::size_t first = std::min<std::size_t>(count, cursor.size - cursor.byte);
        std::memcpy(out, cursor.data + cursor.byte, first);
        std::memcpy(out + first, cursor.data, count - first);
        return count;
    }
    for (std::size_t k = 0; k < count; ++k)
        out[k] = static_cast<std::uint8_t>(read_bits(cursor, 8));
    return count;
}

}  // namespace sondrel
