// Writes the frames of a time range of FILE to OUT the way a save does
// (preroll, reservoir join, CRC, write) and prints how long the write took.
// Usage: write_range FILE OUT [FROM_S TO_S]  (default 600 1800: 20 minutes)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/byte_sink.h"
#include "formats/stream_scanner.h"
#include "scanned_file.h"
#include "formats/stream_writer.h"
#include "stream/frame_source.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: write_range FILE OUT [FROM_S TO_S]\n");
        return 2;
    }
    // Each bound has its own default: with FROM_S alone, the range still ends at 1800 s. atof
    // reads text that is no number as 0.
    const double from_ms = (argc > 3 ? std::atof(argv[3]) : 600.0) * 1000.0;
    const double to_ms = (argc > 4 ? std::atof(argv[4]) : 1800.0) * 1000.0;
    using Clock = std::chrono::steady_clock;

    const auto scan_start = Clock::now();
    sondrel::StreamScanner scanner;
    const sondrel::FrameSource* scanned = scan_file(scanner, argv[1]);
    if (!scanned)
        return 1;
    // scan_file returns a const pointer; this takes the same source from the scanner without
    // const. The scanner must outlive the write.
    sondrel::FrameSource& source = *scanner.source();
    const auto scan_end = Clock::now();

    // Frames whose start time lies in [from, to).
    std::uint32_t first = 0;
    // A frame's start is its end less its duration: one that ends at 600010 ms and lasts 26 ms
    // starts at 599984, before a from of 600000, and is passed over.
    while (first < source.frame_count() && source.end_ms(first) - source.duration_ms(first) < from_ms)
        ++first;
    std::uint32_t last = first;
    // last is inclusive and begins at first, so the segment holds at least one frame.
    while (last + 1 < source.frame_count() && source.end_ms(last + 1) - source.duration_ms(last + 1) < to_ms)
        ++last;
    // Also taken when the file has no frames. The loop above reads no entry in this case, since
    // last + 1 is already past the table.
    if (first >= source.frame_count()) {
        std::fprintf(stderr, "the range lies past the end\n");
        return 1;
    }
    const sondrel::WriteSegment segment = sondrel::source_range(source, first, last);

    auto out = sondrel::FileSink::create(argv[2]).take();
    if (!out) {
        std::fprintf(stderr, "cannot create %s\n", argv[2]);
        return 1;
    }
    sondrel::StreamWriter writer;
    const auto write_start = Clock::now();
    // finish runs only after WriteAll succeeds, and its time counts as part of the write.
    const bool ok = writer.WriteAll(*out, segment, nullptr) && out->finish();
    const auto write_end = Clock::now();
    if (!ok) {
        std::fprintf(stderr, "write failed\n");
        return 1;
    }
    const double scan_s = std::chrono::duration<double>(scan_end - scan_start).count();
    const double write_s = std::chrono::duration<double>(write_end - write_start).count();
    const double mb = static_cast<double>(writer.bytes_written()) / 1e6;
    std::printf("frames %u..%u, %u written, %.1f MB: scan %.1f ms, write %.1f ms, %.0f MB/s\n", first, last,
                writer.frames_written(), mb, scan_s * 1000, write_s * 1000, mb / write_s);
    return 0;
}
