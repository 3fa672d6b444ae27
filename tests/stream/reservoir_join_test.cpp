#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "support/reservoir_stream.h"
#include "support/main_data_checker.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

const test::ReservoirLayout k128{9};
const test::ReservoirLayout k320{14};
// 48 kHz: 960-byte frames without padding, 924-byte areas.
const test::ReservoirLayout k320_48k{14, 1};

std::vector<std::uint8_t> reservoir_stream(const std::vector<std::size_t>& needs, std::size_t lead_in = 0)
{
    return test::reservoir_stream(k128, needs, lead_in);
}

struct Result {
    bool ok;
    JoinStats stats;
    std::vector<test::CheckedFrame> out;
    std::vector<test::CheckedFrame> in;
    std::vector<bool> carriers;
    std::vector<std::uint8_t> bytes;
};

// A range of one of several streams.
struct Piece {
    std::size_t stream;
    std::uint32_t first;
    std::uint32_t last;
};

Result join(const std::vector<std::vector<std::uint8_t>>& streams, const std::vector<Piece>& pieces)
{
    std::vector<std::unique_ptr<test::TempFile>> files;
    std::vector<std::unique_ptr<test::ScannedFile>> scanned;
    for (const auto& stream : streams) {
        files.push_back(std::make_unique<test::TempFile>(stream));
        scanned.push_back(std::make_unique<test::ScannedFile>(files.back()->path()));
    }
    std::vector<WriteSegment> segments;
    for (const Piece& p : pieces)
        segments.push_back(scanned[p.stream]->segment(p.first, p.last));
    test::SegmentWriter writer;
    test::MemorySink sink;
    Result r;
    r.ok = writer.write(segments, sink);
    r.stats = writer.join_stats();
    r.carriers = writer.carriers;
    r.out = test::audio_frames(test::check_main_data(sink.bytes), false);
    for (const Piece& p : pieces) {
        // The scan's entries: audio frames only (a real file's Info frame is none).
        const auto in = test::audio_frames(test::check_main_data(streams[p.stream]), false);
        for (std::uint32_t i = p.first; i <= p.last; ++i)
            r.in.push_back(in[i]);
    }
    r.bytes = sink.bytes;
    return r;
}

Result join(const std::vector<std::uint8_t>& stream, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges)
{
    std::vector<Piece> pieces;
    for (const auto& [first, last] : ranges)
        pieces.push_back({0, first, last});
    return join(std::vector<std::vector<std::uint8_t>>{stream}, pieces);
}

// The bitrate index of each written frame.
std::vector<unsigned> bitrates(const Result& r)
{
    std::vector<unsigned> out;
    for (const test::CheckedFrame& f : r.out)
        out.push_back(r.bytes[f.offset + 2] >> 4);
    return out;
}

// Every written frame but the carriers is its source frame, main data and
// all; nothing else is written.
void expect_kept(const Result& r, std::size_t silenced_frame = SIZE_MAX)
{
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.out.size(), r.carriers.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < r.in.size(); ++i, ++k) {
        while (k < r.out.size() && r.carriers[k]) {
            EXPECT_TRUE(r.out[k].silent);
            ++k;
        }
        ASSERT_LT(k, r.out.size());
        ASSERT_TRUE(r.out[k].reservoir_ok) << i;
        if (i == silenced_frame) {
            EXPECT_TRUE(r.out[k].silent);
            continue;
        }
        ASSERT_EQ(r.out[k].main, r.in[i].main) << "frame " << i;
        ASSERT_EQ(r.out[k].side, r.in[i].side) << "frame " << i;
        ASSERT_EQ(r.out[k].header_fixed, r.in[i].header_fixed) << "frame " << i;
    }
    EXPECT_EQ(k, r.out.size());
}

