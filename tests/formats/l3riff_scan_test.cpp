#include <gtest/gtest.h>

#include <vector>

#include "stream/frame_source.h"
#include "support/recording_scanner.h"
#include "support/riff_builder.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::RiffChunk;

std::vector<std::uint8_t> mp3_frames(int n)
{
    test::BitWriter w;
    for (int k = 0; k < n; ++k)
        write_synth_frame(w, test::SynthFrame{});
    return w.bytes();
}

std::vector<std::uint8_t> sync_of(int n)
{
    std::vector<test::SyncRecord> r;
    for (int k = 0; k < n; ++k)
        r.push_back({static_cast<std::uint32_t>((68 + k * 417) * 8), static_cast<std::uint16_t>(150 + k), 44100, 1, 128,
                     26, static_cast<std::uint32_t>(26 * (k + 1))});
    return test::sync_chunk_data(r);
}

std::vector<std::uint8_t> marks_of(int n)
{
    std::vector<std::uint8_t> out;
    for (int k = 0; k < n; ++k) {
        const auto one = test::mark_record(k * 2, 1, k, "marker " + std::to_string(k));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

struct RiffScan {
    test::TempFile file;
    test::RecordingScanner scanner;
    explicit RiffScan(const std::vector<std::uint8_t>& bytes) : file(bytes, "file.rif")
    {
        EXPECT_TRUE(scanner.open_file(file.path()));
        scanner.scan();
    }
    const FrameSource& source() const { return *scanner.source(); }
};

TEST(L3RiffScan, StoredTableAndMarkersWithoutParsing)
{
    // The data chunk holds 6 frames, the table only 3: the table wins.
    RiffScan scan(test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(2, 0), {}},
                                            {"data", mp3_frames(6), {}},
                                            {"sync", sync_of(3), {}},
                                            {"mark", marks_of(2), {}}}));
    EXPECT_TRUE(scan.scanner.uses_stored_table());
    EXPECT_EQ(scan.scanner.container(), Container::riff_wave);
    ASSERT_EQ(scan.source().frame_count(), 3u);
    EXPECT_EQ(scan.source().get_layer(), 2u);
    EXPECT_EQ(scan.source().get_version(), 0u);
    EXPECT_EQ(scan.source().level(2), 152u);
    EXPECT_EQ(scan.source().end_ms(2), 78u);
    ASSERT_EQ(scan.scanner.calls.size(), 3u);
    EXPECT_EQ(scan.scanner.calls[2].frame_number, 3u);
    ASSERT_EQ(scan.scanner.markers.size(), 2u);
    EXPECT_STREQ(scan.scanner.markers[1].name, "marker 1");
    EXPECT_EQ(scan.scanner.finished, 1);
    // The stored-table close lets the user interface breathe once.
    EXPECT_EQ(scan.scanner.breathes, std::vector<unsigned>{1000});
}

TEST(L3RiffScan, WithoutATableTheFileIsParsedFromItsFirstByte)
{
    for (const int sync_bytes : {0, 19}) {
        SCOPED_TRACE(sync_bytes);
        std::vector<RiffChunk> chunks = {{"fmt ", test::mpeg_wave_format(4, 0x10), {}}, {"data", mp3_frames(6), {}}};
        if (sync_bytes)
            chunks.push_back({"sync", std::vector<std::uint8_t>(static_cast<std::size_t>(sync_bytes), 0), {}});
        RiffScan scan(test::build_riff("WAVE", chunks));
        EXPECT_FALSE(scan.scanner.uses_stored_table());
        // The chunk headers are junk: the first frame after them is not trusted.
        ASSERT_EQ(scan.source().frame_count(), 5u);
        EXPECT_EQ(scan.source().position_bits(0), (68u + 417) * 8);
        EXPECT_TRUE(scan.scanner.breathes.empty());
    }
}

TEST(L3RiffScan, MpegFormDefaultsToMpeg1LayerThree)
{
    RiffScan scan(test::build_riff("MPEG", {{"sync", sync_of(2), {}}}));
    EXPECT_EQ(scan.scanner.container(), Container::riff_mpeg);
    ASSERT_EQ(scan.source().frame_count(), 2u);
    EXPECT_EQ(scan.source().get_layer(), 1u);
    EXPECT_EQ(scan.source().get_version(), 1u);
}

TEST(L3RiffScan, ChunkSizeRemaindersAreIgnored)
{
    std::vector<std::uint8_t> sync = sync_of(3);
    sync.resize(45);
    std::vector<std::uint8_t> marks = marks_of(3);
    marks.resize(230);
    RiffScan scan(test::build_riff("WAVE", {{"sync", sync, {}}, {"mark", marks, {}}}));
    EXPECT_EQ(scan.source().frame_count(), 2u);
    EXPECT_EQ(scan.scanner.markers.size(), 2u);
}

TEST(L3RiffScan, MarkBeforeSyncIsNotFound)
{
    RiffScan scan(test::build_riff("WAVE", {{"mark", marks_of(2), {}}, {"sync", sync_of(2), {}}}));
    EXPECT_EQ(scan.source().frame_count(), 2u);
    EXPECT_TRUE(scan.scanner.markers.empty());
}

TEST(L3RiffScan, TableCutShortYieldsTheRecordsThatAreThere)
{
    std::vector<std::uint8_t> bytes = test::build_riff("WAVE", {{"sync", sync_of(10), 1000000u}});
    bytes.resize(bytes.size() - 50);  // 7 whole records and a half
    RiffScan scan(bytes);
    EXPECT_EQ(scan.source().frame_count(), 7u);
}

}  // namespace
}  // namespace sondrel
