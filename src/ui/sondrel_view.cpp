/*
 * Holds one view's cursor, selection, zoom and scroll position, changes them on mouse, wheel, key
 * and command input, and hands edits and playback to the document. OnInitialUpdate has to run
 * before resizes and presses have an effect, since it builds the level scale and sets m_bReady.
 * Edits made through OnCommand change the document, set this view's selection and cursor, and then
 * go out through host_.UpdateAllViews(). OnUpdate brings a view's frame numbers back into the
 * document's range. Menu states and command execution share CommandRule. The active view and the
 * info bars are shared between views through focus_, so the bars are checked for null before use.
 */
#include "ui/sondrel_view.h"

#include "ui/wave_painter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>
#include <algorithm>

#include "document/display_text.h"
#include "document/pause_finder.h"
#include "document/settings.h"
#include "document/sondrel_doc.h"
#include "ui/info_bars.h"
#include "ui/qt_document_host.h"

namespace sondrel {

namespace {

// Where the drawing chosen and snapping are kept.
const char* const kViewSection = "View";
// Both entries are stored as 1 or 0; a missing one reads as on, and so does any other value than
// 0.
const char* const kWaveformEntry = "waveform";
const char* const kSnapEntry = "snap";

}  // namespace

// The scroll bar is a member that also has this widget as its Qt parent. Members are destroyed
// before the QWidget base, so the bar has left the list of children before the base deletes what
// remains there.
CSondrelView::CSondrelView(CSondrelDoc& doc, QtDocumentHost& host, ViewFocus& focus, QWidget* parent)
    : QWidget(parent), m_wndScrollBar(this), doc_(doc), host_(host), focus_(focus), overview_(CSondrelDoc::kEditPointBit)
{
    setFocusPolicy(Qt::StrongFocus);  // the keys of the cursor and of playback come here
    // Without tracking, Qt sends move events only while a button is down, and the hover part of
    // mouseMoveEvent would not run.
    setMouseTracking(true);           // the pointer shows where a press grabs an end
    // Qt then paints no background before paintEvent, so the drawing has to cover the whole clip
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hidden until OnInitialUpdate has given it a place and a range.
    m_wndScrollBar.hide();
    connect(&m_wndScrollBar, &CScaledScrollBar::scrolled, this, &CSondrelView::OnHScroll);
    host_.AddView(this);
}

// Undoes the constructor's AddView and clears the shared pointer if it names this view, so that
// focus_.active does not point to a destroyed widget.
CSondrelView::~CSondrelView()
{
    host_.RemoveView(this);
    if (focus_.active == this)
        focus_.active = nullptr;
}

// The order matters: the level scale must exist before the handles are placed, the sizes must be
// known before the scroll bar is laid out, and m_bReady must be set before OnUpdate, which
// otherwise skips zoom and scroll range. The scan runs last, with a view already able to take its
// updates.
void CSondrelView::OnInitialUpdate()
{
    m_pLevelScale = std::make_unique<CLevelScale>(*this, this);
    // Without settings both choices keep the values they already have.
    if (focus_.settings) {
        waveform_chosen_ = focus_.settings->GetInt(kViewSection, kWaveformEntry).value_or(1) != 0;
        snap_ = focus_.settings->GetInt(kViewSection, kSnapEntry).value_or(1) != 0;
    }
    m_nFirstFrame = m_nSelBegin = m_nSelEnd = m_nPlayPos = m_nPlayFrom = m_nPlayTo = m_nLastFrame = 0;
    m_bSelectionEmpty = true;
    m_dZoom = 1.0;
    SetClientSize(width(), height());
    m_wndScrollBar.setGeometry(kLevelStripWidth, m_nWaveHeight, m_nWaveWidth, kScrollStripHeight);
    m_wndScrollBar.SetRange(0, 0);
    m_wndScrollBar.EnableArrows(kArrowsDisabled);
    m_wndScrollBar.show();
    m_bZoomInOff = m_bZoomOutOff = false;
    m_nPlayState = kStopped;
    m_bLoop = false;
    // The level window has to be set before PlaceLevelHandles turns it into rows.
    m_nLevelLow = 130;
    m_nLevelHigh = 220;
    m_pLevelScale->Create(kLevelStripWidth, m_nWaveHeight, -1, 255);
    PlaceLevelHandles();
    focus_.active = this;
    m_bReady = true;
    OnUpdate();
    host_.BeginWaitCursor();
    doc_.RunScan();  // its end updates every view
    host_.EndWaitCursor();
    host_.FollowWaveform(doc_);  // also for a document scanned before its first view
    // The count is taken again once the scan is over, before m_nLastFrame goes into m_nPlayTo.
    TakeFrameCount(doc_.GetFrameCount());
    m_nPlayTo = m_nLastFrame;
    PublishLoop();
    emit commandStateChanged();
}

// Brings the view in line with the document after a change: first the cached drawing data goes,
// then frame numbers are clamped, then zoom and scroll range follow the new count, and the bars
// and menus come last because they read all of these.
void CSondrelView::OnUpdate()
{
    // Only marks the edges as stale; SnapEdge collects them again when a drag next asks.
    snap_edges_found_ = false;
    overview_.Clear();  // the levels or the edit points may have changed
    // Kept from before the count is taken, so that the test below can tell whether the length
    // changed.
    const std::uint32_t frames_before = m_nFrameCount;
    TakeFrameCount(doc_.GetFrameCount());
    // Another view's edit may have shortened the list under this one.
    m_nSelBegin = std::min(m_nSelBegin, m_nLastFrame);
    // The ends are inclusive frame numbers: a selection 10..50 in a document cut down to 30 frames
    // becomes 10..29. The cursor is held to CursorEnd() instead, because it may stand after the
    // last frame.
    m_nSelEnd = std::min(m_nSelEnd, m_nLastFrame);
    m_nAnchor = std::min(m_nAnchor, m_nLastFrame);
    m_nPlayPos = std::min(m_nPlayPos, CursorEnd());
    if (m_bReady) {
        // The frames in the window are worked out before the scroll range is applied and the thumb
        // sized, as the thumb's page is this number.
        m_nVisibleFrames = VisibleFramesFor(m_dZoom);
        // A window showing the whole document goes on showing it whole
        // when an edit makes it longer or shorter, as after a resize.
        if (m_bFitted && m_nFrameCount != frames_before && m_nFrameCount > 0)
            ZoomToFit(m_wndScrollBar);
        ApplyScrollRange(m_wndScrollBar);
        AfterScrollChange();
    }
    UpdateSelectionInfo();
    UpdateAllInfo();
    ShowLevelScaleOrNot();
    update();
    emit viewMoved();
    emit commandStateChanged();
}

// focus_.active is set before the bars are filled. UpdateAllInfo also runs when the view is left,
// so the bars are cleared once no document is active.
void CSondrelView::OnActivateView(bool activate, CSondrelView* activated, CSondrelView*)
{
    if (activate && activated == this) {
        focus_.active = this;
        UpdateSelectionInfo();
    }
    UpdateAllInfo();
}

// Qt may send a resize before OnInitialUpdate; the level scale does not exist then, so nothing but
// the base class acts on it.
void CSondrelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_bReady)
        return;
    // Sets the wave width and height that the zoom, the bar, the scale and the handles below are
    // laid out from.
    SetClientSize(width(), height());
    if (m_bFitted)
        ZoomToFit(m_wndScrollBar);  // the whole file stays in the window
    ApplyScrollRange(m_wndScrollBar);
    AfterScrollChange();
    // Held at 0 or more, so that a window smaller than the strips around the wave does not produce
    // a negative size.
    m_wndScrollBar.setGeometry(kLevelStripWidth, m_nWaveHeight, std::max(m_nWaveWidth, 0), kScrollStripHeight);
    m_pLevelScale->setGeometry(0, 0, kLevelStripWidth, std::max(m_nWaveHeight, 0));
    PlaceLevelHandles();
    update();
    emit viewMoved();
}