TEST(ReservoirJoin, PrefixLongerThanTheTailGrowsTheFrameBefore)
{
    // Frame 7 reaches 511 bytes back, frame 3 has 263 free: 314 bytes more
    // either way (224 kbit/s), and at equal cost the frame before grows.
    const std::vector<std::size_t> needs = {200, 300, 380, 381, 100, 60, 60, 700, 300, 300};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{0, 3}, {7, 9}};
    const Result r = join(reservoir_stream(needs), ranges);
    EXPECT_EQ(r.stats.grown_frames, 1u);
    EXPECT_EQ(r.stats.carriers, 0u);
    expect_kept(r);
    EXPECT_EQ(bitrates(r), (std::vector<unsigned>{9, 9, 9, 12, 9, 9, 9}));
}

TEST(ReservoirJoin, TailExactlyThePrefixNeedsNothingMore)
{
    // Split where nothing was cut: frame 2's data ends 263 bytes before its
    // area does, and frame 3 reaches back exactly those 263 bytes.
    const std::vector<std::size_t> needs = {200, 300, 380, 100, 250, 400, 300, 350};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{0, 2}, {3, 7}};
    const Result r = join(reservoir_stream(needs), ranges);
    EXPECT_EQ(r.stats.joins, 1u);
    EXPECT_EQ(r.stats.grown_frames + r.stats.carriers, 0u);
    expect_kept(r);
    // Every frame stays at its bitrate and size, the frame before the join too.
    EXPECT_EQ(bitrates(r), std::vector<unsigned>(8, 9));
    ASSERT_EQ(r.out.size(), r.in.size());
    for (std::size_t k = 0; k + 1 < r.out.size(); ++k)
        EXPECT_EQ(r.out[k + 1].offset - r.out[k].offset, r.in[k + 1].offset - r.in[k].offset) << "frame " << k;
}

TEST(ReservoirJoin, AMonoRangeAfterAStereoOneKeepsBoth)
{
    // A join where the channel mode changes: the side information differs
    // in length, so neither frame's layout may be taken for the other's.
    const std::vector<std::vector<std::uint8_t>> streams = {
        test::read_file_bytes(test::fixture_path("cbr-crc.mp3")),
        test::read_file_bytes(test::fixture_path("mono-crc.mp3"))};
    for (const std::vector<Piece>& pieces : {std::vector<Piece>{{0, 10, 20}, {1, 30, 40}},
                                             std::vector<Piece>{{1, 30, 40}, {0, 10, 20}}}) {
        SCOPED_TRACE(pieces.front().stream);
        const Result r = join(streams, pieces);
        expect_kept(r);
        EXPECT_EQ(r.stats.joins, 2u);  // the output's start needs its reservoir too
    }
}

TEST(ReservoirJoin, RangesOfOneFrame)
{
    const std::vector<std::size_t> needs = {200, 300, 380, 100, 250, 400, 300, 350, 500, 90, 380, 381};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{5, 5}, {8, 8}, {2, 2}, {11, 11}};
    const Result r = join(reservoir_stream(needs), ranges);
    EXPECT_EQ(r.stats.silenced_frames, 0u);
    expect_kept(r);
}

TEST(ReservoirJoin, FrameWhoseReservoirWasNeverThereIsSilenced)
{
    // The first frame reaches 120 bytes back, before the file's first byte.
    const std::vector<std::size_t> needs = {300, 300, 380, 100, 250};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{0, 4}};
    const Result r = join(reservoir_stream(needs, 120), ranges);
    EXPECT_EQ(r.stats.silenced_frames, 1u);
    expect_kept(r, 0);
}

TEST(ReservoirJoin, AtTheOutputStartTheFirstFrameGrows)
{
    const std::vector<std::size_t> needs = {200, 300, 380, 381, 100, 60, 60, 700, 300, 300};
    const Result r = join(reservoir_stream(needs), {{7, 9}});
    EXPECT_EQ(r.stats.grown_frames, 1u);
    EXPECT_EQ(r.stats.carriers, 0u);
    EXPECT_EQ(r.out.size(), 3u);
    expect_kept(r);
    // It reaches back the whole 511 bytes: only 320 kbit/s holds them too.
    EXPECT_EQ(bitrates(r), (std::vector<unsigned>{14, 9, 9}));
    EXPECT_EQ(r.out[0].main_data_begin, 0u);
}

