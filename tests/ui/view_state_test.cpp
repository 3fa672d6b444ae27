#include <gtest/gtest.h>

#include "ui/arranged_state.h"
#include "ui/view_state.h"

namespace sondrel {
namespace {

// A view of `frames` frames in a waveform area of width x 400 pixels, after
// its scroll range has been set as a document change sets it.
ArrangedState view_of(std::uint32_t frames, int width = 600)
{
    ArrangedState v;
    v.SetClientSize(width + kLevelStripWidth, 400 + kScrollStripHeight);
    v.TakeFrameCount(frames);
    return v;
}

TEST(ViewMapping, FramesAndColumns)
{
    ArrangedState v = view_of(1000);
    v.m_nFirstFrame = 100;
    EXPECT_EQ(v.FrameAt(50), 100u);
    EXPECT_EQ(v.FrameAt(10), 100u);  // left of the waveform: the first visible frame
    EXPECT_EQ(v.FrameAt(-40), 100u);
    EXPECT_EQ(v.FrameAt(2000), 999u);  // limited to the last frame
    EXPECT_EQ(v.ColumnOf(110), 60);
    v.m_dZoom = 4.0;
    EXPECT_EQ(v.FrameAt(57), 101u);
    EXPECT_EQ(v.ColumnOf(102), 58);
    v.m_dZoom = 0.25;
    v.m_nFirstFrame = 0;
    EXPECT_EQ(v.FrameAt(51), 4u);  // selection ends fall on drawn frames
    EXPECT_EQ(v.ColumnOf(7), 51);
    EXPECT_EQ(v.DrawnFrameAtOrBelow(7), 4u);
}

TEST(ViewMapping, LevelRowsOfA400PixelStrip)
{
    EXPECT_EQ(RowForLevel(220, 400), 55);
    EXPECT_EQ(RowForLevel(130, 400), 196);
    // Back from the rows the values are one lower: the conversion truncates.
    EXPECT_EQ(LevelForRow(55, 400), 219);
    EXPECT_EQ(LevelForRow(196, 400), 129);
    EXPECT_EQ(LevelForRow(400, 400), -1);
    EXPECT_EQ(LevelForRow(0, 400), 255);
    EXPECT_EQ(LevelForRow(-20, 400), 267);  // above the top: accepted like any other
    EXPECT_EQ(LevelForRow(10, 0), 0);
}

// Selection drags: (start selection, press frame, moves..., expected).
struct DragCase {
    const char* name;
    std::uint32_t begin, end;
    std::uint32_t press;
    std::vector<std::uint32_t> moves;
    std::uint32_t want_begin, want_end, want_anchor;
};

TEST(ViewSelection, DragRules)
{
    // At zoom 1 frame f sits in column 50 + f, so frames are pixels here.
    const DragCase cases[] = {
        {"inside, far from both ends: a new selection", 30, 50, 40, {35, 25}, 25, 40, 40},
        {"two pixels from the start: grabs it", 30, 50, 32, {25}, 25, 50, 50},
        {"three pixels from the end: grabs it", 30, 50, 53, {60}, 30, 60, 30},
        {"five pixels past the end: a new selection", 30, 50, 55, {58}, 55, 58, 55},
        {"outside: a new selection from the press", 30, 50, 70, {75, 65, 60}, 60, 70, 70},
        {"new selection dragged across its anchor", 0, 0, 20, {30, 10}, 10, 20, 20},
        {"a grabbed end dragged across the other", 30, 50, 49, {20}, 20, 30, 30},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArrangedState v = view_of(1000);
        v.m_nSelBegin = c.begin;
        v.m_nSelEnd = c.end;
        v.m_nAnchor = 0;
        v.PressSelectionAt(kLevelStripWidth + static_cast<int>(c.press));
        for (std::uint32_t f : c.moves)
            v.DragSelection(f);
        EXPECT_EQ(v.SelBegin(), c.want_begin);
        EXPECT_EQ(v.SelEnd(), c.want_end);
        EXPECT_EQ(v.Anchor(), c.want_anchor);
        EXPECT_LE(v.SelBegin(), v.SelEnd());
    }
}

TEST(ViewSelection, AGrabChangesNothingUntilTheDragAndWorksByPixelsAtAnyZoom)
{
    ArrangedState v = view_of(1000);
    v.m_nSelBegin = 30;
    v.m_nSelEnd = 50;
    v.PressSelectionAt(kLevelStripWidth + 51);  // grabs the end
    EXPECT_EQ(v.SelBegin(), 30u);
    EXPECT_EQ(v.SelEnd(), 50u);
    EXPECT_TRUE(v.DragTo(kLevelStripWidth + 52));
    EXPECT_EQ(v.SelEnd(), 52u);
    EXPECT_FALSE(v.TakeClick());
    // Far from both ends a press changes nothing until it has moved a few
    // pixels: short of that it is a click.
    v.PressSelectionAt(kLevelStripWidth + 80);
    EXPECT_FALSE(v.DragTo(kLevelStripWidth + 80 + ViewState::kClickPixels - 1));
    EXPECT_EQ(v.SelBegin(), 30u);
    EXPECT_EQ(v.SelEnd(), 52u);
    EXPECT_TRUE(v.TakeClick());
    v.PressSelectionAt(kLevelStripWidth + 80);
    EXPECT_TRUE(v.DragTo(kLevelStripWidth + 80 - ViewState::kClickPixels));
    EXPECT_EQ(v.SelBegin(), 80u - ViewState::kClickPixels);
    EXPECT_EQ(v.SelEnd(), 80u);
    EXPECT_FALSE(v.TakeClick());

    // At 8 pixels a frame the end's column is 8 wide: its right edge counts.
    ArrangedState z = view_of(1000);
    z.m_dZoom = 8.0;
    z.m_nVisibleFrames = z.VisibleFramesFor(8.0);
    z.m_nSelBegin = 10;
    z.m_nSelEnd = 20;
    const int end_right = z.ColumnOf(20) + 7;
    EXPECT_EQ(z.SelectionEndAt(end_right + 4), 1);
    EXPECT_EQ(z.SelectionEndAt(end_right + 5), 0);
    EXPECT_EQ(z.SelectionEndAt(z.ColumnOf(10) - 4), -1);
    EXPECT_EQ(z.SelectionEndAt(z.ColumnOf(15)), 0);
}

TEST(ViewPlayRange, FollowsThePlayState)
{
    struct Case {
        std::int32_t state;
        std::uint32_t from, to;
    } cases[] = {
        {kPlayFromBeginning, 0, 30}, {kPlayUnselected, 0, 30}, {kPlayBehindSelection, 50, 999},
        {kPlaySelected, 30, 50},     {kPlayFromPosition, 40, 999}, {kPlayComplete, 0, 999},
        {kStopped, 7, 8},            {kPaused, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        ArrangedState v = view_of(1000);
        v.m_nSelBegin = 30;
        v.m_nSelEnd = 50;
        v.m_nPlayPos = 40;
        v.m_nPlayFrom = 7;
        v.m_nPlayTo = 8;
        v.m_nPlayState = c.state;
        v.UpdatePlayRange();
        EXPECT_EQ(v.PlayFrom(), c.from);
        EXPECT_EQ(v.PlayTo(), c.to);
    }
}

TEST(ViewPlayRange, LoopModeNeedsFiveFrameSteps)
{
    ArrangedState v = view_of(1000);
    v.m_nSelBegin = 10;
    v.m_nSelEnd = 14;  // four steps
    v.m_bLoop = true;
    v.EnterPlayMode(kPlaySelected);
    EXPECT_FALSE(v.Loop());

    v.m_bLoop = true;
    v.m_nSelBegin = 3;
    v.EnterPlayMode(kPlayFromBeginning);  // 0 .. 3
    EXPECT_FALSE(v.Loop());

    ArrangedState tiny = view_of(4);
    tiny.m_bLoop = true;
    tiny.EnterPlayMode(kPlayComplete);  // never switched off in the complete mode
    EXPECT_TRUE(tiny.Loop());

    v.m_nSelEnd = 15;
    v.m_nSelBegin = 10;
    v.EnterPlayMode(kPlaySelected);
    v.ToggleLoop();
    EXPECT_TRUE(v.Loop());
    v.ToggleLoop();
    EXPECT_FALSE(v.Loop());
    v.m_nSelEnd = 11;
    v.UpdatePlayRange();
    v.m_bLoop = true;
    v.ToggleLoop();  // a short range only ever switches it off
    EXPECT_FALSE(v.Loop());
    v.ToggleLoop();
    EXPECT_FALSE(v.Loop());
}

TEST(ViewPlayRange, SelectionBasedModesFollowTheSelectionWhenLooping)
{
    // The modes whose range the selection sets follow a new selection, and
    // only while looping; from the cursor, everything, stopped and paused do not.
    const struct {
        std::int32_t state;
        bool follows;
    } cases[] = {
        {kPlayFromBeginning, true}, {kPlayUnselected, true}, {kPlayBehindSelection, true},
        {kPlaySelected, true},      {kPlayFromPosition, false}, {kPlayComplete, false},
        {kStopped, false},          {kPaused, false},
    };
    for (const auto& c : cases) {
        for (bool loop : {false, true}) {
            ArrangedState v;
            v.m_bLoop = loop;
            v.m_nPlayState = c.state;
            EXPECT_EQ(v.LoopFollowsSelection(), loop && c.follows) << c.state << (loop ? " looping" : "");
        }
    }
}

TEST(ViewCursor, PagesOnMultiplesOfFive)
{
    ArrangedState v = view_of(100, 8);
    ASSERT_EQ(v.VisibleFrames(), 8u);
    v.m_nPlayPos = 9;
    EXPECT_FALSE(v.ShouldPageAfterAdvance());  // outside the view, but not a multiple of 5
    v.m_nPlayPos = 10;
    EXPECT_TRUE(v.ShouldPageAfterAdvance());
    v.m_nPlayPos = 5;
    EXPECT_FALSE(v.ShouldPageAfterAdvance());  // still inside
}

TEST(ViewLevels, RefusedWithinTwoOfTheOtherEnd)
{
    ArrangedState v;
    EXPECT_FALSE(v.AcceptLevelHigh(132));
    EXPECT_EQ(v.LevelHigh(), 220);
    EXPECT_TRUE(v.AcceptLevelHigh(133));
    EXPECT_FALSE(v.AcceptLevelLow(131));
    EXPECT_TRUE(v.AcceptLevelLow(130));
    EXPECT_TRUE(v.AcceptLevelLow(-5));
    EXPECT_TRUE(v.AcceptLevelHigh(300));
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

TEST(ViewKeys, TheCursorMovesAndShiftExtendsFromTheFarEnd)
{
    ArrangedState v = view_of(1000);
    v.m_nSelBegin = v.m_nSelEnd = 0;
    v.m_nPlayPos = 100;
    v.KeyMoveCursor(101, false);
    EXPECT_EQ(v.PlayPos(), 101u);
    EXPECT_EQ(v.SelBegin(), 0u);  // a move alone leaves the selection
    // The cursor stands between frames: from one on neither end, Shift
    // selects the frames it passes, from the cursor.
    v.KeyMoveCursor(110, true);
    EXPECT_EQ(v.SelBegin(), 101u);
    EXPECT_EQ(v.SelEnd(), 109u);
    // The cursor on an end moves that end; across the other, they swap.
    v.KeyMoveCursor(105, true);
    EXPECT_EQ(v.SelBegin(), 101u);
    EXPECT_EQ(v.SelEnd(), 104u);
    v.KeyMoveCursor(90, true);
    EXPECT_EQ(v.SelBegin(), 90u);
    EXPECT_EQ(v.SelEnd(), 100u);
    // Back onto the fixed end: nothing selected.
    v.KeyMoveCursor(101, true);
    EXPECT_FALSE(v.HasSelection());
    // Each step selects one frame more.
    for (std::uint32_t step = 1; step <= 3; ++step) {
        v.KeyMoveCursor(v.PlayPos() + 1, true);
        EXPECT_EQ(v.SelEnd() - v.SelBegin() + 1, step);
    }
    // The cursor can stand after the last frame (a paste there appends).
    v.KeyMoveCursor(5000, false);
    EXPECT_EQ(v.PlayPos(), 1000u);
    EXPECT_EQ(v.CursorEnd(), 1000u);
    v.KeyMoveCursor(998, true);
    EXPECT_EQ(v.SelBegin(), 998u);
    EXPECT_EQ(v.SelEnd(), 999u);
    v.SelectAll();
    EXPECT_EQ(v.SelBegin(), 0u);
    EXPECT_EQ(v.SelEnd(), 999u);
}

TEST(ViewSelection, AnEmptySelectionSelectsNothingAndGrowsFromItsPlace)
{
    ArrangedState v = view_of(1000);
    v.Select(40, 60);
    v.EmptySelectionAt(40);
    EXPECT_FALSE(v.HasSelection());
    EXPECT_FALSE(v.IsSelected(40));
    EXPECT_EQ(v.PlayPos(), 40u);
    // No ends to grab: a press at its place starts a new selection.
    EXPECT_EQ(v.SelectionEndAt(v.ColumnOf(40)), 0);
    // Shift+arrow from the empty selection selects from its place.
    v.KeyMoveCursor(39, true);
    EXPECT_TRUE(v.HasSelection());
    EXPECT_EQ(v.SelBegin(), 39u);
    EXPECT_EQ(v.SelEnd(), 39u);
    // After an erase of the end, the cursor stands after the last frame.
    v.EmptySelectionAt(5000);
    EXPECT_EQ(v.PlayPos(), 1000u);
    v.PressSelectionAt(v.ColumnOf(100));
    EXPECT_TRUE(v.TakeClick());
    EXPECT_FALSE(v.HasSelection());
    // Moved away first, Shift selects from where the cursor went.
    v.EmptySelectionAt(40);
    v.KeyMoveCursor(42, false);
    v.KeyMoveCursor(43, true);
    EXPECT_EQ(v.SelBegin(), 42u);
    EXPECT_EQ(v.SelEnd(), 42u);
    // Shift and a click: the nearer end moves over the clicked frame.
    v.ExtendSelectionTo(50);
    EXPECT_EQ(v.SelBegin(), 42u);
    EXPECT_EQ(v.SelEnd(), 50u);
    v.ExtendSelectionTo(30);
    EXPECT_EQ(v.SelBegin(), 30u);
    EXPECT_EQ(v.SelEnd(), 50u);
    v.ExtendSelectionTo(45);
    EXPECT_EQ(v.SelBegin(), 30u);
    EXPECT_EQ(v.SelEnd(), 45u);
    v.SelectNone();
    v.m_nPlayPos = 60;
    v.ExtendSelectionTo(55);
    EXPECT_EQ(v.SelBegin(), 55u);
    EXPECT_EQ(v.SelEnd(), 59u);
}

TEST(ViewKeys, TheViewFollowsACursorThatLeavesIt)
{
    ArrangedState v = view_of(10000);
    ASSERT_EQ(v.VisibleFrames(), 600u);
    v.m_nFirstFrame = 1000;
    EXPECT_EQ(v.FirstFrameShowing(1200), 1000u);  // in view: stays
    EXPECT_EQ(v.FirstFrameShowing(5000), 4940u);  // a tenth of the width from the left
    EXPECT_EQ(v.FirstFrameShowing(10), 0u);
    EXPECT_EQ(v.FirstFrameShowing(9999), 9400u);  // the last frame at the right edge
}

TEST(ViewSelection, AClickJustRightOfTheLastBarPlacesTheCursorAfterIt)
{
    ArrangedState v = view_of(100);
    v.m_dZoom = 4.0;
    v.m_nVisibleFrames = v.VisibleFramesFor(4.0);
    const int last_right = v.ColumnOf(99) + v.ColumnWidthOf(99) - 1;
    EXPECT_EQ(v.CursorPlaceAt(last_right), 99u);
    EXPECT_EQ(v.CursorPlaceAt(last_right + 1), 100u);
}

TEST(ViewSelection, ADragAfterShiftLeftKeepsTheFixedEndsFrame)
{
    ArrangedState v = view_of(100);
    v.m_bSelectionEmpty = true;
    v.m_nPlayPos = 10;
    for (std::uint32_t to : {9u, 8u, 7u})
        v.KeyMoveCursor(to, true);
    ASSERT_EQ(v.SelBegin(), 7u);
    ASSERT_EQ(v.SelEnd(), 9u);
    v.DragSelection(3);
    EXPECT_EQ(v.SelBegin(), 3u);
    EXPECT_EQ(v.SelEnd(), 9u);
}

TEST(ViewSelection, ShiftClickBeforeTheCursorPutsTheCursorAtTheSelectionsStart)
{
    ArrangedState v = view_of(100);
    v.m_bSelectionEmpty = true;
    v.m_nPlayPos = 10;
    v.ExtendSelectionTo(3);
    EXPECT_EQ(v.SelBegin(), 3u);
    EXPECT_EQ(v.SelEnd(), 9u);
    EXPECT_EQ(v.PlayPos(), 3u);
}

TEST(ViewSelection, AClickOnAOneFrameSelectionIsAClick)
{
    ArrangedState v = view_of(100);
    v.m_dZoom = 4.0;
    v.m_nVisibleFrames = v.VisibleFramesFor(4.0);
    v.Select(5, 5);
    const int x = v.ColumnOf(5) + 1;
    EXPECT_EQ(v.SelectionEndAt(x), 0);
    v.PressSelectionAt(x);
    EXPECT_TRUE(v.TakeClick());
}
}  // namespace
}  // namespace sondrel
