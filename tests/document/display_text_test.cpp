/*
 * Checks the text forms of times and frame properties against fixed expected values. Times are
 * tested from milliseconds to text, from text to milliseconds, and then through both in turn, so
 * the two functions must agree on the format.
 */
#include <gtest/gtest.h>

#include "document/display_text.h"

namespace sondrel {
namespace {

TEST(DisplayText, TimeFormat)
{
    // Hours appear from 3600000 ms on and may take three digits: 360000000 / 3600000 = 100.
    const struct {
        long long ms;
        const char* text;
    } cases[] = {
        {-1, ""},           {0, "00:00.000"},          {83456, "01:23.456"},
        {3599999, "59:59.999"}, {3600000, "01:00:00.000"}, {3723004, "01:02:03.004"},
        {360000000, "100:00:00.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_time_ms(c.ms), c.text) << c.ms;
}

TEST(DisplayText, TypedTimes)
{
    const struct {
        const char* text;
        // Lets a plain number count as seconds: "90" is refused without it and gives 90000 with
        // it, while "10.5s" needs no such leave.
        bool bare_seconds;
        long long ms;  // -1: refused
    } cases[] = {
        {"01:23.456", false, 83456},  {"1:02:03.004", false, 3723004}, {"10.5s", false, 10500},
        {"00:07", false, 7000},       {"90", false, -1},               {"90", true, 90000},
        {"90.25", true, 90250},       {"1:60", false, -1},             {"1:60:00", false, -1},
        {"", true, -1},               {"-3", true, -1},                {"1:2:3:4", false, -1},
        {"12:3x", false, -1},         {"2.5s", true, 2500},
    };
    for (const auto& c : cases) {
        const auto ms = parse_time_ms(c.text, c.bare_seconds);
        EXPECT_EQ(ms ? static_cast<long long>(*ms) : -1, c.ms) << c.text;
    }
    // What the bars show reads back as the same time.
    for (long long ms : {0LL, 83456LL, 3723004LL})
        EXPECT_EQ(parse_time_ms(format_time_ms(ms)), static_cast<std::uint64_t>(ms));
}

TEST(DisplayText, FrameProperties)
{
    // Codes differ from the numbers shown: layer code 1 reads "3". A code without a name gives
    // empty text.
    EXPECT_EQ(channel_mode_text(1), "joint stereo");
    EXPECT_EQ(channel_mode_text(3), "mono");
    EXPECT_EQ(channel_mode_text(4), "");
    EXPECT_EQ(version_text(0), "2");
    EXPECT_EQ(version_text(2), "2.5");
    EXPECT_EQ(version_text(3), "");
    EXPECT_EQ(layer_text(1), "3");
    EXPECT_EQ(layer_text(2), "2");
    EXPECT_EQ(layer_text(0), "");
}

}  // namespace
}  // namespace sondrel
