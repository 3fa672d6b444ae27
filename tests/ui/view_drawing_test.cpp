#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/command_ids.h"
#include "view_harness.h"

namespace sondrel {
namespace {

using test::ViewHarness;

const QColor kBlack(0, 0, 0);
const QColor kBar(0, 192, 192);
const QColor kSelectedBar(0, 255, 255);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

// The level window is 130..220 over 400 rows: level 175 reaches row 200.
constexpr int kBarRow = 205;
constexpr int kGroundRow = 190;

std::vector<unsigned> curve(std::size_t n, unsigned level = 175)
{
    return std::vector<unsigned>(n, level);
}

std::vector<unsigned> levels_below_inside_above()
{
    std::vector<unsigned> levels = curve(2000);
    levels[1] = 100;  // below the window: no bar
    levels[3] = 250;  // above it: the whole height
    return levels;
}

TEST(ViewDrawing, BarsBelowInsideAndAboveTheLevelWindow)
{
    ViewHarness h(test::stream_of_levels(levels_below_inside_above()));
    h.click(100, 300, Qt::RightButton);  // the cursor away from the frames looked at
    h.view->SelectFrames(0, 0);
    const QImage image = h.grab();
    // Frame 0 is an edit point and selected: white bar, silver ground.
    EXPECT_EQ(image.pixelColor(50, kBarRow), kWhite);
    EXPECT_EQ(image.pixelColor(50, kGroundRow), kSilver);
    for (int y : {0, 100, 300, 399})
        EXPECT_EQ(image.pixelColor(51, y), kBlack) << y;
    EXPECT_EQ(image.pixelColor(52, kBarRow), kBar);
    EXPECT_EQ(image.pixelColor(52, 399), kBar);
    EXPECT_EQ(image.pixelColor(52, kGroundRow), kBlack);
    EXPECT_EQ(image.pixelColor(53, 0), kBar);
    EXPECT_EQ(image.pixelColor(53, 399), kBar);
    // The cursor column over the whole height.
    for (int y : {0, 150, 399})
        EXPECT_EQ(image.pixelColor(100, y), kRed) << y;
    EXPECT_EQ(image.pixelColor(101, kBarRow), kBar);
    // The corner below the level strip.
    EXPECT_EQ(image.pixelColor(5, 410), kBlack);
    EXPECT_EQ(image.pixelColor(45, 401), kBlack);
}

TEST(ViewDrawing, SelectionShadesBarsAndGround)
{
    ViewHarness h(test::stream_of_levels(levels_below_inside_above()));
    h.press(55, 100);
    h.move(58, 100);
    h.release(58, 100);
    EXPECT_EQ(h.view->SelBegin(), 5u);
    EXPECT_EQ(h.view->SelEnd(), 8u);
    h.click(100, 300, Qt::RightButton);
    const QImage image = h.grab();
    for (int x = 55; x <= 58; ++x) {
        EXPECT_EQ(image.pixelColor(x, kBarRow), kSelectedBar) << x;
        EXPECT_EQ(image.pixelColor(x, kGroundRow), kSilver) << x;
    }
    EXPECT_EQ(image.pixelColor(54, kGroundRow), kBlack);
    EXPECT_EQ(image.pixelColor(59, kGroundRow), kBlack);
    // Frame 0 is no longer selected: still white, on black.
    EXPECT_EQ(image.pixelColor(50, kBarRow), kWhite);
    EXPECT_EQ(image.pixelColor(50, kGroundRow), kBlack);
}

TEST(ViewDrawing, ZoomHalfColumnsShowTheLouderOfTheirFrames)
{
    std::vector<unsigned> levels(2000);
    for (std::size_t k = 0; k < levels.size(); ++k)
        levels[k] = k % 2 == 1 ? 250 : 100;
    ViewHarness h(test::stream_of_levels(levels));
    QImage image = h.grab();
    EXPECT_EQ(image.pixelColor(52, 10), kBlack);
    EXPECT_EQ(image.pixelColor(51, 10), kBar);

    ASSERT_TRUE(h.view->OnCommand(ID_ZOOM_OUT));
    ASSERT_EQ(h.view->Zoom(), 0.5);
    image = h.grab();
    // Columns 1..599 show frames 2..1199 in pairs, each with a loud one.
    int full = 0;
    for (int x = 51; x < 650; ++x)
        full += image.pixelColor(x, 10) == kBar;
    EXPECT_EQ(full, 599);
}

TEST(ViewDrawing, AtTheFitEveryFrameCountsInItsColumn)
{
    // One loud frame and one join among twenty thousand quiet ones (a
    // ten-hour show drew 1 frame in 2048 per column): both show, as do the
    // edit points of the document's ends.
    std::vector<unsigned> levels = curve(20000, 140);
    levels[12345] = 250;
    ViewHarness h(test::stream_of_levels(levels));
    h.view->Select(15000, 15000);
    ASSERT_TRUE(h.view->OnCommand(ID_EDIT_CLEAR));  // frames 14999 and 15000 become edit points
    ASSERT_TRUE(h.view->OnCommand(ID_ZOOM_FIT));
    h.click(60, 300, Qt::RightButton);  // the cursor out of the way
    const QImage image = h.grab();
    const int loud = h.view->ColumnOf(12345);
    const int edit = h.view->ColumnOf(14999);
    int full = 0, white = 0;
    for (int x = kLevelStripWidth; x < kLevelStripWidth + 600; ++x) {
        full += image.pixelColor(x, 10) == kBar;
        white += image.pixelColor(x, 399) == kWhite;
    }
    EXPECT_EQ(full, 1);
    EXPECT_EQ(image.pixelColor(loud, 10), kBar);
    EXPECT_GE(white, 3);
    EXPECT_LE(white, 4);
    EXPECT_EQ(image.pixelColor(edit, 399), kWhite);
    EXPECT_EQ(image.pixelColor(kLevelStripWidth, 399), kWhite);
    // The last frame's column is the window's last.
    EXPECT_EQ(h.view->ColumnOf(19998), kLevelStripWidth + 599);
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 599, 399), kWhite);

