/*
 * Checks LevelOverview::Max against a plain scan over the same levels. Random runs are tried at
 * several document sizes, then runs reaching past the end and an overview with no levels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ui/level_overview.h"

namespace sondrel {
namespace {

// This bit lies above the test levels of 0 to 255, so a level and its mark share one value and can
// be checked apart.
constexpr std::uint16_t kMark = 0x8000;

TEST(LevelOverview, EveryRunGivesItsLargestLevelAndAnyMark)
{
    // Counts around powers of two, where the rows' odd ends lie.
    for (std::uint32_t count : {1u, 2u, 3u, 7u, 64u, 65u, 1000u, 4097u}) {
        SCOPED_TRACE(count);
        // Seeding with the count makes a failure repeat with the same levels and runs.
        std::mt19937 random(count);
        std::vector<std::uint16_t> levels(count);
        // About one level in fifty carries the mark, so many short runs have none and both answers
        // get tested.
        for (std::uint16_t& level : levels)
            level = static_cast<std::uint16_t>(random() % 256 | (random() % 50 == 0 ? kMark : 0));
        LevelOverview overview(kMark);
        overview.Build(count, [&](std::uint32_t i) { return levels[i]; });
        ASSERT_EQ(overview.Count(), count);
        for (int round = 0; round < 2000; ++round) {
            // The modulus is count + 1 because end is exclusive and may equal count. Equal draws
            // give an empty run, which must return level 0 and no mark.
            const std::uint32_t a = static_cast<std::uint32_t>(random() % (count + 1));
            const std::uint32_t b = static_cast<std::uint32_t>(random() % (count + 1));
            const std::uint32_t begin = std::min(a, b);
            const std::uint32_t end = std::max(a, b);
            std::uint16_t level = 0;
            bool mark = false;
            for (std::uint32_t i = begin; i < end; ++i) {
                level = std::max<std::uint16_t>(level, levels[i] & ~kMark & 0xFFFF);
                mark = mark || (levels[i] & kMark) != 0;
            }
            const std::uint16_t got = overview.Max(begin, end);
            ASSERT_EQ(got & ~kMark & 0xFFFF, level) << begin << ".." << end;
            ASSERT_EQ((got & kMark) != 0, mark) << begin << ".." << end;
        }
    }
    // A run past the end is the run to the end.
    LevelOverview short_one(kMark);
    // The levels are 0, 10, 20, 30 and 40, so a run from 2 finds 40 at index 4, while one from 7
    // holds nothing and gives 0.
    short_one.Build(5, [](std::uint32_t i) { return static_cast<std::uint16_t>(10 * i); });
    EXPECT_EQ(short_one.Max(2, 12), 40u);
    EXPECT_EQ(short_one.Max(7, 12), 0u);
    LevelOverview empty(kMark);
    empty.Build(0, [](std::uint32_t) { return std::uint16_t{1}; });
    EXPECT_EQ(empty.Max(0, 10), 0u);
}

}  // namespace
}  // namespace sondrel
