#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

#include "ui/command_ids.h"
#include "view_harness.h"
#include "ui/view_colours.h"

namespace sondrel {
namespace {

using test::ViewHarness;

std::vector<std::uint8_t> frames(std::size_t n)
{
    return test::stream_of_levels(std::vector<unsigned>(n, 175));
}

TEST(ViewMouse, LevelStripTakesItsOwnClicks)
{
    ViewHarness h(frames(2000));
    EXPECT_EQ(h.view->childAt(10, 100), h.view->m_pLevelScale.get());
    EXPECT_EQ(h.view->childAt(300, 405), &h.view->m_wndScrollBar);
    EXPECT_EQ(h.view->childAt(300, 100), nullptr);
}

TEST(ViewMouse, SelectionEndsFollowThePointerWithinTheWaveform)
{
    ViewHarness h(frames(2000));
    h.view->OnHScroll(kPageRight, 0);
    ASSERT_EQ(h.view->FirstFrame(), 600u);

    h.click(50, 100);
    EXPECT_FALSE(h.view->HasSelection());
    EXPECT_EQ(h.view->PlayPos(), 600u);

    // Past the left edge: the moving end stays at the first visible frame.
    h.press(300, 100);
    h.move(-40, 100);
    h.release(-40, 100);
    EXPECT_EQ(h.view->SelBegin(), 600u);
    EXPECT_EQ(h.view->SelEnd(), 850u);

    // Past the right edge: the last move inside counts, and nothing scrolls.
    h.press(400, 100);
    h.move(640, 100);
    h.move(700, 100);
    h.release(720, 100);
    EXPECT_EQ(h.view->SelBegin(), 950u);
    EXPECT_EQ(h.view->SelEnd(), 1190u);
    EXPECT_EQ(h.view->FirstFrame(), 600u);

    // Below the waveform a press does nothing.
    h.click(300, 402);
    EXPECT_EQ(h.view->SelBegin(), 950u);
}

TEST(ViewMouse, APressFarFromTheEndsSelectsAnewANearOneGrabsThatEnd)
{
    ViewHarness h(frames(2000));
    h.press(80, 100);
    h.move(100, 100);
    h.release(100, 100);
    ASSERT_EQ(h.view->SelBegin(), 30u);
    ASSERT_EQ(h.view->SelEnd(), 50u);
    // Inside the selection, far from both ends: a new selection from there.
    h.press(90, 100);
    h.move(85, 100);
    h.move(75, 100);
    h.release(75, 100);
    EXPECT_EQ(h.view->SelBegin(), 25u);
    EXPECT_EQ(h.view->SelEnd(), 40u);
    EXPECT_EQ(h.view->Anchor(), 40u);
    // Two pixels right of the last selected frame: that end moves.
    h.press(92, 100);
    h.move(110, 100);
    h.release(110, 100);
    EXPECT_EQ(h.view->SelBegin(), 25u);
    EXPECT_EQ(h.view->SelEnd(), 60u);
    EXPECT_EQ(h.view->Anchor(), 25u);
    // The pointer shows the grab over an end, and not elsewhere.
    h.move(110, 100, Qt::NoButton);
    EXPECT_EQ(h.view->cursor().shape(), Qt::SizeHorCursor);
    h.move(90, 100, Qt::NoButton);
    EXPECT_EQ(h.view->cursor().shape(), Qt::ArrowCursor);
}

TEST(ViewMouse, QuarterZoomSelectsDrawnFrames)
{
    ViewHarness h(frames(4000));
    h.view->OnCommand(ID_ZOOM_OUT);
    h.view->OnCommand(ID_ZOOM_OUT);
    ASSERT_EQ(h.view->Zoom(), 0.25);
    h.click(51, 100);
    EXPECT_EQ(h.view->PlayPos(), 4u);
    h.press(51, 100);
    h.move(51 + 2 * ViewState::kClickPixels, 100);
    h.release(51 + 2 * ViewState::kClickPixels, 100);
    EXPECT_EQ(h.view->SelBegin(), 4u);
    EXPECT_EQ(h.view->SelEnd(), 28u);
}

TEST(ViewMouse, AClickPlacesTheCursorADragSelectsShiftExtends)
{
    ViewHarness h(frames(300));  // zoom 1: frame f in column 50 + f, the last bar at 349
    int refreshes = 0;
    QObject::connect(h.view.get(), &CSondrelView::commandStateChanged, [&] { ++refreshes; });
    h.view->SelectFrames(10, 20);
    // A click (a press that moves less than a few pixels) selects nothing.
    h.press(150, 100);
    h.move(150 + ViewState::kClickPixels - 1, 100);
    EXPECT_TRUE(h.view->HasSelection());  // not yet: it may become a drag
    h.release(150 + ViewState::kClickPixels - 1, 100);
    EXPECT_FALSE(h.view->HasSelection());
    EXPECT_EQ(h.view->PlayPos(), 100u);
    EXPECT_EQ(h.bars.sel_length, 0);
    EXPECT_GT(refreshes, 0);  // the selection's commands go off
    EXPECT_FALSE(h.view->QueryCommand(ID_EDIT_CLEAR).enabled);
    // Right of the last bar: the cursor after the last frame.
    h.click(500, 100);
    EXPECT_EQ(h.view->PlayPos(), 300u);
    EXPECT_EQ(h.bars.position, h.doc.GetTimeAt(300));
    // A drag selects and leaves the cursor at its start, whichever way.
    h.press(200, 100);
    h.move(170, 100);
    h.release(160, 100);
    EXPECT_EQ(h.view->SelBegin(), 110u);
    EXPECT_EQ(h.view->SelEnd(), 150u);
    EXPECT_EQ(h.view->PlayPos(), 110u);
    EXPECT_TRUE(h.view->QueryCommand(ID_EDIT_CLEAR).enabled);
    // Shift and a click: the selection reaches over the clicked frame.
    test::send_mouse(h.view.get(), QEvent::MouseButtonPress, {250, 100}, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    test::send_mouse(h.view.get(), QEvent::MouseButtonRelease, {250, 100}, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
    EXPECT_EQ(h.view->SelBegin(), 110u);
    EXPECT_EQ(h.view->SelEnd(), 200u);
    // Escape (and Select none) leave the cursor and select nothing.
    const std::uint32_t cursor = h.view->PlayPos();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(h.view.get(), &escape);
    EXPECT_FALSE(h.view->HasSelection());
    EXPECT_EQ(h.view->PlayPos(), cursor);
}

TEST(ViewMouse, RightButtonMovesTheCursorAndAShiftedDragSelects)
{
    ViewHarness h(frames(2000));
    h.press(120, 100, Qt::RightButton);
    EXPECT_EQ(h.view->PlayPos(), 70u);
    h.move(140, 100, Qt::RightButton);
    EXPECT_EQ(h.view->PlayPos(), 90u);
    h.release(160, 100, Qt::RightButton);
    EXPECT_EQ(h.view->PlayPos(), 110u);
    EXPECT_EQ(h.view->SelEnd(), 0u);

    h.press(60, 100);
    h.release(60, 100);
    h.press(120, 100, Qt::RightButton);
    h.move(150, 100, Qt::RightButton, Qt::ShiftModifier);
    EXPECT_EQ(h.view->SelBegin(), 10u);
    EXPECT_EQ(h.view->SelEnd(), 100u);
    h.release(150, 100, Qt::RightButton);
}

TEST(ViewMouse, WheelScrollsATenthOfTheWidthAndZoomsWithCtrl)
{
    ViewHarness h(frames(2000));
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(300, 100), QPointF(h.view->mapToGlobal(QPoint(300, 100))), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(h.view.get(), &event);
    };
    wheel(-240, Qt::NoModifier);  // two notches towards the end
    EXPECT_EQ(h.view->FirstFrame(), 120u);
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(h.view->FirstFrame(), 60u);
    wheel(1200, Qt::NoModifier);  // stops at the start
    EXPECT_EQ(h.view->FirstFrame(), 0u);
    // With Ctrl the frame under the pointer stays under it.
    wheel(-1200, Qt::NoModifier);
    const std::uint32_t under = h.view->FrameAt(300);
    wheel(120, Qt::ControlModifier);
    EXPECT_EQ(h.view->Zoom(), 2.0);
    EXPECT_EQ(h.view->FrameAt(300), under);
    wheel(-240, Qt::ControlModifier);  // two notches in one event
    EXPECT_EQ(h.view->Zoom(), 0.5);
    EXPECT_LE(std::abs(h.view->ColumnOf(under) - 300), 1);
    // Out to the fit: the commands learn that zooming out is over.
    int refreshes = 0;
    QObject::connect(h.view.get(), &CSondrelView::commandStateChanged, [&] { ++refreshes; });
    wheel(-1200, Qt::ControlModifier);
    EXPECT_TRUE(h.view->ZoomOutOff());
    EXPECT_GT(refreshes, 0);
}

TEST(ViewMouse, MarkersAreDraggedByTheirLabelsAndNamedOnHover)
{
    ViewHarness h(frames(300));  // zoom 1: frame f in column 50 + f
    ASSERT_TRUE(h.doc.AddMarkers({{100, "The first marker, with a long name"}, {104, "B"}, {200, "Last"}}));
    h.grab();  // the labels are where the drawing put them
    // Four pixels to the next line: no room for the name, which the
    // pointer shows instead.
    h.move(148, 5, Qt::NoButton);
    EXPECT_EQ(h.view->toolTip(), "The first marker, with a long name");
    EXPECT_EQ(h.view->cursor().shape(), Qt::SizeHorCursor);
    h.move(151, 200, Qt::NoButton);
    EXPECT_EQ(h.view->toolTip(), "");
    // Dragged by its label along the curve: one step of the history.
    h.press(255, 5);
    h.move(230, 5);
    h.release(230, 5);
    EXPECT_EQ(h.doc.markers()[2].position, 180);
    EXPECT_FALSE(h.view->HasSelection());
    h.doc.Undo();
    ASSERT_EQ(h.doc.markers().size(), 3u);
    EXPECT_EQ(h.doc.markers()[2].position, 200);
    // Not onto another marker's frame; a click on a label puts the cursor there.
    h.grab();
    h.press(255, 5);
    h.move(154, 5);
    h.release(154, 5);
    EXPECT_EQ(h.doc.markers()[2].position, 200);
    h.grab();
    h.click(252, 5);
    EXPECT_EQ(h.view->PlayPos(), 200u);
    // Two markers on one frame are one.
    EXPECT_TRUE(h.doc.AddMarker(104, "again"));
    EXPECT_EQ(h.doc.GetMarkerCount(), 3u);
    EXPECT_EQ(std::string(h.doc.markers()[1].name), "B");
}

TEST(LevelScale, HandlesStartAtTheirRowsAndShowOneBelow)
{
    ViewHarness h(frames(200));
    CLevelScale& scale = *h.view->m_pLevelScale;
    EXPECT_EQ(scale.upper_handle()->y() + CLevelScale::kReferenceRow, 55);
    EXPECT_EQ(scale.lower_handle()->y() + CLevelScale::kReferenceRow, 196);
    EXPECT_EQ(scale.upper_value_shown(), 219);
    EXPECT_EQ(scale.lower_value_shown(), 129);
    // Each handle stands at its own level on the scale beside it.
    EXPECT_EQ(scale.ScaleValueAt(55), 219);
    EXPECT_EQ(scale.ScaleValueAt(196), 129);
    EXPECT_EQ(scale.ScaleValueAt(0), 255);
    const QImage image = h.grab();
    // Upper: silver bar in its top rows, green chevron below; lower mirrored in red.
    EXPECT_EQ(image.pixelColor(10, 49), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(17, 50), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(13, 55), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(14, 58), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(10, 58), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(13, 196), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 200), QColor(192, 192, 192));
    EXPECT_EQ(image.pixelColor(13, 191), QColor(255, 0, 0));
    // Ticks every 20 rows at the right edge.
    EXPECT_EQ(image.pixelColor(47, 40), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(47, 41), QColor(0, 0, 0));
    // Each handle's level is written beside it in its colour.
    auto tinted = [&](int row, auto is_tint) {
        int n = 0;
        for (int x = 10 + CLevelScale::kHandleWidth + 1; x < 43; ++x)
            for (int y = row - 6; y <= row + 6; ++y)
                n += is_tint(image.pixelColor(x, y));
        return n;
    };
    EXPECT_GT(tinted(55, [](QColor c) { return c.green() > 150 && c.red() < 100; }), 10);
    EXPECT_GT(tinted(196, [](QColor c) { return c.red() > 150 && c.green() < 120; }), 10);
}

TEST(LevelScale, DragsAreRefusedWithinTwoLevels)
{
    ViewHarness h(frames(200));
    CLevelScale* scale = h.view->m_pLevelScale.get();
    auto send = [scale](QEvent::Type type, int y, Qt::MouseButtons buttons) {
        test::send_mouse(scale, type, {13, y}, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons);
    };
    send(QEvent::MouseButtonPress, 57, Qt::LeftButton);  // two rows under the reference row
    EXPECT_EQ(scale->drag_state(), 1);
    send(QEvent::MouseMove, 302, Qt::LeftButton);  // onto the lower handle: refused
    EXPECT_EQ(h.view->LevelHigh(), 220);
    EXPECT_EQ(scale->upper_handle()->y(), 49);
    send(QEvent::MouseMove, 192, Qt::LeftButton);  // row 190: level 133
    EXPECT_EQ(h.view->LevelHigh(), 133);
    EXPECT_EQ(scale->upper_value_shown(), 133);
    send(QEvent::MouseMove, 193, Qt::LeftButton);  // row 191: 132, within 2 of 130
    EXPECT_EQ(h.view->LevelHigh(), 133);
    EXPECT_EQ(scale->upper_handle()->y() + CLevelScale::kReferenceRow, 190);
    send(QEvent::MouseMove, -30, Qt::LeftButton);  // outside the strip: ignored
    EXPECT_EQ(h.view->LevelHigh(), 133);
    send(QEvent::MouseButtonRelease, -30, Qt::NoButton);
    EXPECT_EQ(scale->drag_state(), 0);

    // The lower handle the same way.
    send(QEvent::MouseButtonPress, 196, Qt::LeftButton);
    EXPECT_EQ(scale->drag_state(), 2);
    send(QEvent::MouseMove, 100, Qt::LeftButton);  // level 191 >= 133 - 2: refused
    EXPECT_EQ(h.view->LevelLow(), 130);
    send(QEvent::MouseMove, 380, Qt::LeftButton);
    EXPECT_EQ(h.view->LevelLow(), LevelForRow(380, 400));
    EXPECT_EQ(scale->lower_value_shown(), h.view->LevelLow());
    send(QEvent::MouseButtonRelease, 380, Qt::NoButton);

    // Away from both handles: no drag.
    send(QEvent::MouseButtonPress, 300, Qt::LeftButton);
    EXPECT_EQ(scale->drag_state(), 0);
    send(QEvent::MouseMove, 250, Qt::LeftButton);
    EXPECT_EQ(h.view->LevelLow(), LevelForRow(380, 400));
    send(QEvent::MouseButtonRelease, 250, Qt::NoButton);
}

TEST(LevelScale, FollowsAResize)
{
    ViewHarness h(frames(200));
    h.view->resize(650, 215);  // a 200-row waveform
    EXPECT_EQ(h.view->WaveHeight(), 200);
    EXPECT_EQ(h.view->m_pLevelScale->height(), 200);
    EXPECT_EQ(h.view->m_pLevelScale->upper_handle()->y() + CLevelScale::kReferenceRow, RowForLevel(220, 200));
    EXPECT_EQ(h.view->m_wndScrollBar.geometry(), QRect(50, 200, 600, 15));
}

TEST(ViewZoom, AWindowShowingTheWholeDocumentGoesOnShowingItAfterAnEdit)
{
    ViewHarness h(frames(300));
    h.view->OnCommand(ID_ZOOM_FIT);
    h.view->SelectFrames(0, 199);
    h.view->OnCommand(ID_EDIT_CLEAR);
    ASSERT_EQ(h.doc.GetFrameCount(), 100u);
    // The 100 frames left reach across the window, the last at its right edge.
    EXPECT_DOUBLE_EQ(h.view->Zoom(), h.view->FitZoom());
    EXPECT_GE(h.view->ColumnOf(99) + h.view->ColumnWidthOf(99), kLevelStripWidth + h.view->WaveWidth() - 1);
    // Zoomed in by the user, an edit keeps the zoom.
    h.view->OnCommand(ID_ZOOM_IN);
    const double zoom = h.view->Zoom();
    h.view->SelectFrames(0, 9);
    h.view->OnCommand(ID_EDIT_CLEAR);
    ASSERT_EQ(h.doc.GetFrameCount(), 90u);
    EXPECT_DOUBLE_EQ(h.view->Zoom(), zoom);
}

TEST(ViewZoom, WhatIsPastedAfterTheLastFrameShows)
{
    ViewHarness h(frames(3000));
    h.view->OnCommand(ID_ZOOM_NORMAL);  // 600 frames across
    h.view->SelectFrames(0, 99);
    h.view->OnCommand(ID_EDIT_COPY);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(h.view.get(), &end);
    ASSERT_EQ(h.view->PlayPos(), 3000u);
    h.view->OnCommand(ID_EDIT_PASTE);
    ASSERT_EQ(h.doc.GetFrameCount(), 3100u);
    EXPECT_TRUE(h.view->IsVisible(3000));
    EXPECT_TRUE(h.view->IsVisible(3099));
}

TEST(ViewMouse, AMarkersNameStopsWhereTheNextMarkerStands)
{
    test::ViewHarness h(test::stream_of_levels(std::vector<unsigned>(300, 50)));  // no bar reaches the labels
    ASSERT_TRUE(h.doc.AddMarkers({{100, "The first marker, with a long name"}, {140, "B"}}));
    const QImage image = h.grab();
    const QColor ground = ViewColours::Screen().background;
    int foreign = 0;
    for (int x = 215; x < 500; ++x)
        for (int y = 3; y < 13; ++y)
            foreign += image.pixelColor(x, y) != ground;
    EXPECT_EQ(foreign, 0);
}

TEST(ViewMouse, SelectNoneShowsTheCursorInTheSelectionFields)
{
    test::ViewHarness h(frames(300));
    h.press(70, 100);
    h.move(90, 100);
    h.release(90, 100);
    ASSERT_TRUE(h.view->HasSelection());
    ASSERT_GT(h.bars.sel_length, 0);
    h.view->OnCommand(ID_EDIT_SELECT_NONE);
    EXPECT_EQ(h.bars.sel_length, 0);
    EXPECT_EQ(h.bars.sel_begin, h.doc.GetTimeAt(h.view->PlayPos()));
}
}  // namespace
}  // namespace sondrel
