/*
 * Checks that a bit cursor over a byte ring wraps at the ring's end when writing, reading,
 * skipping and stepping back, and that its count of bits follows the moves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stream/bit_cursor.h"

namespace sondrel {
namespace {

TEST(BitCursor, WritesAndReadsAcrossTheRingEnd)
{
    std::vector<std::uint8_t> ring(5, 0);
    BitCursor cursor{ring.data(), 5, 4, 3, 0};  // 5 bits before the end
    // Five bits fill the rest of byte 4 and eight fill byte 0, so the cursor ends at bit 0 of byte
    // 1.
    write_bits(cursor, 13, 0x1ABC & 0x1FFF);
    EXPECT_EQ(cursor.byte, 1u);
    EXPECT_EQ(cursor.bit, 0u);
    EXPECT_EQ(cursor.count, 13u);

    BitCursor reader{ring.data(), 5, 4, 3, 0};
    EXPECT_EQ(read_bits(reader, 13), 0x1ABCu & 0x1FFFu);
    // The bits around the written ones are untouched.
    EXPECT_EQ(ring[4] >> 5, 0u);
    EXPECT_EQ(ring[2], 0u);
}

TEST(BitCursor, SkipAndStepBackWrap)
{
    std::vector<std::uint8_t> ring(8000, 0);
    BitCursor cursor{ring.data(), 8000, 7999, 6, 0};
    skip_bits(cursor, 11);  // 2 bits to the end, 9 more
    EXPECT_EQ(cursor.byte, 1u);
    EXPECT_EQ(cursor.bit, 1u);
    step_back_bits(cursor, 11);
    EXPECT_EQ(cursor.byte, 7999u);
    EXPECT_EQ(cursor.bit, 6u);
    EXPECT_EQ(cursor.count, 0u);
}

TEST(BitCursor, PeekDoesNotMove)
{
    std::vector<std::uint8_t> ring{0xFF, 0xE0, 0x12};
    BitCursor cursor{ring.data(), 3, 0, 0, 0};
    EXPECT_EQ(peek_bits(cursor, 11), 0x7FFu);
    EXPECT_EQ(cursor.byte, 0u);
    EXPECT_EQ(read_bits(cursor, 11), 0x7FFu);
    // The 13 bits left are the five zeros ending 0xE0 and then 0x12.
    EXPECT_EQ(read_bits(cursor, 13), 0x0012u);
}

}  // namespace
}  // namespace sondrel
