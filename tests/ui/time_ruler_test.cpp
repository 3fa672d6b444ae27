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
    ruler.resize(h.view->width(), CTimeRuler::kHeight);  // as it stands over the view
    const CSondrelDoc& doc = h.doc;
    // Every label drawn is whole on the ruler and clear of the others; only
    // the last may give way.
    auto labels_clear = [&](const std::vector<CTimeRuler::Tick>& ticks) {
        const std::vector<QRect> places = ruler.LabelPlaces(ticks);
        for (std::size_t k = 0; k < places.size(); ++k) {
            if (places[k].isEmpty()) {
                EXPECT_EQ(k, places.size() - 1);
                continue;
            }
            EXPECT_GE(places[k].left(), 0);
            EXPECT_LE(places[k].right(), ruler.width() - 1);
            if (k > 0 && !places[k - 1].isEmpty()) {
                EXPECT_FALSE(places[k].intersects(places[k - 1])) << k << " of " << places.size();
            }
        }
    };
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
            const std::uint32_t playing = f > 0 && doc.GetTimeAt(f) > tick.ms ? f - 1 : f;
            EXPECT_GE(tick.x, h.view->ColumnOf(playing)) << tick.ms;
            EXPECT_LE(tick.x, h.view->ColumnOf(playing) + h.view->ColumnWidthOf(playing)) << tick.ms;
            if (&tick != &ticks[0]) {
                EXPECT_GE(tick.x - (&tick)[-1].x, CTimeRuler::kLabelSpacing - 1);
            }
        }
        labels_clear(ticks);
    }
    // At any zoom and width: the last tick comes anywhere near the end.
    for (int width = 560; width < 720; width += 11) {
        h.view->resize(width, h.view->height());
        ruler.resize(width, CTimeRuler::kHeight);
        h.view->OnCommand(ID_ZOOM_NORMAL);
        for (int zoom_ins = 0; zoom_ins < 8; ++zoom_ins) {
            SCOPED_TRACE(testing::Message() << width << " px, zoomed in " << zoom_ins << " times");
            labels_clear(ruler.Ticks());
            h.view->OnCommand(ID_ZOOM_IN);
        }
        // Zoom to selection stretches a selection of any length across.
        for (std::uint32_t frames = 9; frames < 200; frames += 6) {
            SCOPED_TRACE(testing::Message() << width << " px, " << frames << " frames across");
            h.view->SelectFrames(100, 100 + frames - 1);
            h.view->OnCommand(ID_ZOOM_SELECTION);
            labels_clear(ruler.Ticks());
        }
    }
    h.view->resize(650, h.view->height());
    ruler.resize(650, CTimeRuler::kHeight);

    // Scrolled: the ticks follow the first frame.
    h.view->OnCommand(ID_ZOOM_NORMAL);
    h.view->OnHScroll(kPageRight, 0);
    const std::vector<CTimeRuler::Tick> ticks = ruler.Ticks();
    ASSERT_FALSE(ticks.empty());
    EXPECT_GT(ticks[0].ms, doc.GetTimeAt(h.view->FirstFrame()) - 1);
    EXPECT_EQ(ticks[0].label, "00:20");
}

}  // namespace
}  // namespace sondrel
