#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "stream/bit_cursor.h"
#include "stream/frame_header.h"
#include "stream/main_data_store.h"
#include "stream/page_aligned.h"
#include "stream/side_info.h"

namespace sondrel {

class File;

// What next_frame and frame_at found.
enum class ParseStatus : std::int16_t {
    frame_found = 0,
    passed_over = 1,      // keep mode: a frame before the output start, for the reservoir only
    need_more_data = -2,  // next_frame: the ring must be filled
    no_frame_there = -3,  // frame_at: no frame starts at the position asked for
};
inline constexpr ParseStatus kFrameFound = ParseStatus::frame_found;
inline constexpr ParseStatus kPassedOver = ParseStatus::passed_over;
inline constexpr ParseStatus kNeedMoreData = ParseStatus::need_more_data;
inline constexpr ParseStatus kNoFrameThere = ParseStatus::no_frame_there;

// Reads an MPEG audio file frame by frame through a ring of bytes filled in
// large blocks. All positions are bits from the start of the file.
struct FrameParser {
    FrameParser() = default;
    FrameParser(const FrameParser&) = delete;
    FrameParser& operator=(const FrameParser&) = delete;

    std::vector<std::uint8_t, PageAlignedAllocator<std::uint8_t>> ring;
    bool written_any = false;
    std::uint32_t write_pos = 0;     // ring byte that receives the next file byte
    std::uint64_t written_bits = 0;  // file position of the end of the ring's data
    BitCursor cursor;                // the parse position in the ring
    std::uint64_t position_bits = 0; // file position of cursor

    FrameHeader header;
    SideInfo side_info;  // Layer III frames only
    // Field tables bound to header and side_info once, not per frame.
    HeaderFields header_fields{header};
    SideInfoFields side_info_fields{side_info};
    bool keep_main_data = false;
    // Layer III side information is read only as far as the levels need it
    // (the scan's case); everything else reads it whole.
    bool gains_only = false;

    std::uint32_t frame_number = 0;
    std::uint32_t in_step_count = 0;  // frames that began where the previous one ended
    std::uint64_t frame_start_bits = 0;
    std::uint64_t expected_bits = 0;
    bool in_step = false;                // the current frame began where the previous one ended
    std::uint64_t expected_before = 0;   // expected_bits before the current frame

    // The scan's reading of junk: an ID3v2 tag found right where a frame
    // ended is stepped over whole; and a frame is returned only with the
    // header after it buffered too (unless the input ended), so that
    // next_header can confirm it.
    bool scan_mode = false;
    bool input_ended = false;
    std::uint64_t skip_to_bits = 0;  // an ID3v2 tag being stepped over ends here
    bool after_tag = false;          // such a tag was stepped over; the reader clears it
    // Bits the frame at the parse position waits for; fill keeps reading
    // until they are buffered, however long the frame.
    std::uint32_t pending_frame_bits = 0;

    std::uint32_t frame_start = 0;  // ring byte of the current frame's first bit
    std::uint32_t frame_end = 0;    // ring byte after the current frame
    BitCursor frame_cursor;         // on the current frame's first bit

    std::uint32_t sample_rate = 0;
    std::uint16_t channel_mode = 0;
    std::uint16_t bitrate = 0;

    // Keep mode: the reservoir of the frames read since the last reset, and
    // the first frame to output. For the frame that starts exactly there,
    // range_prefix holds the main_data_begin bytes it reaches back for, as
    // far as the store has them (range_prefix_complete when it has them all).
    MainDataStore main_data;
    std::uint64_t output_start_bits = 0;
    bool range_start = false;
    std::array<std::uint8_t, 512> range_prefix{};
    std::uint16_t range_prefix_bytes = 0;
    bool range_prefix_complete = false;

    // Contiguous copy of the ring bytes from the frame's first byte on, made
    // when they run around the ring's end: enough for the longest header and
    // side information (304 bits at any bit offset), and the slack BitReader
    // needs.
    std::uint8_t head[48 + 8] = {};
};

inline constexpr std::size_t kMinRingBytes = 8000;
// Large rings make few, large reads: a scan of an hour is system time
// otherwise.
inline constexpr std::size_t kMaxRingBytes = 1 << 20;
// Bytes just behind the parse position that a fill never overwrites, so the
// previous frame stays intact while the next one is parsed.
inline constexpr std::uint32_t kRingGuardBytes = 2047;

// ring_bytes is clamped to kMinRingBytes..kMaxRingBytes. nullptr when memory
// is short.
std::unique_ptr<FrameParser> create_frame_parser(std::size_t ring_bytes, bool keep_main_data);

// True when at least one byte was read into the ring; false at the end of
// the file, on a read error, or when enough is buffered already.
bool fill(FrameParser& parser, const File& file);

// Restarts parsing at byte_offset of the file; fill must follow.
void seek(FrameParser& parser, std::uint64_t byte_offset);

// kFrameFound, kPassedOver or kNeedMoreData.
ParseStatus next_frame(FrameParser& parser);

// The next frame of a file read from start to end: next_frame, with the
// ring refilled whenever it asks, and once the file is read, the frames
// that need no header after them. False at the end of the file, or once a
// search that wants more bytes has passed give_up_bits or is told to stop
// (a scan's slice). The one read loop of a scan; frame_at is the one of a
// read by entries. Inline, as it runs once a frame.
inline bool next_frame_of(FrameParser& p, const File& file,
                          std::uint64_t give_up_bits = std::numeric_limits<std::uint64_t>::max(),
                          const std::atomic<bool>* stop = nullptr)
{
    for (;;) {
        const ParseStatus status = next_frame(p);
        if (status == kFrameFound)
            return true;
        if (status != kNeedMoreData)
            continue;
        if (p.position_bits >= give_up_bits || (stop && stop->load(std::memory_order_relaxed)))
            return false;
        if (!fill(p, file)) {
            if (p.input_ended)
                return false;
            p.input_ended = true;  // the last frame needs no header after it
        }
    }
}

// Parses the frame that starts exactly at position_bits, stepping over
// whatever lies between the parse position and it and filling as it needs:
// kFrameFound, kPassedOver (keep mode, before the output start) or
// kNoFrameThere (no frame header there, the input ended, or the position
// lies behind the parse position). Readers of a scanned file's entries use
// it, so bytes the scan did not enter are never read as frames.
ParseStatus frame_at(FrameParser& parser, const File& file, std::uint64_t position_bits);

// Scan mode: the header right after the current frame, false when none
// that is valid lies there.
bool next_header(FrameParser& parser, FrameHeader& header);
// Scan mode: the current frame was not one after all; the search goes on one
// bit after its start, as if it had not been found.
void reject_frame(FrameParser& parser);

// Keep mode: the frame starting at start_bits is the first of a range to
// output; frames before it only feed the reservoir (status kPassedOver).
void set_output_start(FrameParser& parser, std::uint64_t start_bits);
void reset_main_data(FrameParser& parser);

// Copies up to count bytes of the current frame, starting offset bytes after
// its first bit (a frame may start at any bit); returns the number copied.
std::size_t copy_frame_bytes(const FrameParser& parser, std::size_t offset, std::uint8_t* out,
                             std::size_t count);

}  // namespace sondrel
