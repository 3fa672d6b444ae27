#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/bit_writer.h"
#include "support/main_data_checker.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// MPEG-1 Layer III, 128 kbit/s, 44.1 kHz, stereo, no CRC: 417-byte frames
// with 381 bytes of main-data area each.
constexpr std::size_t kFrameBytes = 417;
constexpr std::size_t kAreaBytes = 381;

// A stream laid out as an encoder lays out its reservoir: each frame's main
// data (needs[k] bytes of noise) starts where the previous one ended, at most
// 511 bytes before the frame's own area. lead_in bytes are taken as if
// frames before the first had used them (a stream cut badly).
std::vector<std::uint8_t> reservoir_stream(const std::vector<std::size_t>& needs, std::size_t lead_in = 0)
{
    std::mt19937 random(5);
    std::vector<std::uint8_t> main_stream(lead_in);  // main-data areas back to back
    std::vector<std::size_t> begins;
    std::size_t end = 0;  // end of the previous frame's data in main_stream
    for (std::size_t k = 0; k < needs.size(); ++k) {
        const std::size_t area_start = lead_in + k * kAreaBytes;
        std::size_t start = std::max(end, area_start > 511 ? area_start - 511 : 0);
        if (k == 0)
            start = 0;
        begins.push_back(area_start - start);
        main_stream.resize(area_start + kAreaBytes, 0);
        if (start + needs[k] > area_start + kAreaBytes)
            throw std::runtime_error("frame needs more than the reservoir holds");
        for (std::size_t b = 0; b < needs[k]; ++b)
            main_stream[start + b] = static_cast<std::uint8_t>(random());
        end = start + needs[k];
    }
    std::vector<std::uint8_t> file;
    for (std::size_t k = 0; k < needs.size(); ++k) {
        test::BitWriter w;
        w.put(0xFFFB9044, 32);  // sync, MPEG-1, Layer III, no CRC, 128 kbit/s, 44.1 kHz, joint stereo
        w.put(static_cast<std::uint32_t>(begins[k]), 9);
        w.put(0, 3 + 8);
        const std::uint32_t bits = static_cast<std::uint32_t>(needs[k] * 8);
        for (unsigned g = 0; g < 4; ++g) {
            const std::uint32_t part = bits / 4 + (g == 3 ? bits % 4 : 0);
            w.put(part, 12);
            w.put(0, 9);
            w.put(120 + g, 8);
            w.put(0, 4 + 1 + 22 + 1 + 1 + 1);
        }
        const std::size_t area_start = lead_in + k * kAreaBytes;
        std::vector<std::uint8_t> frame = w.bytes();
        frame.insert(frame.end(), main_stream.begin() + static_cast<std::ptrdiff_t>(area_start),
                     main_stream.begin() + static_cast<std::ptrdiff_t>(area_start + kAreaBytes));
        if (frame.size() != kFrameBytes)
            throw std::runtime_error("frame layout");
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

struct Result {
    bool ok;
    JoinStats stats;
    std::vector<test::CheckedFrame> out;
    std::vector<test::CheckedFrame> in;
    std::vector<bool> carriers;
};

Result join(const std::vector<std::uint8_t>& stream, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges)
{
    test::TempFile file(stream);
    test::ScannedFile scanned(file.path());
    std::vector<WriteSegment> segments;
    for (const auto& [first, last] : ranges)
        segments.push_back(scanned.segment(first, last));
    test::SegmentWriter writer;
    test::MemorySink sink;
    Result r;
    r.ok = writer.write(segments, sink);
    r.stats = writer.join_stats();
    r.carriers = writer.carriers;
    r.out = test::audio_frames(test::check_main_data(sink.bytes), false);
    r.in = test::check_main_data(stream);
    return r;
}

// Every written frame but the carriers is its source frame, main data and all.
void expect_kept(const Result& r, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                 std::uint32_t silenced_source_frame = UINT32_MAX)
{
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.out.size(), r.carriers.size());
    std::size_t k = 0;
    for (const auto& [first, last] : ranges) {
        for (std::uint32_t i = first; i <= last; ++i, ++k) {
            while (r.carriers[k])
                ++k;
            ASSERT_TRUE(r.out[k].reservoir_ok) << i;
            if (i == silenced_source_frame) {
                EXPECT_TRUE(r.out[k].silent);
                continue;
            }
            ASSERT_EQ(r.out[k].main, r.in[i].main) << "frame " << i;
            ASSERT_EQ(r.out[k].side, r.in[i].side) << "frame " << i;
        }
    }
}

TEST(ReservoirJoin, PrefixLongerThanTheTailGrowsTheFrameBefore)
{
    // Frame 3 fills its area; frame 7 reaches 450 bytes back.
    const std::vector<std::size_t> needs = {200, 300, 380, 381, 100, 60, 60, 700, 300, 300};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{0, 3}, {7, 9}};
    const Result r = join(reservoir_stream(needs), ranges);
    EXPECT_EQ(r.stats.grown_frames, 1u);
    EXPECT_EQ(r.stats.carriers, 0u);
    expect_kept(r, ranges);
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
    expect_kept(r, ranges);
}

TEST(ReservoirJoin, RangesOfOneFrame)
{
    const std::vector<std::size_t> needs = {200, 300, 380, 100, 250, 400, 300, 350, 500, 90, 380, 381};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{5, 5}, {8, 8}, {2, 2}, {11, 11}};
    const Result r = join(reservoir_stream(needs), ranges);
    EXPECT_EQ(r.stats.silenced_frames, 0u);
    expect_kept(r, ranges);
}

TEST(ReservoirJoin, FrameWhoseReservoirWasNeverThereIsSilenced)
{
    // The first frame reaches 120 bytes back, before the file's first byte.
    const std::vector<std::size_t> needs = {300, 300, 380, 100, 250};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{0, 4}};
    const Result r = join(reservoir_stream(needs, 120), ranges);
    EXPECT_EQ(r.stats.silenced_frames, 1u);
    expect_kept(r, ranges, 0);
}

}  // namespace
}  // namespace sondrel
