/*
 * Scans RIFF files assembled in memory and checks when the stored frame table in the "sync" chunk
 * is used and when the data is parsed instead. The helpers make frames, table records and markers
 * that agree with each other; a test then cuts, reorders or falsifies one part and looks at what
 * RiffScan recorded. A table is taken only if its entries fit the data chunk and the frame headers
 * in it; otherwise the frames are found by scanning. Positions are in bits from the start of the
 * file, so the helpers must know where the data chunk begins.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "stream/frame_source.h"
#include "support/recording_scanner.h"
#include "support/riff_builder.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::RiffChunk;

// n synthetic frames of 417 bytes: Layer III, or Layer II.
std::vector<std::uint8_t> mp3_frames(int n, unsigned layer = 1)
{
    test::BitWriter w;
    for (int k = 0; k < n; ++k)
        write_synth_frame(w, layer == 2 ? test::layer2_frame() : test::SynthFrame{});
    return w.bytes();
}

// Where the data chunk's bytes start: after the RIFF header, a "fmt "
// chunk when there is one, and the data chunk's header.
constexpr std::uint32_t kDataAfterFormat = 12 + 8 + 40 + 8;
// For files with no "fmt " chunk in front of the data: the first frame then starts at byte 20
// instead of 68. A table built with the wrong one of the two would point beside the frames.
constexpr std::uint32_t kDataFirst = 12 + 8;

// The records match what mp3_frames writes: one frame every 417 bytes, 26 ms each, with the
// running end time last. For k = 1 behind a format chunk the position is (68 + 417) * 8 = 3880
// bits and the end 52 ms. The level is 150 + k, so a test can tell which record it got.
std::vector<test::SyncRecord> records_of(int n, std::uint32_t data_start = kDataAfterFormat)
{
    std::vector<test::SyncRecord> r;
    for (int k = 0; k < n; ++k)
        r.push_back({static_cast<std::uint32_t>((data_start + static_cast<std::uint32_t>(k) * 417) * 8),
                     static_cast<std::uint16_t>(150 + k), 44100, 1, 128, 26, static_cast<std::uint32_t>(26 * (k + 1))});
    return r;
}

std::vector<std::uint8_t> sync_of(int n, std::uint32_t data_start = kDataAfterFormat)
{
    return test::sync_chunk_data(records_of(n, data_start));
}

// Each marker's name carries its index, so a wrong order or a wrong record size shows in the name.
std::vector<std::uint8_t> marks_of(int n)
{
    std::vector<std::uint8_t> out;
    for (int k = 0; k < n; ++k) {
        const auto one = test::mark_record(k * 2, 1, k, "marker " + std::to_string(k));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// The whole scan runs in the constructor, so a test only looks at results. The open is checked
// with EXPECT because gtest's fatal assertions return from the function, which a constructor does
// not allow. file is declared first so that it outlives the scanner reading it.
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
                                            {"data", mp3_frames(6, 2), {}},
                                            {"sync", sync_of(3), {}},
                                            {"mark", marks_of(2), {}}}));
    EXPECT_TRUE(scan.scanner.uses_stored_table());
    EXPECT_EQ(scan.scanner.container(), Container::riff_wave);
    ASSERT_EQ(scan.source().frame_count(), 3u);
    EXPECT_EQ(scan.source().get_layer(), 2u);
    EXPECT_EQ(scan.source().get_version(), 0u);
    // The third record: level 150 + 2, and below it the end time 3 * 26 = 78.
    EXPECT_EQ(scan.source().level(2), 152u);
    EXPECT_EQ(scan.source().end_ms(2), 78u);
    ASSERT_EQ(scan.scanner.calls.size(), 3u);
    // The frame numbers reported to the scanner's callback count from 1, unlike the indexes of the
    // table.
    EXPECT_EQ(scan.scanner.calls[2].frame_number, 3u);
    ASSERT_EQ(scan.scanner.markers.size(), 2u);
    EXPECT_STREQ(scan.scanner.markers[1].name, "marker 1");
    EXPECT_EQ(scan.scanner.finished, 1);
    // The stored-table close lets the user interface breathe once.
    EXPECT_EQ(scan.scanner.breathes, std::vector<unsigned>{1000});
}

TEST(L3RiffScan, WithoutATableTheFileIsParsedFromItsFirstByte)
{
    // 0 leaves the sync chunk out; 19 bytes is one short of a 20-byte record, so the chunk is
    // there but holds no entry.
    for (const int sync_bytes : {0, 19}) {
        SCOPED_TRACE(sync_bytes);
        std::vector<RiffChunk> chunks = {{"fmt ", test::mpeg_wave_format(4, 0x10), {}}, {"data", mp3_frames(6), {}}};
        if (sync_bytes)
            chunks.push_back({"sync", std::vector<std::uint8_t>(static_cast<std::size_t>(sync_bytes), 0), {}});
        RiffScan scan(test::build_riff("WAVE", chunks));
        EXPECT_FALSE(scan.scanner.uses_stored_table());
        // The chunk headers are junk; the first frame after them is kept.
        ASSERT_EQ(scan.source().frame_count(), 6u);
        // 68 is 12 + 8 + 40 + 8, the first byte inside the data chunk.
        EXPECT_EQ(scan.source().position_bits(0), 68u * 8);
        EXPECT_TRUE(scan.scanner.breathes.empty());
    }
}

TEST(L3RiffScan, MpegFormDefaultsToMpeg1LayerThree)
{
    RiffScan scan(test::build_riff("MPEG", {{"data", mp3_frames(2), {}}, {"sync", sync_of(2, kDataFirst), {}}}));
    EXPECT_EQ(scan.scanner.container(), Container::riff_mpeg);
    ASSERT_EQ(scan.source().frame_count(), 2u);
    // The layer is given as the frame header codes it, where 1 stands for Layer III. With no "fmt
    // " chunk in this file, layer and version cannot come from there.
    EXPECT_EQ(scan.source().get_layer(), 1u);
    EXPECT_EQ(scan.source().get_version(), 1u);
}

TEST(L3RiffScan, ChunkSizeRemaindersAreIgnored)
{
    std::vector<std::uint8_t> sync = sync_of(3, kDataFirst);
    // 45 bytes are two records of 20 and 5 left over. The marks are cut inside the third record in
    // the same way, and neither remainder may become an entry.
    sync.resize(45);
    std::vector<std::uint8_t> marks = marks_of(3);
    marks.resize(230);
    RiffScan scan(test::build_riff("WAVE", {{"data", mp3_frames(3), {}}, {"sync", sync, {}}, {"mark", marks, {}}}));
    EXPECT_EQ(scan.source().frame_count(), 2u);
    EXPECT_EQ(scan.scanner.markers.size(), 2u);
}

TEST(L3RiffScan, MarkBeforeSyncIsNotFound)
{
    // The same chunks as in the first test, but with the markers ahead of the table: the table is
    // still used, and the markers are passed by without an error.
    RiffScan scan(test::build_riff("WAVE", {{"data", mp3_frames(2), {}}, {"mark", marks_of(2), {}}, {"sync", sync_of(2, kDataFirst), {}}}));
    EXPECT_EQ(scan.source().frame_count(), 2u);
    EXPECT_TRUE(scan.scanner.markers.empty());
}

TEST(L3RiffScan, TableCutShortYieldsTheRecordsThatAreThere)
{
    std::vector<std::uint8_t> bytes =
        test::build_riff("WAVE", {{"data", mp3_frames(10), {}}, {"sync", sync_of(10, kDataFirst), 1000000u}});
    // The chunk's header claims 1000000 bytes while 200 were written. Taking away 50 leaves 150,
    // which is 7 records of 20 and 10 bytes, so the bytes present set the count, not the claimed
    // size.
    bytes.resize(bytes.size() - 50);  // 7 whole records and a half
    RiffScan scan(bytes);
    EXPECT_EQ(scan.source().frame_count(), 7u);
}

TEST(L3RiffScan, ATableThatLiesIsIgnoredAndTheDataScanned)
{
    // Twelve frames in the data chunk, then a 6-byte tail of junk.
    std::vector<std::uint8_t> data = mp3_frames(12);
    data.resize(data.size() + 6, 0);
    // lie changes a correct table in place, and problem is the full message expected for it.
    struct Case {
        const char* name;
        std::function<void(std::vector<test::SyncRecord>&)> lie;
        const char* problem;
    };
    // Each lie breaks one rule. Eight bits move entry 10 a single byte off its header. Swapping 3
    // and 4 makes entry 4 start before the end of entry 3. Ten frames added to the last entry go
    // past twelve frames of data, and position 0 lies in the RIFF header. The long table repeats
    // its last record, so entry 12 sits on entry 11.
    const Case cases[] = {
        {"entry 10 eight bits off", [](auto& r) { r[10].position_bits += 8; }, "entry 10 holds no frame header"},
        {"entries out of order", [](auto& r) { std::swap(r[3], r[4]); }, "entry 4 overlaps the frame before"},
        {"an entry past the data", [](auto& r) { r[11].position_bits += 10 * 417 * 8; }, "entry 11 lies outside the data chunk"},
        {"an entry before the data", [](auto& r) { r[0].position_bits = 0; }, "entry 0 lies outside the data chunk"},
        {"300000 entries over 12 frames", [](auto& r) { r.resize(300000, r.back()); }, "entry 12 overlaps the frame before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so one lie does not carry over into the next.
        std::vector<test::SyncRecord> records = records_of(12);
        c.lie(records);
        RiffScan scan(test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(4, 0x10), {}},
                                                {"data", data, {}},
                                                {"sync", test::sync_chunk_data(records), {}}}));
        EXPECT_FALSE(scan.scanner.uses_stored_table());
        EXPECT_EQ(scan.scanner.stored_table_problem(), c.problem);
        // Scanned instead: the data chunk's frames, the first one too.
        ASSERT_EQ(scan.source().frame_count(), 12u);
        EXPECT_EQ(scan.source().position_bits(0), kDataAfterFormat * 8);
        EXPECT_EQ(scan.scanner.finished, 1);
    }
    // A table of Layer III whose entries hold Layer II headers.
    RiffScan layer2(test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(4, 0x10), {}},
                                              {"data", mp3_frames(3, 2), {}},
                                              {"sync", sync_of(3), {}}}));
    // The headers are valid in themselves, but the layer has to agree with the "fmt " chunk as
    // well.
    EXPECT_EQ(layer2.scanner.stored_table_problem(), "entry 0 holds no frame header");
    // A table without its data chunk points at nothing.
    RiffScan none(test::build_riff("MPEG", {{"sync", sync_of(2, kDataFirst), {}}}));
    EXPECT_EQ(none.scanner.stored_table_problem(), "the file has no data chunk");
    // With no data chunk there is nothing to fall back on either, so the scan ends with no frames.
    EXPECT_EQ(none.source().frame_count(), 0u);
}

}  // namespace
}  // namespace sondrel