    // A wider window fits again, until the user zooms.
    h.view->resize(850, 415);
    EXPECT_EQ(h.view->ColumnOf(19998), kLevelStripWidth + 799);
    h.view->OnCommand(ID_ZOOM_IN);
    const double zoom = h.view->Zoom();
    h.view->resize(650, 415);
    EXPECT_EQ(h.view->Zoom(), zoom);
}

TEST(ViewDrawing, ZoomedOutColumnsShowTheirSelectionAndEditPointsAndFollowEdits)
{
    // Zoom 1/2: column c shows frames 2c and 2c+1 (the view starts at 0).
    std::vector<unsigned> levels = curve(4000, 140);
    levels[21] = 250;  // loud, beside frame 20 which becomes an edit point
    ViewHarness h(test::stream_of_levels(levels));
    ASSERT_TRUE(h.view->OnCommand(ID_ZOOM_OUT));
    ASSERT_EQ(h.view->Zoom(), 0.5);
    h.click(600, 300, Qt::RightButton);
    // Frames 40..61: columns 20..30 shaded, 19 and 31 not.
    h.view->SelectFrames(40, 61);
    QImage image = h.grab();
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 19, kGroundRow), kBlack);
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 20, kGroundRow), kSilver);
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 30, kGroundRow), kSilver);
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 31, kGroundRow), kBlack);
    // Frame 19 cut and pasted at frame 100: as many frames as at the last
    // paint, but the join (frames 18 and 19) and the pasted frame's edges
    // are edit points now, and the loud frame stands at 20.
    h.view->SelectFrames(19, 19);
    ASSERT_TRUE(h.view->OnCommand(ID_EDIT_CUT));
    h.view->GoToFrame(100);
    ASSERT_TRUE(h.view->OnCommand(ID_EDIT_PASTE));
    ASSERT_EQ(h.doc.GetFrameCount(), 4000u);
    h.click(600, 300, Qt::RightButton);
    image = h.grab();
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 9, 399), kWhite);
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 50, 399), kWhite);
    EXPECT_NE(image.pixelColor(kLevelStripWidth + 8, 399), kWhite);
    // A column with a quiet edit point and the loud frame: the loud height,
    // in the edit point's colour.
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 10, 10), kBar);
    h.view->SelectFrames(3000, 3000);
    ASSERT_TRUE(h.view->OnCommand(ID_EDIT_CUT));
    h.view->GoToFrame(21);
    ASSERT_TRUE(h.view->OnCommand(ID_EDIT_PASTE));  // frames 20 (loud) and 21 (an edit point) share column 10
    h.click(600, 300, Qt::RightButton);
    image = h.grab();
    EXPECT_EQ(image.pixelColor(kLevelStripWidth + 10, 10), kWhite);
}