// The levels are what is kept and the rows are derived from them, so this has to run again
// whenever the wave height changes. SetLevelHighFromY and SetLevelLowFromY go the other way, from
// row to level.
void CSondrelView::PlaceLevelHandles()
{
    m_pLevelScale->PlaceUpperHandle(RowForLevel(m_nLevelHigh, m_nWaveHeight));
    m_pLevelScale->PlaceLowerHandle(RowForLevel(m_nLevelLow, m_nWaveHeight));
}

// To be called after each change of m_nVisibleFrames, or the thumb keeps the size of the old zoom.
void CSondrelView::AfterScrollChange()
{
    m_wndScrollBar.SetPageFrames(m_nVisibleFrames);
}

// A QRect made from two points includes both, while right and bottom of m_rcWave lie just outside
// the wave, hence the -1: left 40 and right 640 cover the columns 40 to 639.
void CSondrelView::InvalidateWave()
{
    update(QRect(QPoint(m_rcWave.left, m_rcWave.top), QPoint(m_rcWave.right - 1, m_rcWave.bottom - 1)));
    emit viewMoved();
}

// Drawing

void CSondrelView::SetColours(const ViewColours& colours)
{
    // Only the address is kept, so the colours have to live as long as the view draws with them.
    colours_ = &colours;
    if (m_pLevelScale)
        m_pLevelScale->SetColours(colours);
    update();
}

void CSondrelView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    OnDraw(painter, event->rect());
}

// Gathers what the painter needs for one pass. A null waveform means the level curve is drawn, and
// an empty progress means no decoding is to be shown.
void CSondrelView::OnDraw(QPainter& painter, const QRect& clip)
{
    TakeFrameCount(doc_.GetFrameCount());
    // While a marker is dragged the document still holds its old position; the place under the
    // pointer reaches the painter only through this value.
    std::optional<WavePainter::MarkerDrag> drag;
    if (dragged_marker_)
        drag = WavePainter::MarkerDrag{*dragged_marker_, dragged_marker_frame_};
    const WaveformKeeper& keeper = host_.Waveform();
    const Waveform* waveform = DrawsWaveform() ? &keeper.Shown() : nullptr;
    std::optional<double> progress;
    // Progress is of interest only when the waveform was chosen and cannot be drawn yet.
    if (waveform_chosen_ && keeper.Decoding() && !keeper.Ready())
        progress = keeper.Progress();
    WavePainter(*this, doc_, *colours_, overview_, waveform, progress).Paint(painter, clip, height(), drag, marker_labels_);
}

// After a cut from 500 to 480 frames, a waveform still holding 500 is not drawn, as its frames
// would no longer line up with the document's.
bool CSondrelView::DrawsWaveform() const
{
    const WaveformKeeper& keeper = host_.Waveform();
    // Until the waveform has followed an edit, the level curve shows.
    return waveform_chosen_ && keeper.Ready() && keeper.Shown().frame_count() == doc_.GetFrameCount();
}

// Returns the marker or pause edge nearest to column x, or nothing if none lies within
// kSnapPixels. An edge is the number of the frame that starts there, and it can equal the frame
// count when a pause reaches the end.
std::optional<std::uint32_t> CSondrelView::SnapEdge(int x)
{
    if (m_nFrameCount == 0)
        return std::nullopt;
    // The edges are kept between mouse moves, because finding pauses goes through the waveform.
    // OnUpdate and WaveformChanged clear the flag.
    if (!snap_edges_found_) {
        snap_edges_found_ = true;
        snap_edges_.clear();
        for (const MarkerRecord& marker : doc_.markers())
            snap_edges_.push_back(static_cast<std::uint32_t>(std::max(marker.position, 0)));
        const WaveformKeeper& keeper = host_.Waveform();
        if (keeper.Ready())
            for (const Pause& pause : pauses_in_waveform(doc_, keeper.Shown(), PauseRule{})) {
                // A pause over the frames 10..14 gives the edges 10 and 15: where it starts, and
                // where the sound after it starts.
                snap_edges_.push_back(pause.first);
                snap_edges_.push_back(pause.last + 1);
            }
        // The binary search and the early end of the loop below need ascending order.
        std::sort(snap_edges_.begin(), snap_edges_.end());
    }
    // The edge after the last frame has no column of its own, so the right side of the last frame
    // stands for it.
    auto column_of = [this](std::uint32_t edge) {
        return edge < m_nFrameCount ? ColumnOf(edge) : ColumnOf(m_nLastFrame) + ColumnWidthOf(m_nLastFrame);
    };
    // The reach around x is cut off at the borders of the wave, so that FrameAt is asked only
    // about wave columns.
    const std::uint32_t from = FrameAt(std::max(x - kSnapPixels, kLevelStripWidth));
    const std::uint32_t to = FrameAt(std::min(x + kSnapPixels, kLevelStripWidth + m_nWaveWidth - 1));
    std::optional<std::uint32_t> nearest;
    // One more than the reach, so an edge exactly kSnapPixels away still counts. The comparison is
    // strict: of two edges equally far to the left and right, the earlier one stays.
    int distance = kSnapPixels + 1;
    // Runs to one past the last frame in reach, because the right side of that frame is an edge
    // too.
    for (auto it = std::lower_bound(snap_edges_.begin(), snap_edges_.end(), from);
         it != snap_edges_.end() && *it <= to + 1; ++it) {
        // Edges scrolled out of the window are passed over. The one at the frame count is no frame
        // to test for visibility, so its distance alone decides.
        if (*it < m_nFrameCount && !IsVisible(*it))
            continue;
        if (const int d = std::abs(column_of(*it) - x); d < distance) {
            distance = d;
            nearest = *it;
        }
    }
    return nearest;
}

