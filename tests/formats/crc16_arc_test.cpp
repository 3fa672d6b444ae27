#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/crc16_arc.h"

namespace sondrel {
namespace {

TEST(Crc16Arc, BothWaysGiveTheCatalogueCheckValue)
{
    // CRC-16/ARC of "123456789", as the CRC catalogues list it; and the
    // same carried on over any split of the bytes.
    const std::string check = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(check.data());
    EXPECT_EQ(crc16_arc_by_tables(0, bytes, check.size()), 0xBB3D);
    EXPECT_EQ(lame_crc16(0, bytes, check.size()), 0xBB3D);
    for (std::size_t split = 0; split <= check.size(); ++split)
        EXPECT_EQ(lame_crc16(lame_crc16(0, bytes, split), bytes + split, check.size() - split), 0xBB3D);
}

TEST(Crc16Arc, CarrylessFoldingAgreesWithTheTables)
{
    if (!carryless_crc16_available())
        GTEST_SKIP() << "this CPU has no carry-less multiplication";
    // Every length through several folds of four blocks and their tails,
    // from every alignment, carried on from any CRC.
    std::mt19937 random(2027);
    std::vector<std::uint8_t> buffer(2200);
    for (auto& b : buffer)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t count = 0; count <= 2100; ++count) {
        const std::size_t offset = count % 17;
        const auto crc = static_cast<std::uint16_t>(random());
        ASSERT_EQ(crc16_arc_carryless(crc, buffer.data() + offset, count),
                  crc16_arc_by_tables(crc, buffer.data() + offset, count))
            << count << " bytes from " << offset;
    }
    // Long runs of one value, where a wrong fold constant cancels least.
    const std::vector<std::uint8_t> ones(100000, 0xFF);
    const std::vector<std::uint8_t> zeros(100000, 0x00);
    EXPECT_EQ(crc16_arc_carryless(0x1234, ones.data(), ones.size()), crc16_arc_by_tables(0x1234, ones.data(), ones.size()));
    EXPECT_EQ(crc16_arc_carryless(0xFFFF, zeros.data(), zeros.size()), crc16_arc_by_tables(0xFFFF, zeros.data(), zeros.size()));
}

}  // namespace
}  // namespace sondrel
