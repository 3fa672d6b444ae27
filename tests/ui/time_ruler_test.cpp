/*
 * Checks the ruler's arithmetic by itself, then a CTimeRuler attached to a view. The second test
 * zooms and scrolls the view through its commands and compares the ticks with the document's frame
 * times and the view's columns.
 */
#include <gtest/gtest.h>

#include "ui/command_ids.h"
#include "ui/ruler_ticks.h"
#include "ui/time_ruler.h"
#include "view_harness.h"

namespace sondrel {
namespace {

// The step must span at least the wanted pixels: 90 at 26.12 ms each is 2351 ms, which gives 5000.
// The step also shapes the label, as 100 ms brings in the milliseconds. Ticks are multiples of the
// step with both ends of the range included, so a range from 1 leaves out 0.
TEST(RulerTicks, StepsAndLabelsFollowTheZoom)
{
    EXPECT_EQ(RulerStepMs(26.12, 90), 5000);   // zoom 1: a frame a pixel
    EXPECT_EQ(RulerStepMs(0.82, 90), 100);     // zoom 32
    EXPECT_EQ(RulerStepMs(60000.0, 90), 7200000);
    EXPECT_EQ(RulerStepMs(10.0, 100), 1000);  // a step exactly as wide as wanted
    EXPECT_EQ(RulerLabel(65000, 5000), "01:05");
    EXPECT_EQ(RulerLabel(3725000, 60000), "01:02:05");
    EXPECT_EQ(RulerLabel(65100, 100), "01:05.100");
    EXPECT_EQ(RulerTickTimes(1, 12000, 5000), (std::vector<std::int64_t>{5000, 10000}));
    EXPECT_EQ(RulerTickTimes(0, 10000, 5000), (std::vector<std::int64_t>{0, 5000, 10000}));
}

TEST(TimeRuler, TicksStandWhereTheirTimesArePlayedAtThreeZooms)
{
    test::ViewHarness h(test::stream_of_levels(std::vector<unsigned>(20000, 175)));
    CTimeRuler ruler(*h.view);
    const CSondrelDoc& doc = h.doc;
    struct Case {
        int zoom_command;
        const char* first_label;
        const char* second_label;
    };
    // 26.12 ms a frame: zoom 1 shows 15.7 s, zoom 32 about half a second,
    // the fit all 8:42.
    const Case cases[] = {
        {ID_ZOOM_NORMAL, "00:00", "00:05"},
        {ID_ZOOM_IN, "00:00.000", "00:00.100"},
        {ID_ZOOM_FIT, "00:00", "02:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first_label);
        // Each case starts again from zoom 1, so the five steps in below end at 32 whatever ran
        // before.
        h.view->OnCommand(ID_ZOOM_NORMAL);
        if (c.zoom_command == ID_ZOOM_IN)
            for (int k = 0; k < 5; ++k)
                h.view->OnCommand(ID_ZOOM_IN);
        else
            h.view->OnCommand(c.zoom_command);
        const std::vector<CTimeRuler::Tick> ticks = ruler.Ticks();
        ASSERT_GE(ticks.size(), 3u);
        EXPECT_EQ(ticks[0].label, c.first_label);
        EXPECT_EQ(ticks[1].label, c.second_label);
        for (const CTimeRuler::Tick& tick : ticks) {
            // The tick stands at the bar of the frame playing at its time.
            const std::uint32_t f = doc.FirstFrameStartingAt(static_cast<std::uint64_t>(tick.ms));
            // When frame f starts after the tick, the frame before it is still playing at that
            // time.
            const std::uint32_t playing = f > 0 && doc.GetTimeAt(f) > tick.ms ? f - 1 : f;
            EXPECT_GE(tick.x, h.view->ColumnOf(playing)) << tick.ms;
            EXPECT_LE(tick.x, h.view->ColumnOf(playing) + h.view->ColumnWidthOf(playing)) << tick.ms;
            // Comparing addresses skips the first tick, which has no left neighbour. The loop
            // variable must stay a reference into the vector, or the [-1] below would not reach
            // the previous tick.
            if (&tick != &ticks[0]) {
                EXPECT_GE(tick.x - (&tick)[-1].x, CTimeRuler::kLabelSpacing - 1);
            }
        }
    }
    // Scrolled: the ticks follow the first frame.
    h.view->OnCommand(ID_ZOOM_NORMAL);
    h.view->OnHScroll(kPageRight, 0);
    const std::vector<CTimeRuler::Tick> ticks = ruler.Ticks();
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(ticks[0].ms, doc.GetTimeAt(h.view->m_nFirstFrame) - 1);
    // A page is 600 frames at zoom 1, so the view starts near 15.7 s and the next multiple of the
    // 5 s step is 20 s.
    EXPECT_EQ(ticks[0].label, "00:20");
}

}  // namespace
}  // namespace sondrel