// Has to follow each change that DrawsWaveform depends on: the user's choice, the waveform and the
// frame count. The scale is null until OnInitialUpdate.
void CSondrelView::ShowLevelScaleOrNot()
{
    // The handles set the level curve's window; the waveform draws its own scale.
    if (m_pLevelScale)
        m_pLevelScale->setVisible(!DrawsWaveform());
}

// Pause edges come from the waveform, so they are looked for again. The command states change too,
// since the waveform command is off while the waveform is unavailable.
void CSondrelView::WaveformChanged()
{
    snap_edges_found_ = false;
    ShowLevelScaleOrNot();
    update();
    emit commandStateChanged();
}

// The labels are those of the last paint and name markers by index. The check against the present
// size drops a label whose marker has gone since, so callers may index markers() with the result
// at once.
std::optional<std::uint32_t> CSondrelView::MarkerLabelAt(QPoint at) const
{
    // The last drawn on top wins.
    for (auto it = marker_labels_.rbegin(); it != marker_labels_.rend(); ++it)
        if (it->first.contains(at) && it->second < doc_.markers().size())
            return it->second;
    return std::nullopt;
}

// Moves the cursor without scrolling, and repaints just the columns it leaves and enters. Callers
// that pass m_nPlayPos itself use it to redraw the cursor and refresh the bars.
void CSondrelView::MovePlayCursor(std::uint32_t frame)
{
    const std::uint32_t old = m_nPlayPos;
    // update() only queues the repaint, so the old column is painted after m_nPlayPos has changed
    // and comes out without the cursor.
    if (IsVisible(old) && frame != old)
        update(QRect(ColumnOf(old), 0, ColumnWidthOf(old), m_nWaveHeight));
    m_nPlayPos = std::min(frame, CursorEnd());
    if (IsVisible(frame))
        update(QRect(ColumnOf(m_nPlayPos), 0, ColumnWidthOf(m_nPlayPos), m_nWaveHeight));
    if (this == focus_.active && focus_.bars && doc_.GetFrameCount() > 0) {
        WriteAudioInfo();
        focus_.bars->SetPosition(doc_.GetTimeAt(m_nPlayPos));
    }
}

// The caller has checked that focus_.bars is set and that the document has frames. A cursor after
// the last frame has no data of its own, so the last frame's is shown.
void CSondrelView::WriteAudioInfo()
{
    const std::uint32_t f = std::min(m_nPlayPos, m_nLastFrame);
    focus_.bars->SetAudioInfo(doc_.GetFrameMode(f), doc_.GetFrameBitrate(f), static_cast<int>(doc_.GetFrameSampleRate(f)),
                              doc_.GetVersionCode(), doc_.GetLayerCode());
}

void CSondrelView::SetPlayCursor(std::uint32_t frame)
{
    MovePlayCursor(frame);
}

// Once a frame was heard, the remembered cursor is dropped, and PlaybackEnded leaves the cursor
// where playing stopped.
void CSondrelView::AdvancePlayCursor()
{
    cursor_before_play_.reset();  // something is heard
    MovePlayCursor(m_nPlayPos + 1);
    if (ShouldPageAfterAdvance())
        OnHScroll(kPageRight, 0);
}

void CSondrelView::PlaybackEnded()
{
    // Say the cursor stood at 200 and playing from the beginning put it at 0: if no frame was
    // heard, it goes back to 200; otherwise it stays at the last position played.
    m_nPlayState = m_nPlayMode = kStopped;
    // A playback that ended before a frame was heard (no device could
    // play it) leaves the cursor where the user had it.
    MovePlayCursor(cursor_before_play_.value_or(m_nPlayPos));
    cursor_before_play_.reset();
    emit commandStateChanged();
}

void CSondrelView::UpdateSelectionInfo()
{
    if (!focus_.bars)
        return;
    if (m_nLastFrame == 0) {
        focus_.bars->SetSelection(-1, -1);
        return;
    }
    // Without a selection the bar gets the cursor's time and the length 0; the pair -1, -1 above
    // stands for nothing to show.
    if (!HasSelection()) {
        focus_.bars->SetSelection(doc_.GetTimeAt(m_nPlayPos), 0);
        return;
    }
    // The last selected frame belongs to the selection, so its end is the start of the frame after
    // it. With frames of 26 ms, 2..4 begins at 52 and ends at 130, which gives a length of 78.
    const std::uint32_t begin = doc_.GetTimeAt(m_nSelBegin);
    focus_.bars->SetSelection(begin, static_cast<std::int64_t>(doc_.GetTimeAt(m_nSelEnd + 1)) - begin);
}

void CSondrelView::UpdateAllInfo()
{
    if (!focus_.bars)
        return;
    // The bars are shared, so they are emptied when they have no active document, rather than left
    // with old values.
    if (!focus_.bars->HasActiveDocument() || m_nLastFrame == 0) {
        focus_.bars->Clear();
        return;
    }
    WriteAudioInfo();
    // What players play of it, as saved: the encoder's delay and padding left out.
    focus_.bars->SetTotalLength(doc_.GetPlayingLength(), doc_.GetTimeAt(m_nLastFrame + 1));
    focus_.bars->SetPosition(doc_.GetTimeAt(m_nPlayPos));
    UpdateSelectionInfo();
}

