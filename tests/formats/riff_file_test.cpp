/*
 * Builds small RIFF images in memory, writes them to temporary files and checks what RiffFile
 * reads back. The helpers records and marks make chunk contents, test::build_riff wraps them, and
 * Opened opens the result over a default format. The calls then follow the file: FindSync finds
 * the table and returns its length, ReadSyncEntry steps through it, and ReadMarks looks for
 * markers behind it. The position is kept in the RiffFile, so the order of these calls matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "formats/riff_file.h"
#include "support/riff_builder.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::RiffChunk;

std::vector<std::uint8_t> records(int n)
{
    std::vector<test::SyncRecord> r;
    // Positions step by 3336, the bits of a 417-byte frame, and the last field by 26: the third
    // record holds 6672 and 78.
    for (int k = 0; k < n; ++k)
        r.push_back({static_cast<std::uint32_t>(k * 3336), 100, 44100, 1, 128, 26, static_cast<std::uint32_t>(26 * (k + 1))});
    return test::sync_chunk_data(r);
}

std::vector<std::uint8_t> marks(int n)
{
    std::vector<std::uint8_t> out;
    for (int k = 0; k < n; ++k) {
        const auto one = test::mark_record(k, 0, k, "m");
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// The order of the members matters: file is constructed before riff and destroyed after it, so the
// path exists before riff opens it.
struct Opened {
    test::TempFile file;
    RiffFile riff;
    std::uint8_t format[kMpegWaveFormatBytes];
    bool ok;
    explicit Opened(const std::vector<std::uint8_t>& bytes) : file(bytes, "file.rif")
    {
        // The defaults go in before Open, because a short or missing format chunk leaves the bytes
        // it doesn't cover as they were.
        const auto defaults = default_mpeg_wave_format();
        std::copy(defaults.begin(), defaults.end(), format);
        ok = riff.Open(file.path(), "WAVE", format, sizeof format);
    }
};

TEST(RiffFile, BothChunkOrdersAreReadCompletely)
{
    const std::vector<std::uint8_t> fmt = test::mpeg_wave_format(2, 0x10);
    const std::vector<std::uint8_t> data(501, 0);  // odd: padded
    // The 501 data bytes are followed by a pad byte, so the next header starts after 502. In the
    // first order FindSync has to step over it, in the second ReadMarks does.
    const std::vector<std::vector<RiffChunk>> orders = {
        {{"fmt ", fmt, {}}, {"data", data, {}}, {"sync", records(3), {}}, {"mark", marks(2), {}}},
        {{"fmt ", fmt, {}}, {"sync", records(3), {}}, {"data", data, {}}, {"mark", marks(2), {}}},
    };
    for (const auto& chunks : orders) {
        Opened o(test::build_riff("WAVE", chunks));
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(riff_format_codes(o.format).layer, 2u);
        EXPECT_EQ(riff_format_codes(o.format).version, 1u);
        ASSERT_EQ(o.riff.FindSync(), 3u);
        std::uint8_t record[kSyncRecordBytes];
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(o.riff.ReadSyncEntry(record));
        // record still holds the third entry, position 6672, which fits in the two low bytes.
        EXPECT_EQ(record[0] | record[1] << 8, 2 * 3336);
        EXPECT_FALSE(o.riff.ReadSyncEntry(record));
        EXPECT_EQ(o.riff.ReadMarks(11200).size(), 2u * 112);
    }
}

TEST(RiffFile, NotRiffOrOtherForm)
{
    test::TempFile plain(std::vector<std::uint8_t>(100, 0xFF));
    RiffFile riff;
    EXPECT_FALSE(riff.Open(plain.path(), "WAVE", nullptr, 0));
    test::TempFile mpeg(test::build_riff("MPEG", {{"sync", records(1), {}}}));
    EXPECT_FALSE(riff.Open(mpeg.path(), "WAVE", nullptr, 0));
    // The same object is opened again after failed attempts, so a failure must leave nothing
    // behind that spoils the next Open.
    EXPECT_TRUE(riff.Open(mpeg.path(), "MPEG", nullptr, 0));
    EXPECT_EQ(riff.FindSync(), 1u);
    test::TempFile tiny(std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 4});
    EXPECT_FALSE(riff.Open(tiny.path(), "WAVE", nullptr, 0));
}

TEST(RiffFile, ShortFormatChunkKeepsTheDefaultsBeyondIt)
{
    std::vector<std::uint8_t> fmt = test::mpeg_wave_format(2, 0);
    // The layer 2 asserted below comes from the chunk, while version 1 can only come from the
    // defaults, since the flags are cut off.
    fmt.resize(20);  // fwHeadLayer is in, fwHeadFlags is not
    Opened o(test::build_riff("WAVE", {{"fmt ", fmt, {}}, {"sync", records(1), {}}}));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(riff_format_codes(o.format).layer, 2u);
    EXPECT_EQ(riff_format_codes(o.format).version, 1u);
    EXPECT_EQ(o.riff.FindSync(), 1u);
}

TEST(RiffFile, MissingFormatChunkStillFindsTheTable)
{
    Opened o(test::build_riff("WAVE", {{"data", std::vector<std::uint8_t>(10, 0), {}}, {"sync", records(2), {}}}));
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(riff_format_codes(o.format).layer, 1u);
    EXPECT_EQ(o.riff.FindSync(), 2u);
}

// ReadMarks searches forward from the sync table, so a mark chunk ahead of it is passed by, and
// without a table there is no place to start.
TEST(RiffFile, MarkBeforeSyncIsNotFoundAndNoSyncMeansNoMarks)
{
    Opened before(test::build_riff("WAVE", {{"mark", marks(2), {}}, {"sync", records(2), {}}}));
    ASSERT_EQ(before.riff.FindSync(), 2u);
    EXPECT_TRUE(before.riff.ReadMarks(11200).empty());

    Opened none(test::build_riff("WAVE", {{"mark", marks(2), {}}}));
    EXPECT_EQ(none.riff.FindSync(), 0u);
    EXPECT_TRUE(none.riff.ReadMarks(11200).empty());
}

TEST(RiffFile, SizesThatLieAreClippedToTheFile)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t records;
        std::size_t mark_bytes;
    };
    std::vector<std::uint8_t> cut_sync = test::build_riff("WAVE", {{"sync", records(5), 0xFFFFFF00u}});
    cut_sync.resize(cut_sync.size() - 30);  // 3 whole records remain
    // A sync table cut short still gives its whole records, but a mark chunk that is not all there
    // gives nothing. The junk size is odd: with its pad byte it comes to 0 in 32 bits, so a
    // wrapped sum would stay inside the chunk instead of passing the end.
    const std::vector<Case> cases = {
        {"riff size beyond the file", test::build_riff("WAVE", {{"sync", records(2), {}}}, 0xFFFFFFF0u), 2, 0},
        {"sync size beyond the file", cut_sync, 3, 0},
        {"mark size beyond the file",
         test::build_riff("WAVE", {{"sync", records(1), {}}, {"mark", marks(1), 0x7FFFFFFFu}}), 1, 0},
        {"chunk size that skips everything",
         test::build_riff("WAVE", {{"junk", {1, 2}, 0xFFFFFFFFu}, {"sync", records(2), {}}}), 0, 0},
        {"fmt size beyond the file",
         test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(4, 0x10), 0x40000000u}}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(c.bytes);
        ASSERT_TRUE(o.ok);
        const std::uint32_t n = o.riff.FindSync();
        EXPECT_EQ(n, c.records);
        std::uint8_t record[kSyncRecordBytes];
        std::uint32_t read = 0;
        // Reading until failure shows that the entries stop at the clipped count, not at the size
        // the chunk declares.
        while (o.riff.ReadSyncEntry(record))
            ++read;
        EXPECT_EQ(read, c.records);
        EXPECT_EQ(o.riff.ReadMarks(11200).size(), c.mark_bytes);
    }
}

TEST(RiffFile, EmptyMarkChunkHoldsNoMarkers)
{
    Opened o(test::build_riff("WAVE", {{"sync", records(1), {}}, {"mark", {}, {}}}));
    ASSERT_EQ(o.riff.FindSync(), 1u);
    EXPECT_TRUE(o.riff.ReadMarks(100 * 112).empty());
}

TEST(RiffFile, MarksAreCappedButTheChunkMustBeWhole)
{
    Opened o(test::build_riff("WAVE", {{"sync", records(1), {}}, {"mark", marks(120), {}}}));
    ASSERT_EQ(o.riff.FindSync(), 1u);
    // The chunk holds 120 records, 13440 bytes, and the call asks for at most 11200: a whole chunk
    // is cut to the limit, not refused.
    EXPECT_EQ(o.riff.ReadMarks(100 * 112).size(), 100u * 112);
}

}  // namespace
}  // namespace sondrel
