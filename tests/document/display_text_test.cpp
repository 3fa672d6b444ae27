#include <gtest/gtest.h>

#include "document/display_text.h"

namespace sondrel {
namespace {

TEST(DisplayText, TimeFormat)
{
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

TEST(DisplayText, FrameProperties)
{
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