// Level window

void CSondrelView::SetLevelHighFromY(int y)
{
    // A refused level leaves window, handle and picture as they were; the handle moves only after
    // the level is accepted. SetLevelLowFromY follows the same rule.
    if (!AcceptLevelHigh(LevelForRow(y, m_nWaveHeight)))
        return;
    m_pLevelScale->PlaceUpperHandle(y);
    InvalidateWave();
}

void CSondrelView::SetLevelLowFromY(int y)
{
    if (!AcceptLevelLow(LevelForRow(y, m_nWaveHeight)))
        return;
    m_pLevelScale->PlaceLowerHandle(y);
    InvalidateWave();
}

// Scrolling

void CSondrelView::OnHScroll(int code, int thumb_position)
{
    // HScroll tells whether the view moved, so a scroll against either end costs no repaint.
    if (!HScroll(code, thumb_position, m_wndScrollBar))
        return;
    InvalidateWave();
}

// Mouse

void CSondrelView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        if (at.y() > m_nWaveHeight || !m_bReady)
            return;
        // Marks a press that began in the wave; mouseReleaseEvent ignores a release without it.
        captured_ = true;
        // A label is grabbed only if the document can be edited. With Shift the press goes through
        // to the selection, even over a label.
        if (const auto marker = MarkerLabelAt(at); marker && doc_.CanEdit() && !(event->modifiers() & Qt::ShiftModifier)) {
            dragged_marker_ = marker;
            // Starts at the marker's own frame, so a release without a move compares equal and
            // counts as a click. A negative position counts as frame 0.
            dragged_marker_frame_ = static_cast<std::uint32_t>(std::max(doc_.markers()[*marker].position, 0));
            return;
        }
        // Command states depend on whether there is a selection, not on its extent, so they are
        // announced only when that changes.
        const bool had_selection = HasSelection();
        if (event->modifiers() & Qt::ShiftModifier) {
            // As in other editors: the selection reaches to the clicked frame.
            if (m_nPlayState == kStopped && doc_.GetFrameCount() > 0) {
                ExtendSelectionTo(FrameAt(at.x()));
                MovePlayCursor(m_nPlayPos);
                UpdateSelectionInfo();
                InvalidateWave();
            }
        } else {
            PressSelectionAt(at.x());
        }
        if (had_selection != HasSelection())
            emit commandStateChanged();
    } else if (event->button() == Qt::RightButton) {
        RightButtonAt(at.x());
    }
}

// Sets the cursor from a press on the ruler. Stopped, the cursor just moves; paused, the playback
// is ended first; playing, it goes on from the new place.
void CSondrelView::RulerPressedAt(int x)
{
    if (!m_bReady || doc_.GetFrameCount() == 0 || x < kLevelStripWidth || x > m_nWaveWidth + kLevelStripWidth)
        return;
    const std::uint32_t frame = CursorPlaceAt(x);
    if (m_nPlayState == kStopped || m_nPlayState == kPaused) {
        if (m_nPlayState == kPaused)
            StopCommand();
        MovePlayCursor(frame);
        emit commandStateChanged();
        return;
    }
    StopCommand();
    // StartPlay reads its start from m_nPlayPos, so it is set before that call and after the old
    // playback has been stopped.
    m_nPlayPos = frame;
    StartPlay(kPlayFromPosition);
}

// Works only in the active view and while stopped, as the cursor is the play position otherwise.
void CSondrelView::RightButtonAt(int x)
{
    if (this != focus_.active || m_nPlayState != kStopped || x < kLevelStripWidth)
        return;
    captured_ = true;
    MovePlayCursor(CursorPlaceAt(x));
}

// Shared by moves and releases. The right button moves the cursor, or with Shift or Ctrl drags the
// selection; otherwise the left button's drag goes on, with snapping unless Shift is held. A place
// left of the wave counts as its first column, one right of it is ignored.
void CSondrelView::MouseMoveSteps(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x)
{
    if (x > m_nWaveWidth + kLevelStripWidth)
        return;
    x = std::max(x, kLevelStripWidth);
    if (buttons & Qt::RightButton) {
        if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) == 0) {
            RightButtonAt(x);
            return;
        }
        DragSelection(FrameAt(x));
    } else {
        // The moving end stops before an edge it snaps to when it lies
        // after the anchor, and at it when before.
        const std::optional<std::uint32_t> edge =
            snap_ && (modifiers & Qt::ShiftModifier) == 0 ? SnapEdge(x) : std::nullopt;
        // The selection includes its end. With the anchor at 5 and an edge at 12 the end becomes
        // 11, the last frame before the edge; with the anchor at 20 it becomes 12 itself. The
        // subtraction cannot wrap, since the edge is then greater than the anchor.
        std::optional<std::uint32_t> to;
        if (edge)
            to = *edge > m_nAnchor ? *edge - 1 : std::min(*edge, m_nLastFrame);
        setCursor(to ? Qt::SplitHCursor : Qt::ArrowCursor);
        if (!DragTo(x, to))
            return;
    }
    if (this == focus_.active)
        UpdateSelectionInfo();
    InvalidateWave();
}

// Three cases in this order: a dragged marker, a drag of selection or cursor, and plain hovering,
// which only changes the pointer's shape and the tool tip.
void CSondrelView::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (captured_ && dragged_marker_) {
        // Only the pending frame changes here; the document hears of the move once, at the
        // release.
        dragged_marker_frame_ = FrameAt(std::clamp(x, kLevelStripWidth, kLevelStripWidth + m_nWaveWidth - 1));
        InvalidateWave();
        return;
    }
    if (captured_) {
        const bool had_selection = HasSelection();
        MouseMoveSteps(event->buttons(), event->modifiers(), x);
        if (had_selection != HasSelection())
            emit commandStateChanged();
        return;
    }
    // Over a marker's label or near an end of the selection the pointer
    // shows that a press grabs it; a label tells its whole name.
    const auto marker = MarkerLabelAt(event->position().toPoint());
    const bool over_end = x >= kLevelStripWidth && event->position().y() < m_nWaveHeight && SelectionEndAt(x) != 0;
    setCursor(marker || over_end ? Qt::SizeHorCursor : Qt::ArrowCursor);
    setToolTip(marker ? QString::fromUtf8(doc_.markers()[*marker].name) : QString());
}

