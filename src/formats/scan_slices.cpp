#include "formats/scan_slices.h"

#include <new>

#include "stream/frame_parser.h"
#include "stream/side_info.h"

namespace sondrel {

namespace {

// Frames in step that make a run believed: four frames and the headers
// after them, which junk does not chain by chance (and a run that did would
// begin where no scan from the start arrives, so it would be left unused).
constexpr std::size_t kConfirmingFrames = 4;

}  // namespace

ScanSlice scan_slice(const File& file, std::uint64_t from_byte, std::uint64_t to_byte, std::uint64_t data_end_bits,
                     std::size_t ring_bytes, const std::atomic<bool>& stop)
{
    ScanSlice slice;
    std::unique_ptr<FrameParser> parser = create_frame_parser(ring_bytes, false);
    if (!parser)
        return slice;
    FrameParser& p = *parser;
    p.gains_only = true;
    p.scan_mode = true;
    seek(p, from_byte);
    fill(p, file);
    const std::uint64_t next_slice_bits = to_byte * 8;
    std::vector<SliceFrame>& run = slice.frames;
    std::uint64_t run_end = 0;
    try {
        // Without a run begun, no run begins past the next slice's start:
        // bytes that hold no frame are searched no further than that.
        while (!stop.load(std::memory_order_relaxed) &&
               next_frame_of(p, file, run.empty() ? next_slice_bits : ScanSlice::kNone, &stop)) {
            const FrameHeader& header = p.header;
            const bool after_tag = p.after_tag;
            p.after_tag = false;
            FrameHeader after;
            const bool whole = header.layer == kLayerCodeIII && p.frame_start_bits % 8 == 0 && !after_tag &&
                               p.position_bits <= data_end_bits && next_header(p, after);
            const bool confirmed = run.size() >= kConfirmingFrames;
            if (!whole) {
                if (confirmed)
                    break;
                // Not a frame of a run: the search goes on a bit after it.
                run.clear();
                reject_frame(p);
                continue;
            }
            if (!run.empty() && (!p.in_step || !same_stream_format(header, slice.format))) {
                if (confirmed)
                    break;
                run.clear();  // a run may begin with this frame
            }
            if (p.frame_start_bits >= next_slice_bits && (confirmed || run.empty()))
                break;
            if (run.empty())
                slice.format = header;
            run.push_back({p.frame_start_bits, p.sample_rate, frame_level(p.side_info, header), p.channel_mode,
                           p.bitrate});
            run_end = p.position_bits;
        }
    } catch (const std::bad_alloc&) {
        run.clear();
    }
    if (run.size() < kConfirmingFrames || stop.load(std::memory_order_relaxed)) {
        run.clear();
        return slice;
    }
    slice.first_bits = run.front().position_bits;
    slice.stop_bits = run_end;
    return slice;
}

}  // namespace sondrel
