#include <gtest/gtest.h>

#include <cmath>

#include "ui/arranged_state.h"
#include "ui/scaled_range.h"
#include "ui/view_state.h"

namespace sondrel {
namespace {

struct Scrolled {
    ArrangedState view;
    ScaledRange bar;

    Scrolled(std::uint32_t frames, int width = 600)
    {
        view.SetClientSize(width + kLevelStripWidth, 400 + kScrollStripHeight);
        view.TakeFrameCount(frames);
        view.ApplyScrollRange(bar);
    }
};

TEST(ScaledRange, CarriesThirtyTwoBitPositions)
{
    ScaledRange bar;
    EXPECT_EQ(bar.SetPos(5), 0);  // an empty range never moves the thumb
    EXPECT_EQ(bar.control_position(), 0);
    bar.SetRange(0, 99400);
    bar.SetPos(49701);
    EXPECT_EQ(bar.ToLogical(bar.control_position()), 49698);  // within one control step
    EXPECT_EQ(bar.ToLogical(16384), 49701);
    EXPECT_EQ(bar.ToLogical(ScaledRange::kControlMaximum), 99400);
    bar.SetPos(2'000'000);
    EXPECT_EQ(bar.control_position(), ScaledRange::kControlMaximum);
    bar.SetRange(0, 1'500'000);  // a ten-hour document
    bar.SetPos(1'234'567);
    EXPECT_NEAR(static_cast<double>(bar.ToLogical(bar.control_position())), 1'234'567.0, bar.scale());
}

TEST(ViewScroll, LongDocumentAtZoomOne)
{
    Scrolled s(100000);
    EXPECT_EQ(s.bar.minimum(), 0);
    EXPECT_EQ(s.bar.maximum(), 99400);
    EXPECT_TRUE(s.bar.arrows_enabled());
    EXPECT_TRUE(s.view.HScroll(kThumbTrack, 16384, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 49701u);
    EXPECT_TRUE(s.view.HScroll(kThumbPosition, ScaledRange::kControlMaximum, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 99400u);  // thumb and line right go one past L - V
    EXPECT_TRUE(s.view.HScroll(kRightEnd, 0, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 99399u);
    EXPECT_FALSE(s.view.HScroll(kRightEnd, 0, s.bar));
    EXPECT_FALSE(s.view.HScroll(kPageRight, 0, s.bar));
    EXPECT_TRUE(s.view.HScroll(kPageLeft, 0, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 98799u);
    EXPECT_TRUE(s.view.HScroll(kLeftEnd, 0, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 0u);
    EXPECT_FALSE(s.view.HScroll(kLineLeft, 0, s.bar));
    EXPECT_FALSE(s.view.HScroll(kEndScroll, 0, s.bar));
    EXPECT_TRUE(s.view.HScroll(kPageRight, 0, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 600u);
    // A line step goes one past the right end's position, and no further.
    s.view.m_nFirstFrame = 99399;
    EXPECT_TRUE(s.view.HScroll(kLineRight, 0, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 99400u);
    EXPECT_FALSE(s.view.HScroll(kLineRight, 0, s.bar));
    EXPECT_EQ(s.view.FirstFrame(), 99400u);
}

TEST(ViewZoom, NormalKeepsTheViewFullAfterPagingPastTheEnd)
{
    // Paged right during playback until 165 frames were left to show.
    Scrolled s(10000);
    s.view.m_nFirstFrame = 9835;
    s.view.ZoomNormal(s.bar);
    EXPECT_EQ(s.view.VisibleFrames(), 600u);
    EXPECT_EQ(s.view.FirstFrame(), 9999u - 600u);  // the last frame at the right edge, as the right end puts it
    EXPECT_TRUE(s.view.IsVisible(9999));
    // A view in range stays where it is.
    s.view.m_nFirstFrame = 5000;
    s.view.ZoomNormal(s.bar);
    EXPECT_EQ(s.view.FirstFrame(), 5000u);
}

TEST(ViewZoom, InIsOffOnceFewerThanTwentyFramesShow)
{
    // At 32 pixels a frame: 640 pixels show exactly 20 frames, 639 show 19.
    for (const auto& [width, off] : {std::pair{640, false}, std::pair{639, true}}) {
        SCOPED_TRACE(width);
        Scrolled s(1000, width);
        while (s.view.Zoom() < 32.0)
            s.view.ZoomIn(s.bar);
        EXPECT_EQ(s.view.VisibleFrames(), off ? 19u : 20u);
        EXPECT_EQ(s.view.ZoomInOff(), off);
    }
}

TEST(ViewScroll, LineStepsAtZoomAQuarterEndOnDrawnFrames)
{
    struct Case {
        std::uint32_t first;
        int code;
        std::uint32_t want;
    } cases[] = {
        {8, kLineLeft, 4}, {6, kLineLeft, 0}, {3, kLineLeft, 0}, {8, kLineRight, 12},
        {6, kLineRight, 8}, {9, kPageRight, 2408}, {3001, kPageLeft, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " code " << c.code);
        Scrolled s(100000);
        s.view.m_dZoom = 0.25;
        s.view.m_nVisibleFrames = s.view.VisibleFramesFor(0.25);
        s.view.m_nFirstFrame = c.first;
        EXPECT_TRUE(s.view.HScroll(c.code, 0, s.bar));
        EXPECT_EQ(s.view.FirstFrame(), c.want);
        EXPECT_EQ(s.view.FirstFrame() % 4, 0u);
    }
}

TEST(ViewScroll, ShortDocumentFitsAndEnlargingResets)
{
    Scrolled s(100);
    EXPECT_FALSE(s.bar.arrows_enabled());
    EXPECT_TRUE(s.view.ZoomOutOff());
    EXPECT_FALSE(s.view.ZoomInOff());
    int zooms = 0;
    while (!s.view.ZoomInOff() && zooms < 20) {
        s.view.ZoomIn(s.bar);
        ++zooms;
    }
    // 600 pixels: fewer than 20 frames fit at 32 pixels a frame.
    EXPECT_EQ(s.view.Zoom(), 32.0);
    EXPECT_EQ(s.view.VisibleFrames(), 18u);

    Scrolled wide(1000);
    wide.view.HScroll(kRightEnd, 0, wide.bar);
    EXPECT_EQ(wide.view.FirstFrame(), 399u);
    wide.view.SetClientSize(1200 + kLevelStripWidth, 415);
    wide.view.ApplyScrollRange(wide.bar);
    EXPECT_EQ(wide.view.FirstFrame(), 0u);
    EXPECT_FALSE(wide.bar.arrows_enabled());
    EXPECT_TRUE(wide.view.ZoomOutOff());
}

TEST(ViewZoom, InAndOutKeepTheFrameOfInterestWhereItShows)
{
    // The frame of interest: the selection's start when stopped, else the
    // cursor (the play position while playing). On screen it keeps its
    // column; off screen the view comes to it.
    struct Case {
        const char* name;
        std::int32_t state;
        bool selected;
        std::uint32_t sel_begin, play_pos, first_before;
        bool shown_before;
    } cases[] = {
        {"stopped, selection in view", kStopped, true, 700, 0, 500, true},
        {"stopped, no selection: the cursor", kStopped, false, 700, 820, 500, true},
        {"stopped, selection off screen", kStopped, true, 9000, 0, 500, false},
        {"playing: the play position", kPlaySelected, true, 8, 4000, 3900, true},
        {"paused: the play position", kPaused, true, 8, 4000, 3900, true},
        {"playing near the end", kPlayComplete, true, 8, 9990, 9400, true},
    };
    for (const Case& c : cases) {
        for (const bool in : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (in ? ", in" : ", out"));
            Scrolled s(10000);
            s.view.m_nPlayState = c.state;
            if (c.selected)
                s.view.Select(c.sel_begin, c.sel_begin + 5);
            else
                s.view.SelectNone();
            s.view.m_nPlayPos = c.play_pos;
            s.view.m_nFirstFrame = c.first_before;
            const std::uint32_t focus = c.state == kStopped && c.selected ? c.sel_begin : c.play_pos;
            const int column = s.view.ColumnOf(focus);
            ASSERT_EQ(s.view.IsVisible(focus), c.shown_before);
            if (in)
                s.view.ZoomIn(s.bar);
            else
                s.view.ZoomOut(s.bar);
            EXPECT_EQ(s.view.Zoom(), in ? 2.0 : 0.5);
            EXPECT_TRUE(s.view.IsVisible(focus));
            // Out near the end the last frame stops at the right edge instead.
            const bool at_end = s.view.FirstFrame() + s.view.VisibleFrames() + 2 >= 10000;
            if (c.shown_before && (in || !at_end)) {
                EXPECT_LE(std::abs(s.view.ColumnOf(focus) - column), 1);
            }
            EXPECT_EQ(s.bar.maximum(), 10000 - 1 - static_cast<std::int64_t>(s.view.VisibleFrames()) + 1);
        }
    }
}

TEST(ViewZoom, OutStopsWhenEverythingFitsAndInComesBack)
{
    Scrolled s(10000);
    int zooms = 0;
    while (!s.view.ZoomOutOff() && zooms < 40) {
        s.view.ZoomOut(s.bar);
        ++zooms;
    }
    // The last step out stops at the zoom where the document fills all 600
    // pixels (not 1/32, where it filled 313 of them).
    EXPECT_DOUBLE_EQ(s.view.Zoom(), 600.0 / 10000);
    EXPECT_EQ(s.view.ColumnOf(9999), kLevelStripWidth + 599);
    EXPECT_FALSE(s.view.ZoomInOff());
    EXPECT_EQ(s.view.FirstFrame(), 0u);
    EXPECT_FALSE(s.bar.arrows_enabled());

    // To the zoom-in limit at the end of the document, then out again.
    s.view.ZoomNormal(s.bar);
    s.view.m_nSelBegin = 9990;
    s.view.HScroll(kRightEnd, 0, s.bar);
    while (!s.view.ZoomInOff())
        s.view.ZoomIn(s.bar);
    EXPECT_EQ(s.view.Zoom(), 32.0);
    s.view.ZoomOut(s.bar);
    EXPECT_FALSE(s.view.ZoomInOff());
    EXPECT_EQ(s.view.Zoom(), 16.0);

    s.view.ZoomNormal(s.bar);
    EXPECT_EQ(s.view.Zoom(), 1.0);
    EXPECT_EQ(s.view.VisibleFrames(), 600u);
    EXPECT_TRUE(s.bar.arrows_enabled());
}

TEST(ViewZoom, AroundThePointerKeepsItsFrameUnderIt)
{
    // Five notches in and five out from the middle of a one-hour show at
    // zoom 1, at either edge, and from where the whole document fits.
    struct Case {
        const char* what;
        bool fit;
        std::uint32_t first;
        int x;
        double factor;
    };
    const Case cases[] = {
        {"in at 28:11", false, 64'700, 400, 2.0},  {"out at 28:11", false, 64'700, 400, 0.5},
        {"in at the left edge", false, 64'700, kLevelStripWidth, 2.0},
        {"out at the right edge", false, 64'700, kLevelStripWidth + 599, 0.5},
        {"in from the fit", true, 0, 333, 2.0},    {"out towards the end", false, 137'000, 600, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scrolled s(137'800);
        if (c.fit)
            s.view.ZoomToFit(s.bar);
        s.view.HScroll(kThumbPosition, 0, s.bar);
        s.view.m_nFirstFrame = s.view.DrawnFrameAtOrBelow(c.first);
        s.view.ApplyScrollRange(s.bar);
        for (int notch = 0; notch < 5; ++notch) {
            const std::uint32_t under = s.view.FrameAt(c.x);
            s.view.ZoomAround(c.x, c.factor, s.bar);
            // Still under the pointer (its bar within a column of it), or as
            // near as the document's ends allow.
            const auto per_column = static_cast<std::uint32_t>(std::ceil(1.0 / s.view.Zoom()));
            const bool pinned = s.view.FirstFrame() == 0 ||
                                s.view.FirstFrame() + s.view.VisibleFrames() + per_column >= s.view.LastFrame();
            const int left = s.view.ColumnOf(under);
            const int right = left + s.view.ColumnWidthOf(under) - 1;
            if (!pinned) {
                EXPECT_GE(c.x, left - 1) << "notch " << notch;
                EXPECT_LE(c.x, right + 1) << "notch " << notch;
            }
            EXPECT_TRUE(s.view.IsVisible(under)) << "notch " << notch;
            EXPECT_NEAR(static_cast<double>(s.bar.ToLogical(s.bar.control_position())),
                        static_cast<double>(s.view.FirstFrame()), s.bar.scale() + 1);
        }
    }
}

TEST(ViewZoom, FitUsesTheWholeWidthAndSelectionFillsIt)
{
    Scrolled s(137'800);
    s.view.ZoomToFit(s.bar);
    EXPECT_EQ(s.view.FirstFrame(), 0u);
    EXPECT_EQ(s.view.ColumnOf(0), kLevelStripWidth);
    EXPECT_EQ(s.view.ColumnOf(137'799), kLevelStripWidth + 599);
    EXPECT_TRUE(s.view.ZoomOutOff());
    EXPECT_FALSE(s.view.ZoomInOff());
    // A short document fits too: 149 frames over 600 pixels, four or five
    // pixels each.
    Scrolled short_one(149);
    short_one.view.ZoomToFit(short_one.bar);
    EXPECT_EQ(short_one.view.ColumnOf(148) + short_one.view.ColumnWidthOf(148), kLevelStripWidth + 600);
    EXPECT_GE(short_one.view.ColumnWidthOf(0), 4);

    // Ten minutes from 28:11 fill the width.
    s.view.ZoomToFrames(64'700, 64'700 + 22'967, s.bar);
    EXPECT_NEAR(s.view.Zoom(), 600.0 / 22'968, 1e-4);
    EXPECT_LE(s.view.FirstFrame(), 64'700u);
    EXPECT_GE(s.view.ColumnOf(64'700), kLevelStripWidth);
    EXPECT_LE(s.view.ColumnOf(64'700 + 22'967), kLevelStripWidth + 599);
    // Three frames cannot: the closest zoom shows twenty.
    s.view.ZoomToFrames(1000, 1002, s.bar);
    EXPECT_EQ(s.view.VisibleFrames(), 20u);
    EXPECT_TRUE(s.view.IsVisible(1000) && s.view.IsVisible(1002));
    // At the very end too: the selection's start shows.
    const std::uint32_t last = s.view.LastFrame();
    s.view.ZoomToFrames(last - 2, last, s.bar);
    EXPECT_TRUE(s.view.IsVisible(last - 2));
    EXPECT_GE(s.view.ColumnOf(last - 2), kLevelStripWidth);
}

}  // namespace
}  // namespace sondrel