TEST(ReservoirJoin, GrowthTakesTheSmallerStep)
{
    // After a full 256 kbit/s frame, a 32 kbit/s frame reaching back 80
    // bytes: the frame before alone would grow by 209 bytes to 320 kbit/s,
    // the range's first frame alone by 104 to 64 kbit/s; a padding byte on
    // the one and 79 bytes on the other (56 kbit/s, padded) are 80 in all.
    const std::vector<std::uint8_t> full = test::reservoir_stream({13, 0}, {799, 799, 799, 799});
    const std::vector<std::uint8_t> thin = test::reservoir_stream({1, 0}, std::vector<std::size_t>(14, 60));
    // After a frame of another rate only the range's own first frame can
    // grow: 80 bytes take it to 64 kbit/s.
    const std::vector<std::uint8_t> other_rate = test::reservoir_stream({9, 1}, {200, 300, 380, 381, 100});
    struct Case {
        std::vector<Piece> pieces;
        std::vector<unsigned> bitrates;
    };
    const Case cases[] = {
        {{{0, 0, 3}, {1, 10, 12}}, {13, 13, 13, 13, 4, 1, 1}},
        {{{0, 0, 1}, {1, 10, 11}, {0, 2, 2}}, {13, 13, 4, 1, 13}},
        {{{2, 0, 1}, {1, 10, 11}}, {9, 9, 5, 1}},
    };
    for (const Case& c : cases) {
        const Result r = join({full, thin, other_rate}, c.pieces);
        EXPECT_EQ(r.stats.carriers, 0u);
        expect_kept(r);
        EXPECT_EQ(bitrates(r), c.bitrates);
    }
}

TEST(ReservoirJoin, TopBitrateJoinsShiftIntoTheRangesOwnStuffing)
{
    // 320 kbit/s both sides of the join: frame 6 reaches back 48 bytes, the
    // frame before has 16 free; 345 free bytes follow frame 6's main data,
    // which moves 32 bytes later.
    const std::vector<std::size_t> needs = {1000, 1000, 1000, 1000, 1000, 1000, 200, 1000, 1000, 500};
    const Result r = join(test::reservoir_stream(k320, needs), {{0, 1}, {6, 9}});
    EXPECT_EQ(r.stats.shifted, 1u);
    EXPECT_EQ(r.stats.carriers + r.stats.grown_frames, 0u);
    expect_kept(r);
    EXPECT_EQ(bitrates(r), std::vector<unsigned>(6, 14));  // still one bitrate
    EXPECT_EQ(r.out[2].main_data_begin, 16u);
}

TEST(ReservoirJoin, AShiftMayTakeSeveralGaps)
{
    // Frame 3 reaches back 40 bytes after a full frame; 37 free bytes follow
    // its main data and 8 more the next frame's, which moves 3 bytes later.
    const std::vector<std::size_t> needs = {1008, 968, 1008, 500, 1000, 1000, 1000};
    const Result r = join(test::reservoir_stream(k320, needs), {{0, 0}, {3, 6}});
    EXPECT_EQ(r.stats.shifted, 1u);
    EXPECT_EQ(r.stats.carriers + r.stats.grown_frames, 0u);
    expect_kept(r);
    std::vector<unsigned> begins;
    for (const test::CheckedFrame& f : r.out)
        begins.push_back(f.main_data_begin);
    EXPECT_EQ(begins, (std::vector<unsigned>{0, 0, 508, 511, 511}));
}

