#include <gtest/gtest.h>

#include "ui/scaled_range.h"
#include "ui/view_state.h"

namespace sondrel {
namespace {

struct Scrolled {
    ViewState view;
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
    EXPECT_EQ(s.view.m_nFirstFrame, 49701u);
    EXPECT_TRUE(s.view.HScroll(kThumbPosition, ScaledRange::kControlMaximum, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 99400u);  // thumb and line right go one past L - V
    EXPECT_TRUE(s.view.HScroll(kRightEnd, 0, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 99399u);
    EXPECT_FALSE(s.view.HScroll(kRightEnd, 0, s.bar));
    EXPECT_FALSE(s.view.HScroll(kPageRight, 0, s.bar));
    EXPECT_TRUE(s.view.HScroll(kPageLeft, 0, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 98799u);
    EXPECT_TRUE(s.view.HScroll(kLeftEnd, 0, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 0u);
    EXPECT_FALSE(s.view.HScroll(kLineLeft, 0, s.bar));
    EXPECT_FALSE(s.view.HScroll(kEndScroll, 0, s.bar));
    EXPECT_TRUE(s.view.HScroll(kPageRight, 0, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 600u);
    // A line step goes one past the right end's position, and no further.
    s.view.m_nFirstFrame = 99399;
    EXPECT_TRUE(s.view.HScroll(kLineRight, 0, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 99400u);
    EXPECT_FALSE(s.view.HScroll(kLineRight, 0, s.bar));
    EXPECT_EQ(s.view.m_nFirstFrame, 99400u);
}

TEST(ViewZoom, NormalKeepsTheViewFullAfterPagingPastTheEnd)
{
    // Paged right during playback until 165 frames were left to show.
    Scrolled s(10000);
    s.view.m_nFirstFrame = 9835;
    s.view.ZoomNormal(s.bar);
    EXPECT_EQ(s.view.m_nVisibleFrames, 600u);
    EXPECT_EQ(s.view.m_nFirstFrame, 9999u - 600u);  // the last frame at the right edge, as the right end puts it
    EXPECT_TRUE(s.view.IsVisible(9999));
    // A view in range stays where it is.
    s.view.m_nFirstFrame = 5000;
    s.view.ZoomNormal(s.bar);
    EXPECT_EQ(s.view.m_nFirstFrame, 5000u);
}

TEST(ViewZoom, InIsOffOnceFewerThanTwentyFramesShow)
{
    // At 32 pixels a frame: 640 pixels show exactly 20 frames, 639 show 19.
    for (const auto& [width, off] : {std::pair{640, false}, std::pair{639, true}}) {
        SCOPED_TRACE(width);
        Scrolled s(1000, width);
        while (s.view.m_dZoom < 32.0)
            s.view.ZoomIn(s.bar);
        EXPECT_EQ(s.view.m_nVisibleFrames, off ? 19u : 20u);
        EXPECT_EQ(s.view.m_bZoomInOff, off);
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
        EXPECT_EQ(s.view.m_nFirstFrame, c.want);
        EXPECT_EQ(s.view.m_nFirstFrame % 4, 0u);
    }
}

TEST(ViewScroll, ShortDocumentFitsAndEnlargingResets)
{
    Scrolled s(100);
    EXPECT_FALSE(s.bar.arrows_enabled());
    EXPECT_TRUE(s.view.m_bZoomOutOff);
    EXPECT_FALSE(s.view.m_bZoomInOff);
    int zooms = 0;
    while (!s.view.m_bZoomInOff && zooms < 20) {
        s.view.ZoomIn(s.bar);
        ++zooms;
    }
    // 600 pixels: fewer than 20 frames fit at 32 pixels a frame.
    EXPECT_EQ(s.view.m_dZoom, 32.0);
    EXPECT_EQ(s.view.m_nVisibleFrames, 18u);

    Scrolled wide(1000);
    wide.view.HScroll(kRightEnd, 0, wide.bar);
    EXPECT_EQ(wide.view.m_nFirstFrame, 399u);
    wide.view.SetClientSize(1200 + kLevelStripWidth, 415);
    wide.view.ApplyScrollRange(wide.bar);
    EXPECT_EQ(wide.view.m_nFirstFrame, 0u);
    EXPECT_FALSE(wide.bar.arrows_enabled());
    EXPECT_TRUE(wide.view.m_bZoomOutOff);
}

TEST(ViewZoom, InBringsTheFrameOfInterestToTheLeft)
{
    struct Case {
        const char* name;
        std::int32_t state;
        std::uint32_t sel_begin, play_pos;
        std::uint32_t first_before, want_first;
    } cases[] = {
        {"stopped, selection at 8", kStopped, 8, 0, 500, 8},
        {"stopped, selection at 11: ten frames before it", kStopped, 11, 0, 500, 1},
        {"stopped, selection near the end: stays", kStopped, 9900, 0, 500, 500},
        {"playing: the cursor", kPlaySelected, 8, 4000, 500, 4000},
        {"paused: the cursor", kPaused, 8, 4000, 500, 4000},
        {"playing near the end: stays", kPlayComplete, 8, 9800, 500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scrolled s(10000);
        s.view.m_nPlayState = c.state;
        s.view.m_nSelBegin = c.sel_begin;
        s.view.m_nPlayPos = c.play_pos;
        s.view.m_nFirstFrame = c.first_before;
        s.view.ZoomIn(s.bar);
        EXPECT_EQ(s.view.m_dZoom, 2.0);
        EXPECT_EQ(s.view.m_nVisibleFrames, 300u);
        EXPECT_EQ(s.view.m_nFirstFrame, c.want_first);
        EXPECT_EQ(s.bar.maximum(), 10000 - 1 - 300 + 1);
    }
}

TEST(ViewZoom, OutStopsWhenEverythingFitsAndInComesBack)
{
    Scrolled s(10000);
    int zooms = 0;
    while (!s.view.m_bZoomOutOff && zooms < 40) {
        s.view.ZoomOut(s.bar);
        ++zooms;
    }
    EXPECT_EQ(s.view.m_dZoom, 1.0 / 32);  // 10000 frames in 600 pixels
    EXPECT_FALSE(s.view.m_bZoomInOff);
    EXPECT_EQ(s.view.m_nFirstFrame, 0u);
    EXPECT_FALSE(s.bar.arrows_enabled());

    // To the zoom-in limit at the end of the document, then out again.
    s.view.ZoomNormal(s.bar);
    s.view.m_nSelBegin = 9990;
    s.view.HScroll(kRightEnd, 0, s.bar);
    while (!s.view.m_bZoomInOff)
        s.view.ZoomIn(s.bar);
    EXPECT_EQ(s.view.m_dZoom, 32.0);
    s.view.ZoomOut(s.bar);
    EXPECT_FALSE(s.view.m_bZoomInOff);
    EXPECT_EQ(s.view.m_dZoom, 16.0);

    s.view.ZoomNormal(s.bar);
    EXPECT_EQ(s.view.m_dZoom, 1.0);
    EXPECT_EQ(s.view.m_nVisibleFrames, 600u);
    EXPECT_TRUE(s.bar.arrows_enabled());
}

}  // namespace
}  // namespace sondrel
