// How the reservoir prefix of a join is placed on a real file: for COUNT
// cuts that drop a stretch of frames from FILE (and for COUNT ranges that
// start the output), prints how often the prefix went into the free tail
// before, a grown frame, the range's own stuffing, or a carrier frame, and
// how many carriers remain where --fit-seams may move the join by a frame.
// Each kept range after the join is 2000 frames long, as in a real cut.
// Usage: join_stats FILE [COUNT]  (default 500)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "formats/byte_sink.h"
#include "formats/stream_scanner.h"
#include "scanned_file.h"
#include "formats/stream_writer.h"
#include "stream/frame_source.h"
#include "stream/seam_fit.h"

namespace {

class NullSink : public sondrel::ByteSink {
public:
    bool write(const void*, std::size_t) override { return true; }
    bool write_at(std::uint64_t, const void*, std::size_t) override { return true; }
};

class TwoRanges : public sondrel::StreamWriter {
public:
    sondrel::WriteSegment second;
    bool has_second = false;

protected:
    bool NextSegment(sondrel::WriteSegment& next) override
    {
        if (!has_second)
            return false;
        has_second = false;
        next = second;
        return true;
    }
};

struct Tally {
    unsigned none = 0, tail = 0, grown = 0, shifted = 0, carrier = 0;
    void add(const sondrel::JoinStats& s)
    {
        if (s.joins == 0)
            ++none;
        else if (s.carriers > 0)
            ++carrier;
        else if (s.shifted > 0)
            ++shifted;
        else if (s.grown_frames > 0)
            ++grown;
        else
            ++tail;
    }
    void print(const char* what) const
    {
        const unsigned all = none + tail + grown + shifted + carrier;
        std::printf("%s: %u; no prefix %u, free tail %u, grown %u, shifted %u, carrier %u (%.1f %%)\n", what, all,
                    none, tail, grown, shifted, carrier, all ? 100.0 * carrier / all : 0.0);
    }
};

sondrel::WriteSegment range(const sondrel::FrameSource& source, std::uint32_t first, std::uint32_t last)
{
    return sondrel::source_range(source, first, last);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr std::uint32_t kLength = 2000;
    if (argc < 2) {
        std::fprintf(stderr, "usage: join_stats FILE [COUNT]\n");
        return 2;
    }
    const unsigned count = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 500;
    sondrel::StreamScanner scanner;
    const sondrel::FrameSource* scanned = scan_file(scanner, argv[1]);
    if (!scanned)
        return 1;
    const sondrel::FrameSource& source = *scanned;
    const std::uint32_t n = source.frame_count();
    if (n < 40) {
        std::fprintf(stderr, "too few frames\n");
        return 1;
    }
    std::mt19937 random(11);
    Tally cuts, starts;
    unsigned fitted = 0;  // joins with a carrier that a move of a frame frees of it
    for (unsigned k = 0; k < count; ++k) {
        // Keep 0..a and b..b+20: the join at b.
        const std::uint32_t a = 5 + static_cast<std::uint32_t>(random() % (n - 30));
        const std::uint32_t b = a + 2 + static_cast<std::uint32_t>(random() % (n - a - 25));
        NullSink sink;
        TwoRanges cut;
        cut.second = range(source, b, std::min(n - 1, b + kLength));
        cut.has_second = true;
        if (!cut.WriteAll(sink, range(source, 0, a), nullptr))
            return 1;
        cuts.add(cut.join_stats());
        if (cut.join_stats().carriers > 0) {
            sondrel::SeamMove move;
            if (sondrel::fitting_move(range(source, 0, a), cut.second, move))
                ++fitted;
        }
        TwoRanges start;
        if (!start.WriteAll(sink, range(source, b, std::min(n - 1, b + kLength)), nullptr))
            return 1;
        starts.add(start.join_stats());
    }
    std::printf("%s: %u frames\n", argv[1], n);
    cuts.print("joins");
    std::printf("with --fit-seams: carrier %u (%.1f %%)\n", cuts.carrier - fitted,
                count ? 100.0 * (cuts.carrier - fitted) / count : 0.0);
    starts.print("output starts");
    return 0;
}