TEST(ReservoirJoin, AShiftReachesStuffingFarDownTheRange)
{
    // At 48 kHz and 320 kbit/s (924-byte areas): after a full frame, frame 1
    // reaches back 424 bytes, and each frame after it fills its own area
    // exactly, so the reservoir stays at 424 bytes and no gap opens until
    // frame 120 leaves 537 free. All 120 frames move 424 bytes later.
    const std::vector<std::uint8_t> full = test::reservoir_stream(k320_48k, {924});
    std::vector<std::size_t> needs(131, 924);
    needs[0] = 500;
    needs[120] = 300;
    const Result r = join({full, test::reservoir_stream(k320_48k, needs)}, {{0, 0, 0}, {1, 1, 130}});
    EXPECT_EQ(r.stats.shifted, 1u);
    EXPECT_EQ(r.stats.carriers + r.stats.grown_frames, 0u);
    expect_kept(r);
    ASSERT_EQ(r.out.size(), 131u);
    EXPECT_EQ(r.out[1].main_data_begin, 0u);
    EXPECT_EQ(r.out[120].main_data_begin, 0u);
    EXPECT_EQ(r.out[121].main_data_begin, 511u);
}

TEST(ReservoirJoin, AFirstFrameThatCannotGrowEnoughGrowsAndShifts)
{
    // After a full 320 kbit/s frame, a 256 kbit/s frame reaching back 289
    // bytes: growing it to 320 kbit/s gives 210 of them, the 87 free bytes
    // after its main data the rest; the range is too long for the frames
    // after it, which have no stuffing, to take the prefix on their own.
    const std::vector<std::uint8_t> full = test::reservoir_stream(k320, {1008});
    std::vector<std::size_t> needs = {799, 510, 490};
    needs.resize(15, 799);
    const std::vector<std::uint8_t> stream = test::reservoir_stream({13, 0}, needs);
    const Result r = join({full, stream}, {{0, 0, 0}, {1, 2, 14}});
    EXPECT_EQ(r.stats.shifted, 1u);
    EXPECT_EQ(r.stats.grown_frames, 1u);
    EXPECT_EQ(r.stats.carriers, 0u);
    expect_kept(r);
    std::vector<unsigned> expected(14, 13);
    expected[0] = expected[1] = 14;
    EXPECT_EQ(bitrates(r), expected);
    EXPECT_EQ(r.out[1].main_data_begin, 0u);
}

TEST(ReservoirJoin, TopBitrateJoinWithoutStuffingTakesACarrier)
{
    // Frame 0 fills its area; frame 2 reaches back 8 bytes, and frame 3
    // only 6, so nothing can move.
    const std::vector<std::size_t> needs = {1008, 1000, 1010, 1000, 1000};
    const Result r = join(test::reservoir_stream(k320, needs), {{0, 0}, {2, 3}});
    EXPECT_EQ(r.stats.carriers, 1u);
    EXPECT_EQ(r.stats.shifted, 0u);
    expect_kept(r);
    EXPECT_EQ(r.carriers, (std::vector<bool>{false, true, false, false}));
}

TEST(ReservoirJoin, AShiftCountsTheGapAfterAFirstFrameWithLittleMainData)
{
    // 48 kHz, 320 kbit/s (924-byte areas), after a full frame: frame 1
    // reaches back 424 bytes for its 100 bytes of main data; 737 bytes lie
    // between them and frame 2's, which reaches back 511 and fills its area.
    const std::vector<std::uint8_t> full = test::reservoir_stream(k320_48k, {924});
    std::vector<std::size_t> needs(8, 924);
    needs[0] = 500;
    needs[1] = 100;
    needs[2] = 511 + 924;
    const Result r = join({full, test::reservoir_stream(k320_48k, needs)}, {{0, 0, 0}, {1, 1, 7}});
    EXPECT_EQ(r.stats.shifted, 1u);
    EXPECT_EQ(r.stats.carriers + r.stats.grown_frames, 0u);
    expect_kept(r);
}

}  // namespace
}  // namespace sondrel
