/*
 * Checks how a paged frame table and the frame source behave at their edges. The table tests fill
 * it with values equal to their indices, then cross or cut back page boundaries and read entries
 * back. The source tests add entries by hand through a subclass that can fail on demand, or scan a
 * fixture file and compare stored entries with what is read again from the file.
 */
#include <gtest/gtest.h>

#include "stream/frame_source.h"
#include "stream/frame_table.h"
#include "stream/side_info.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// Each value equals its index, so a misplaced entry shows up as a wrong value.
FrameTable<int> table_of(std::uint32_t n)
{
    FrameTable<int> table;
    for (std::uint32_t k = 0; k < n; ++k)
        table.append(static_cast<int>(k));
    return table;
}

TEST(FrameTable, PagesOfAThousand)
{
    FrameTable<int> table = table_of(999);
    EXPECT_EQ(table.page_count(), 1u);
    EXPECT_EQ(table.append(999), 1000u);
    // The append that fills a page also opens the next: 1000 entries already count two pages, the
    // second still empty.
    EXPECT_EQ(table.page_count(), 2u);
    EXPECT_EQ(table.current_page(), 1u);
    EXPECT_EQ(table.get(999), 999);
    EXPECT_EQ(table.append(1000), 1001u);
    EXPECT_EQ(table.get(1000), 1000);
    table.set(1000, -5);
    EXPECT_EQ(table.get(1000), -5);
    EXPECT_EQ(table.last_index(), 1000u);
}

TEST(FrameTable, Truncate)
{
    FrameTable<int> table = table_of(2500);
    table.truncate(1000);
    EXPECT_EQ(table.count(), 1000u);
    EXPECT_EQ(table.page_count(), 2u);
    EXPECT_EQ(table.current_page(), 1u);
    EXPECT_EQ(table.get(999), 999);
    table.append(7);
    EXPECT_EQ(table.get(1000), 7);

    table.truncate(0);
    EXPECT_TRUE(table.is_empty());
    EXPECT_EQ(table.page_count(), 1u);
    // An empty table gives 0 here, as a table of one entry would, so only is_empty() or count()
    // tells them apart.
    EXPECT_EQ(table.last_index(), 0u);
    table.append(3);
    EXPECT_EQ(table.get(0), 3);
}

TEST(FrameTable, TruncateInsideAPageKeepsAppendsInPlace)
{
    FrameTable<int> table = table_of(2500);
    table.truncate(1234);
    EXPECT_EQ(table.page_count(), 2u);
    for (int k = 1234; k < 3000; ++k)
        table.append(k);
    for (std::uint32_t k = 0; k < 3000; ++k)
        ASSERT_EQ(table.get(k), static_cast<int>(k));
    // 3000 entries fill three pages exactly, and the last append opens the fourth.
    EXPECT_EQ(table.page_count(), 4u);
}

// Sees its own destruction; can be told to run out of memory.
class WatchedSource : public FrameSource {
public:
    explicit WatchedSource(bool& deleted) : deleted_(deleted) {}
    ~WatchedSource() override { deleted_ = true; }
    int added = 0;
    // -1 never matches, since added starts at 0 and only rises.
    int fail_at = -1;
    void frame_added(const FrameEntry&) override
    {
        // Throwing before the increment leaves added equal to fail_at, so further calls fail too
        // until fail_at is changed.
        if (added == fail_at)
            throw std::bad_alloc();
        ++added;
    }

private:
    // The destructor writes through this reference, so the flag must outlive the source.
    bool& deleted_;
};

TEST(FrameSource, EntriesAndTheirSpans)
{
    bool deleted = false;
    auto source = std::make_shared<WatchedSource>(deleted);
    ASSERT_TRUE(source->add_frame(0, 90, 44100, 1, 128, 26, 26));
    ASSERT_TRUE(source->add_frame(3336, 91, 44100, 1, 128, 26, 52));
    EXPECT_EQ(source->added, 2);
    EXPECT_EQ(source->position_bits(1), 3336u);
    EXPECT_EQ(source->level(1), 91u);
    EXPECT_EQ(source->end_ms(1), 52u);
    // The span includes both end frames: 26 + 26 ms.
    EXPECT_EQ(source->span_ms(0, 1), 52u);
    source.reset();
    EXPECT_TRUE(deleted);
}

TEST(FrameSource, AnEntryThatCannotBeStoredIsReportedAndLeavesNoTrace)
{
    bool deleted = false;
    WatchedSource source(deleted);
    source.fail_at = 1000;  // the first entry of the second page
    for (std::uint32_t k = 0; k < 1000; ++k)
        ASSERT_TRUE(source.add_frame(k * 3336ull, 100, 44100, 1, 128, 26, k * 26));
    EXPECT_FALSE(source.add_frame(1000 * 3336ull, 100, 44100, 1, 128, 26, 26000));
    EXPECT_EQ(source.frame_count(), 1000u);
    source.fail_at = -1;
    ASSERT_TRUE(source.add_frame(1000 * 3336ull, 101, 44100, 1, 128, 26, 26000));
    EXPECT_EQ(source.frame_count(), 1001u);
    // 101, not the rejected entry's 100, shows that the retry filled index 1000.
    EXPECT_EQ(source.level(1000), 101u);
}

}  // namespace
}  // namespace sondrel


namespace sondrel {
namespace {

TEST(FrameSource, AnEntrysHeaderAndSideInformationFromItsFile)
{
    const test::ScannedFile scanned(test::fixture_path("mpeg2-22k-crc.mp3"));
    const FrameSource& source = *scanned.source;
    for (std::uint32_t i : {0u, 7u, source.frame_count() - 1}) {
        FrameHeader header;
        SideInfo side;
        ASSERT_TRUE(source.read_frame_head(i, header, &side)) << i;
        EXPECT_EQ(header.sample_rate_hz(), source.sample_rate(i));
        EXPECT_EQ(header.bitrate_kbps(), source.bitrate(i));
        EXPECT_EQ(frame_level(side, header), source.level(i)) << i;
    }
    FrameHeader header;
    // The count is one past the last valid index; the side information argument may be left out.
    EXPECT_FALSE(source.read_frame_head(source.frame_count(), header));
}

}  // namespace
}  // namespace sondrel