TEST(ViewDrawing, ZoomFourDrawsFourPixelColumnsAndACursorAsWide)
{
    ViewHarness h(test::stream_of_levels(levels_below_inside_above()));
    ASSERT_TRUE(h.view->OnCommand(ID_ZOOM_IN));
    ASSERT_TRUE(h.view->OnCommand(ID_ZOOM_IN));
    ASSERT_EQ(h.view->Zoom(), 4.0);
    h.click(50 + 4 * 20 + 1, 300, Qt::RightButton);  // frame 20
    EXPECT_EQ(h.view->PlayPos(), 20u);
    const QImage image = h.grab();
    for (int x = 54; x < 58; ++x)
        EXPECT_EQ(image.pixelColor(x, 100), kBlack) << x;  // frame 1
    for (int x = 62; x < 66; ++x)
        EXPECT_EQ(image.pixelColor(x, 5), kBar) << x;  // frame 3
    for (int x = 130; x < 134; ++x)
        EXPECT_EQ(image.pixelColor(x, 5), kRed) << x;
    EXPECT_EQ(image.pixelColor(134, kBarRow), kBar);
}

TEST(ViewDrawing, NoneOrOneFrameIsAllBlackWithEmptyBars)
{
    const std::vector<std::vector<std::uint8_t>> files = {std::vector<std::uint8_t>(3000, 0),
                                                           test::stream_of_levels({250})};
    for (const auto& bytes : files) {
        ViewHarness h(bytes);
        EXPECT_EQ(h.view->LastFrame(), 0u);
        const QImage image = h.grab();
        int black = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 50; x < 650; ++x)
                black += image.pixelColor(x, y) == kBlack;
        EXPECT_EQ(black, 600 * 400);
        EXPECT_EQ(h.bars.total, -1);
        EXPECT_EQ(h.bars.position, -1);
        EXPECT_EQ(h.bars.sel_begin, -1);
        EXPECT_EQ(h.bars.mode, -1);
    }
}

TEST(ViewDrawing, LevelWindowChangeRescalesTheBars)
{
    ViewHarness h(test::stream_of_levels(curve(2000)));
    EXPECT_EQ(h.pixel(300, 150), kBlack);
    // Upper handle dragged from row 55 to row 100: level 191 at the top.
    CLevelScale* scale = h.view->m_pLevelScale.get();
    test::send_mouse(scale, QEvent::MouseButtonPress, {13, 55}, Qt::LeftButton, Qt::LeftButton);
    test::send_mouse(scale, QEvent::MouseMove, {13, 100}, Qt::NoButton, Qt::LeftButton);
    test::send_mouse(scale, QEvent::MouseButtonRelease, {13, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(h.view->LevelHigh(), 191);
    // 175 is now (175 - 130) / 61 of the height: row 105.
    EXPECT_EQ(h.pixel(300, 150), kBar);
    EXPECT_EQ(h.pixel(300, 100), kBlack);
}

TEST(ViewInfo, BarsShowTheDocumentAndTheCursor)
{
    ViewHarness h(test::stream_of_levels(curve(2000)));
    // The stream states no delay or padding: players play every frame.
    EXPECT_EQ(h.bars.total, h.doc.GetPlayingLength());
    EXPECT_LE(std::abs(h.bars.total - std::int64_t{h.doc.GetTimeAt(2000)}), 1);
    EXPECT_EQ(h.bars.end, h.doc.GetTimeAt(2000));
    EXPECT_GT(h.bars.total, 52000);
    // A file opens with nothing selected.
    EXPECT_EQ(h.bars.sel_begin, 0);
    EXPECT_EQ(h.bars.sel_length, 0);
    h.view->SelectFrames(0, 0);
    EXPECT_EQ(h.bars.sel_length, h.doc.GetTimeAt(1));
    EXPECT_EQ(h.bars.bitrate, 128);
    EXPECT_EQ(h.bars.rate, 44100);
    EXPECT_EQ(h.bars.layer, 1);
    EXPECT_EQ(h.bars.version, 1);

    h.click(150, 300, Qt::RightButton);
    EXPECT_EQ(h.bars.position, h.doc.GetTimeAt(100));
    h.press(60, 100);
    h.move(69, 100);
    EXPECT_EQ(h.bars.sel_begin, h.doc.GetTimeAt(10));
    EXPECT_EQ(h.bars.sel_length, h.doc.GetTimeAt(20) - h.doc.GetTimeAt(10));
    h.release(69, 100);

    // The position follows the cursor onto the last frame too.
    h.view->OnHScroll(kThumbPosition, ScaledRange::kControlMaximum);
    ASSERT_EQ(h.view->FirstFrame(), 1400u);
    h.click(649, 300, Qt::RightButton);
    EXPECT_EQ(h.view->PlayPos(), 1999u);
    EXPECT_EQ(h.bars.position, h.doc.GetTimeAt(1999));
}

}  // namespace
}  // namespace sondrel