void CSondrelView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!captured_)
        return;
    const int x = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && dragged_marker_) {
        // Dropped elsewhere it moves (a step of the history); a click on
        // it puts the cursor there.
        const std::uint32_t k = *dragged_marker_;
        const std::uint32_t to = dragged_marker_frame_;
        // The drag is over before the document is changed, so a repaint that follows finds no
        // marker in the hand.
        dragged_marker_.reset();
        captured_ = false;
        // The index is checked again, because the markers may have changed during the drag; if it
        // no longer fits, the release just moves the cursor.
        if (k < doc_.markers().size() && static_cast<std::uint32_t>(std::max(doc_.markers()[k].position, 0)) != to)
            doc_.MoveMarker(k, to);
        else
            GoToFrame(to);
        InvalidateWave();
        emit commandStateChanged();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        MouseMoveSteps(event->buttons(), event->modifiers(), x);
        captured_ = false;
        // Read before TakeClick, because a click counts at the place of the press and not of the
        // release.
        const int pressed_at = m_nPressX;
        if (TakeClick()) {
            // A click places the cursor and selects nothing; while playing
            // the cursor is the play position, so only the selection goes.
            if (m_nPlayState == kStopped)
                EmptySelectionAt(CursorPlaceAt(pressed_at));
            else
                SelectNone();
            UpdateSelectionInfo();
            InvalidateWave();
        } else if (HasSelection() && m_nPlayState == kStopped) {
            m_nPlayPos = m_nSelBegin;  // a drag leaves the cursor at the selection's start
        }
        // A loop over the selection has to start again to take up the new ends.
        if (LoopFollowsSelection())
            RestartPlay();
        MovePlayCursor(m_nPlayPos);
        emit commandStateChanged();
    } else if (event->button() == Qt::RightButton) {
        // At a release Qt no longer lists the released button in buttons(), so it is named here;
        // otherwise the step would be taken for a left drag.
        MouseMoveSteps(Qt::RightButton, Qt::NoModifier, x);
        captured_ = false;
        emit commandStateChanged();
    }
}

void CSondrelView::wheelEvent(QWheelEvent* event)
{
    // A notch scrolls a tenth of the width, in the scroll bar's line steps;
    // with Ctrl it zooms around the frame under the pointer.
    const QPoint delta = event->angleDelta();
    // Qt reports 120 for a usual notch, so -240 gives -2. Smaller movements give 0 and are left
    // unaccepted. The horizontal delta counts only when there is no vertical one.
    const int notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (notches == 0)
        return;
    event->accept();
    if (event->modifiers() & Qt::ControlModifier) {
        if (!m_bReady)
            return;
        const int x = static_cast<int>(event->position().x());
        // Each notch doubles or halves the zoom, so three notches up ask for eight times the zoom.
        for (int k = 0; k < std::abs(notches); ++k)
            ZoomAround(x, notches > 0 ? 2.0 : 0.5, m_wndScrollBar);
        AfterScrollChange();
        InvalidateWave();
        emit commandStateChanged();
        return;
    }
    // A wave 600 columns wide moves 60 line steps for a notch and 120 for two. The lower limit
    // keeps a wave narrower than 10 columns scrolling.
    const int lines = std::max(1, m_nWaveWidth / 10) * std::abs(notches);
    bool moved = false;
    // HScroll stands before the ||, so it is called at each step even after one has moved the
    // view.
    for (int k = 0; k < lines; ++k)
        moved = HScroll(notches > 0 ? kLineLeft : kLineRight, 0, m_wndScrollBar) || moved;
    if (moved)
        InvalidateWave();
}

