/*
 * Checks how parse_marker_records turns a byte buffer into markers: the fields, the end of the
 * name, a partial record at the end and the cap on the count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "formats/marker_record.h"
#include "support/riff_builder.h"

namespace sondrel {
namespace {

TEST(MarkerRecord, WholeRecordsOnlyWithFieldsAndNames)
{
    std::vector<std::uint8_t> bytes = test::mark_record(42, -3, 7, "Intro");
    const auto second = test::mark_record(-1, 0, 0, std::string(100, 'x'));  // no NUL
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Two 112-byte records take 224 bytes; the 6 left over are too few for a third and must give
    // no marker.
    bytes.resize(230);
    const std::vector<MarkerRecord> markers = parse_marker_records(bytes);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].position, 42);
    EXPECT_EQ(markers[0].kind, -3);
    EXPECT_EQ(markers[0].number, 7);
    EXPECT_STREQ(markers[0].name, "Intro");
    EXPECT_EQ(markers[1].position, -1);
    // The name fills its 100 bytes, so the last one has to give way to the terminator.
    EXPECT_EQ(std::strlen(markers[1].name), 99u);
}

TEST(MarkerRecord, AtMostAHundred)
{
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 130; ++k) {
        const auto one = test::mark_record(k, 0, 0, "m");
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    const auto markers = parse_marker_records(bytes);
    ASSERT_EQ(markers.size(), 100u);
    // Position 99 shows that the first hundred are kept, not the last.
    EXPECT_EQ(markers[99].position, 99);
}

}  // namespace
}  // namespace sondrel