void CSondrelView::keyPressEvent(QKeyEvent* event)
{
    // Space plays from the cursor, or stops; Shift+Space plays the
    // selection. Home, End, the arrows (Ctrl: a second) move the cursor,
    // Shift extends the selection to it.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool extend = mods & Qt::ShiftModifier;
    const bool by_second = mods & Qt::ControlModifier;
    // Alt+arrows go from marker to marker; with none that way they do
    // nothing, rather than move the cursor a frame.
    if (mods & Qt::AltModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A cursor key without Shift leaves the selection behind, as in other
    // editors: Delete then takes nothing the user has moved away from.
    const int key = event->key();
    // The selection goes before the cursor moves. During playback it stays, since the keys are
    // then not used to leave it.
    if (!extend && (key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right) &&
        HasSelection() && m_nPlayState == kStopped)
        OnCommand(ID_EDIT_SELECT_NONE);
    switch (key) {
    case Qt::Key_Space: OnCommand(extend ? ID_PLAY_SELECTED : ID_PLAY_TOGGLE); break;
    case Qt::Key_Home: KeyMove(0, extend); break;
    case Qt::Key_End: KeyMove(CursorEnd(), extend); break;  // after the last frame: a paste appends
    case Qt::Key_Escape: OnCommand(ID_EDIT_SELECT_NONE); break;
    case Qt::Key_Left:
        // The test for 0 keeps the unsigned position from wrapping at the first frame.
        KeyMove(by_second ? SecondAway(m_nPlayPos, false) : (m_nPlayPos > 0 ? m_nPlayPos - 1 : 0), extend);
        break;
    case Qt::Key_Right: KeyMove(by_second ? SecondAway(m_nPlayPos, true) : m_nPlayPos + 1, extend); break;
    // Returns without accepting, so the base class decides what becomes of other keys.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

// Goes by time, as a second need not be a fixed number of frames. From 5000 ms it looks for 6000
// or 4000; from 700 ms going back gives frame 0, where the subtraction would wrap.
std::uint32_t CSondrelView::SecondAway(std::uint32_t f, bool forward) const
{
    constexpr std::uint32_t kSecondMs = 1000;
    const std::uint32_t now = doc_.GetTimeAt(f);
    if (!forward && now <= kSecondMs)
        return 0;
    const std::uint32_t wanted = forward ? now + kSecondMs : now - kSecondMs;
    return doc_.FirstFrameStartingAt(wanted);
}

void CSondrelView::KeyMove(std::uint32_t to, bool extend)
{
    if (!m_bReady || doc_.GetFrameCount() == 0)
        return;
    // The target may be the place after the last frame, which cannot be shown as a frame, so the
    // window is chosen for the last one.
    const std::uint32_t first = FirstFrameShowing(std::min(to, m_nLastFrame));
    KeyMoveCursor(to, extend);
    ScrollToFirst(first);
    if (this == focus_.active && focus_.bars) {
        WriteAudioInfo();
        focus_.bars->SetPosition(doc_.GetTimeAt(m_nPlayPos));
    }
    UpdateSelectionInfo();
    InvalidateWave();
    emit commandStateChanged();
}

// The first frame and the bar's position are set together, so the thumb matches the picture.
void CSondrelView::ScrollToFirst(std::uint32_t first)
{
    if (first == m_nFirstFrame)
        return;
    m_nFirstFrame = first;
    m_wndScrollBar.SetPos(first);
    InvalidateWave();
}

void CSondrelView::SelectFramesFromTheCursor(std::uint32_t begin, std::uint32_t end)
{
    // As a drag leaves it: the cursor at the selection's start, so that
    // Shift and the arrows go on from the selection the user sees.
    SelectFrames(begin, end);
    // During playback the cursor shows what is heard and is left alone. Otherwise cursor and
    // anchor end up at opposite ends of the selection.
    if (m_nPlayState == kStopped) {
        MovePlayCursor(m_nSelBegin);
        m_nAnchor = m_nSelEnd;
    }
}

void CSondrelView::SelectFrames(std::uint32_t begin, std::uint32_t end)
{
    Select(begin, end);
    UpdateSelectionInfo();
    InvalidateWave();
    emit commandStateChanged();
}

namespace {

QString time_text(std::uint64_t ms)
{
    return QString::fromStdString(format_time_ms(static_cast<std::int64_t>(ms)));
}

}  // namespace

// Turns typed times into whole frames and a sentence about them. Both pointers may be null when
// only the sentence is wanted, and they are written only on success.
Landing CSondrelView::RangeLandingFor(const TypedRange& typed, std::uint32_t* first, std::uint32_t* last) const
{
    const auto start = parse_time_ms(typed.start.toStdString(), true);
    const auto second = parse_time_ms(typed.end.toStdString(), true);
    if (!start)
        return {false, "The start is no time (" + QString(typed.start.isEmpty() ? "empty" : "\"" + typed.start + "\"") + ")."};
    if (!second)
        return {false, QString("The %1 is no time.").arg(typed.end_is_length ? "length" : "end")};
    // A typed length counts from the start: start 1000 and length 500 give the end 1500.
    const std::uint64_t end = typed.end_is_length ? *start + *second : *second;
    const std::uint32_t count = doc_.GetFrameCount();
    const auto span = doc_.FramesStartingIn(*start, end);
    // Without a frame in the span there are two reasons to tell apart: a start past the end, or a
    // span too short for a frame to start in it.
    if (!span && doc_.FirstFrameStartingAt(*start) >= count)
        return {false, "The start is past the end (" + time_text(doc_.GetTimeAt(count)) + ")."};
    if (!span)
        return {false, "No frame starts between " + time_text(*start) + " and " + time_text(end) + "."};
    if (first)
        *first = span->first;
    if (last)
        *last = span->last;
    const std::uint64_t begin_ms = doc_.GetTimeAt(span->first);
    // The times in the answer are those of the frames found, so they can differ from the typed
    // ones.
    const std::uint64_t end_ms = doc_.GetTimeAt(span->last + 1);
    return {true, QString("Frames %1 to %2: %3 to %4, length %5")
                      .arg(span->first)
                      .arg(span->last)
                      .arg(time_text(begin_ms), time_text(end_ms), time_text(end_ms - begin_ms))};
}

// The frame is written only on success, and only if the pointer is not null. The answer names the
// frame's own start, which need not be the typed time.
Landing CSondrelView::TimeLandingFor(const QString& typed, std::uint32_t* frame) const
{
    const auto ms = parse_time_ms(typed.toStdString(), true);
    if (!ms)
        return {false, "That is not a time."};
    const std::uint32_t count = doc_.GetFrameCount();
    const std::uint32_t f = doc_.FirstFrameStartingAt(*ms);
    if (f >= count)
        return {false, "That is past the end (" + time_text(doc_.GetTimeAt(count)) + ")."};
    if (frame)
        *frame = f;
    return {true, QString("Frame %1 at %2").arg(f).arg(time_text(doc_.GetTimeAt(f)))};
}

// The last field says that the second time is an end and not a length. Without a selection both
// times are the cursor's.
TypedRange CSondrelView::SelectionAsTyped() const
{
    if (!HasSelection())
        return {CursorAsTyped(), CursorAsTyped(), false};
    return {time_text(doc_.GetTimeAt(m_nSelBegin)), time_text(doc_.GetTimeAt(m_nSelEnd + 1)), false};
}

QString CSondrelView::CursorAsTyped() const
{
    return time_text(doc_.GetTimeAt(m_nPlayPos));
}

// Commands

bool CSondrelView::OnCommand(int id)
{
    // A command of the view runs only when it is on: its rule is written
    // once, in CommandRule, for the menus and for this.
    if (const std::optional<CommandState> rule = CommandRule(id); rule && !rule->enabled)
        return true;
    // True means the id belongs to the view, even if its rule was off and nothing ran; false
    // leaves it to others. The zoom cases break out to the common steps at the end, the rest
    // return by themselves. The cases working on the selection rely on the rule having found one.
    switch (id) {
    case ID_ZOOM_IN:
        ZoomIn(m_wndScrollBar);
        break;
    case ID_ZOOM_OUT:
        ZoomOut(m_wndScrollBar);
        break;
    case ID_ZOOM_NORMAL:
        ZoomNormal(m_wndScrollBar);
        break;
    case ID_ZOOM_FIT:
        ZoomToFit(m_wndScrollBar);
        break;
    case ID_ZOOM_SELECTION:
        ZoomToFrames(m_nSelBegin, m_nSelEnd, m_wndScrollBar);
        break;
    case ID_VIEW_WAVEFORM:
    case ID_VIEW_LEVEL_CURVE:
        waveform_chosen_ = id == ID_VIEW_WAVEFORM;
        if (focus_.settings)
            focus_.settings->SetInt(kViewSection, kWaveformEntry, waveform_chosen_ ? 1 : 0);
        ShowLevelScaleOrNot();
        update();
        emit commandStateChanged();
        return true;
    case ID_VIEW_SNAP:
        snap_ = !snap_;
        if (focus_.settings)
            focus_.settings->SetInt(kViewSection, kSnapEntry, snap_ ? 1 : 0);
        emit commandStateChanged();
        return true;
    case ID_PLAY_FROM_BEGINNING: StartPlay(kPlayFromBeginning); return true;
    case ID_PLAY_UNSELECTED: StartPlay(kPlayUnselected); return true;
    case ID_PLAY_BEHIND_SELECTION: StartPlay(kPlayBehindSelection); return true;
    case ID_PLAY_SELECTED: StartPlay(kPlaySelected); return true;
    case ID_PLAY_FROM_POSITION: StartPlay(kPlayFromPosition); return true;
    case ID_PLAY_COMPLETE: StartPlay(kPlayComplete); return true;
    case ID_PLAY_STOP: StopCommand(); return true;
    case ID_PLAY_TOGGLE:
        if (m_nPlayState != kStopped)
            StopCommand();
        else
            StartPlay(kPlayFromPosition);
        return true;
    case ID_PLAY_PAUSE: PauseCommand(); return true;
    case ID_PLAY_LOOP: LoopCommand(); return true;
    case ID_EDIT_COPY:
        doc_.CopyToClipboard(m_nSelBegin, m_nSelEnd);
        return true;
    case ID_EDIT_SELECT_ALL:
        SelectFramesFromTheCursor(0, m_nLastFrame);
        return true;
    case ID_EDIT_SELECT_NONE:
        SelectNone();
        UpdateSelectionInfo();
        InvalidateWave();
        emit commandStateChanged();
        return true;
    case ID_EDIT_CUT:
        // The copy comes first, since the erase takes the frames away.
        doc_.CopyToClipboard(m_nSelBegin, m_nSelEnd);
        doc_.EraseSelection(m_nSelBegin, m_nSelEnd);
        AfterErase(m_nSelBegin);
        return true;
    case ID_EDIT_PASTE: {
        // Nothing to paste ends quietly, a refusal ends with its message, and a paste that needs
        // consent goes on unless the user cancels.
        const CSondrelDoc::PasteCheck check = doc_.CheckPaste(m_nPlayPos);
        using Kind = CSondrelDoc::PasteCheck::Kind;
        if (check.kind == Kind::refused)
            host_.ShowMessage(check.text, MessageButtons::ok);
        if (check.kind == Kind::nothing || check.kind == Kind::refused ||
            (check.kind == Kind::asks && host_.ShowMessage(check.text, MessageButtons::ok_cancel) == MessageAnswer::cancel))
            return true;
        const std::uint32_t count = doc_.PasteFromClipboard(m_nPlayPos);
        if (count > 0) {
            m_nSelBegin = m_nPlayPos;
            // Five frames pasted at 20 select 20..24, and the cursor stays at 20.
            m_nSelEnd = m_nPlayPos + count - 1;
            m_bSelectionEmpty = false;
            // The views take the new frame count first; only then can the visibility of the pasted
            // frames be judged.
            host_.UpdateAllViews();
            if (!IsVisible(m_nSelBegin) || !IsVisible(m_nSelEnd))
                ScrollToFirst(FirstFrameToShow(m_nSelBegin));  // what was pasted shows
        }
        return true;
    }
    case ID_EDIT_CLEAR:
        doc_.EraseSelection(m_nSelBegin, m_nSelEnd);
        AfterErase(m_nSelBegin);
        return true;
    case ID_EDIT_CLEAR_ALL:
        doc_.ClearUnselected(m_nSelBegin, m_nSelEnd);
        // What was selected is all that remains, so it now starts at frame 0.
        AfterErase(0);
        return true;
    case ID_EDIT_LOUDER:
    case ID_EDIT_SOFTER:
        if (doc_.ChangeGain(m_nSelBegin, m_nSelEnd, id == ID_EDIT_LOUDER ? 1 : -1))
            host_.UpdateAllViews();
        return true;
    case ID_EDIT_UNDO:
        doc_.Undo();
        AfterStep();
        return true;
    case ID_EDIT_REDO:
        doc_.Redo();
        AfterStep();
        return true;
    case ID_MARKER_DELETE:
        if (const auto k = doc_.MarkerAt(m_nPlayPos))
            doc_.DeleteMarker(*k);
        return true;
    case ID_MARKER_NEXT:
    case ID_MARKER_PREVIOUS:
        if (const auto k = doc_.NextMarker(m_nPlayPos, id == ID_MARKER_NEXT))
            GoToFrame(static_cast<std::uint32_t>(std::max(doc_.markers()[*k].position, 0)));
        return true;
    default:
        return false;
    }
    // Zoom: the waveform area again, the thumb resized.
    AfterScrollChange();
    InvalidateWave();
    emit commandStateChanged();
    return true;
}

CommandState CSondrelView::QueryCommand(int id) const
{
    return CommandRule(id).value_or(CommandState{});
}

// Gives for each command whether it can run and whether it shows as switched on, or nothing for an
// id that is not the view's. OnCommand refuses what is off here, so a condition that a case needs
// belongs in this rule.
std::optional<CommandState> CSondrelView::CommandRule(int id) const
{
    const bool stopped = m_nPlayState == kStopped;
    const bool playable = stopped && doc_.GetFrameCount() > 0;  // an empty document has nothing to play
    switch (id) {
    case ID_ZOOM_IN: return CommandState{!m_bZoomInOff, false};
    case ID_ZOOM_OUT: return CommandState{!m_bZoomOutOff, false};
    case ID_ZOOM_NORMAL: return CommandState{true, false};
    case ID_ZOOM_FIT: return CommandState{doc_.GetFrameCount() > 1, false};
    case ID_VIEW_WAVEFORM: return CommandState{!host_.Waveform().Unavailable(), waveform_chosen_};
    case ID_VIEW_LEVEL_CURVE: return CommandState{true, !waveform_chosen_};
    case ID_VIEW_SNAP: return CommandState{true, snap_};
    case ID_ZOOM_SELECTION: return CommandState{HasSelection() && doc_.GetFrameCount() > 1, false};
    case ID_PLAY_SELECTED: return CommandState{playable && HasSelection(), false};
    case ID_PLAY_FROM_BEGINNING:
    case ID_PLAY_UNSELECTED:
    case ID_PLAY_BEHIND_SELECTION:
    case ID_PLAY_FROM_POSITION:
    case ID_PLAY_COMPLETE: return CommandState{playable, false};
    case ID_PLAY_STOP:
    case ID_PLAY_PAUSE: return CommandState{!stopped, m_nPlayState == kPaused};
    // The toggle is on while something plays, to stop it, and also when there is something to
    // start.
    case ID_PLAY_TOGGLE: return CommandState{!stopped || playable, false};
    case ID_PLAY_LOOP: return CommandState{true, m_bLoop};
    case ID_EDIT_COPY: return CommandState{HasSelection(), false};
    case ID_EDIT_SELECT_ALL: return CommandState{doc_.GetFrameCount() > 0, false};
    case ID_EDIT_SELECT_NONE: return CommandState{HasSelection(), false};
    case ID_EDIT_CUT:
    case ID_EDIT_CLEAR:
    case ID_EDIT_CLEAR_ALL:
    case ID_EDIT_LOUDER:
    case ID_EDIT_SOFTER: return CommandState{doc_.CanEdit() && HasSelection(), false};
    case ID_EDIT_PASTE: return CommandState{doc_.CanPaste(), false};
    case ID_EDIT_UNDO: return CommandState{doc_.CanEdit() && doc_.CanUndo(), false};
    case ID_EDIT_REDO: return CommandState{doc_.CanEdit() && doc_.CanRedo(), false};
    case ID_MARKER_DELETE: return CommandState{doc_.CanEdit() && doc_.MarkerAt(m_nPlayPos).has_value(), false};
    case ID_MARKER_NEXT: return CommandState{doc_.NextMarker(m_nPlayPos, true).has_value(), false};
    case ID_MARKER_PREVIOUS: return CommandState{doc_.NextMarker(m_nPlayPos, false).has_value(), false};
    default: return std::nullopt;  // not the view's
    }
}

// Erasing 10..19 puts the old frame 20 at 10, where the cursor then stands. The selection is
// emptied before the views update, so no old frame numbers reach the bars.
void CSondrelView::AfterErase(std::uint32_t join)
{
    // The frames after the join have moved up to it; nothing is selected,
    // so a second erase takes nothing by mistake.
    EmptySelectionAt(join);
    host_.UpdateAllViews();
}

void CSondrelView::AfterStep()
{
    // The frames a step put back are selected; where it took frames out,
    // the cursor stands at the join.
    const CSondrelDoc::StepPlace place = doc_.LastStepPlace();
    // The place is taken over before the views update, so that OnUpdate clamps and shows the new
    // selection.
    if (place.selected) {
        m_nSelBegin = place.first;
        m_nSelEnd = place.last;
        m_nPlayPos = place.first;
        m_bSelectionEmpty = false;
    } else {
        EmptySelectionAt(place.first);
    }
    host_.UpdateAllViews();
}

// Stops what plays, settles the mode and its range, and starts the document. If that fails, state
// and cursor go back.
void CSondrelView::StartPlay(std::int32_t mode)
{
    if (m_nPlayState != kStopped)
        StopCommand();
    if (mode == kPlaySelected && !HasSelection())
        return;
    if (mode == kPlayUnselected && !HasSelection())
        mode = kPlayComplete;  // nothing selected: nothing to leave out
    // Remembered before the position may be reset to 0, both for a failed start and for
    // PlaybackEnded.
    const std::uint32_t cursor = m_nPlayPos;
    if (mode == kPlayFromPosition && m_nPlayPos >= CursorEnd())
        m_nPlayPos = 0;  // from after the end: again from the start, as players do
    EnterPlayMode(mode);
    PublishLoop();
    // Comes before the document starts, so that late posts of an earlier playback are dropped and
    // those of the new one count.
    host_.BeginPlayback();
    const bool started = mode == kPlayUnselected ? doc_.PlayUnselected(m_nSelBegin, m_nSelEnd)
                                                 : doc_.PlayRange(m_nPlayFrom, m_nPlayTo);
    if (!started) {
        // Nothing plays: the cursor stays where the user left it.
        m_nPlayState = kStopped;
        MovePlayCursor(cursor);
        emit commandStateChanged();
        return;
    }
    // Loops over a copy, so a change to the host's list meanwhile does not upset the iteration.
    for (CSondrelView* view : std::vector<CSondrelView*>(host_.views()))
        view->SetPlayCursor(m_nPlayFrom);  // the advances the playback posts go to every window
    cursor_before_play_ = cursor;
    emit commandStateChanged();
}

// The mode is passed by value, so it survives the StopCommand inside StartPlay, which resets
// m_nPlayMode.
void CSondrelView::RestartPlay()
{
    StartPlay(m_nPlayMode);
}

void CSondrelView::StopCommand()
{
    doc_.StopPlayback();
    m_nPlayState = m_nPlayMode = kStopped;
    host_.BeginPlayback();  // what the stopped playback still posted is dropped
    emit commandStateChanged();
}

// Toggles: a second call resumes. m_nPausedState keeps what was playing, so a paused kPlaySelected
// goes on as kPlaySelected.
void CSondrelView::PauseCommand()
{
    if (m_nPlayState == kStopped)
        return;
    if (m_nPlayState == kPaused) {
        doc_.ResumePlayback();
        m_nPlayState = m_nPlayMode = m_nPausedState;
    } else {
        doc_.PausePlayback();
        // Saved before m_nPlayState is overwritten; m_nPlayMode goes on naming the real mode
        // during the pause.
        m_nPausedState = m_nPlayMode = m_nPlayState;
        m_nPlayState = kPaused;
    }
    emit commandStateChanged();
}

// Allowed in any play state. The flag is toggled first, because PublishLoop passes on its present
// value.
void CSondrelView::LoopCommand()
{
    ToggleLoop();
    PublishLoop();
    emit commandStateChanged();
}

void CSondrelView::PublishLoop()
{
    // The first window's toggle is the document's loop mode.
    if (host_.FirstView() == this)
        doc_.SetLoop(m_bLoop);
}

}  // namespace sondrel
