/*
 * Does the arithmetic of the view without drawing: it maps frames to pixel columns and back, and
 * keeps the scroll position, zoom, selection, cursor and play range consistent. The zoom is the
 * number of columns per frame, and positions go through GlobalColumn() and its inverse
 * FirstFrameOfColumn(). The size and the frame count have to be taken before zooming or scrolling,
 * since the limits come from them. Changes of zoom end by setting the scroll bar's range, and
 * changes of the selection by working out the play range again.
 */
#include "ui/view_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace sondrel {

// The factor is 1/256, so 256 levels share the height and level 255 is at row 0. With a height of
// 128, level 127 is at row 64, and LevelForRow gives 127 back for that row.
int RowForLevel(int level, int height)
{
    const float k = static_cast<float>(height) * 0.00390625f;
    return height - static_cast<int>(static_cast<float>(level + 1) * k);
}

int LevelForRow(int row, int height)
{
    if (height <= 0)
        return 0;
    // Multiplying before dividing keeps the precision of the integer division.
    return 256 * (height - row) / height - 1;
}

// Sets only the sizes and the visible count; the first frame and the scroll bar stay until
// ApplyScrollRange runs.
void ViewState::SetClientSize(int w, int h)
{
    m_nWaveWidth = w - kLevelStripWidth;
    m_nWaveHeight = h - kScrollStripHeight;
    m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    m_rcWave = {kLevelStripWidth, 0, w, m_nWaveHeight};
}

std::uint32_t ViewState::VisibleFramesFor(double zoom) const
{
    // A window narrower than the level strip gives a width below zero, which must not be converted
    // to unsigned.
    if (m_nWaveWidth <= 0)
        return 0;
    return static_cast<std::uint32_t>(m_nWaveWidth / zoom);
}

// Columns count from frame 0 and not from the view's edge, so a frame's rounding stays the same
// while scrolling. At zoom 1.5, frames 0 to 3 start at columns 0, 1, 3 and 4.
std::int64_t ViewState::GlobalColumn(std::uint32_t frame) const
{
    return static_cast<std::int64_t>(std::floor(static_cast<double>(frame) * m_dZoom));
}

// The smallest frame whose column is c or later. At zoom 0.4, frames 0 to 2 share column 0, so
// column 1 gives frame 3.
std::uint32_t ViewState::FirstFrameOfColumn(std::int64_t c) const
{
    if (c <= 0)
        return 0;
    constexpr std::int64_t kNoFrame = std::numeric_limits<std::uint32_t>::max();
    auto column = [this](std::int64_t f) { return static_cast<std::int64_t>(std::floor(static_cast<double>(f) * m_dZoom)); };
    // The quotient is off by one at most; the columns settle it.
    std::int64_t f = std::min(static_cast<std::int64_t>(std::ceil(static_cast<double>(c) / m_dZoom)), kNoFrame);
    while (f > 0 && column(f - 1) >= c)
        --f;
    while (f < kNoFrame && column(f) < c)
        ++f;
    return static_cast<std::uint32_t>(f);
}

// A frame left of the view gives a column inside the level strip or below zero, so callers check
// or clamp.
int ViewState::ColumnOf(std::uint32_t frame) const
{
    return static_cast<int>(GlobalColumn(frame) - GlobalColumn(m_nFirstFrame)) + kLevelStripWidth;
}

std::uint32_t ViewState::FrameAt(int x) const
{
    const int offset = (x < kLevelStripWidth ? kLevelStripWidth : x) - kLevelStripWidth;
    const std::int64_t c = GlobalColumn(m_nFirstFrame) + offset;
    const std::uint32_t next = FirstFrameOfColumn(c + 1);
    // From zoom 1 up, a column may lie inside a frame that began earlier, so this takes the last
    // frame starting at or before it. At zoom 4, offset 6 from frame 0 gives frame 1, which covers
    // columns 4 to 7. Below zoom 1 it is the first of the frames sharing the column.
    const std::uint32_t frame = m_dZoom >= 1.0 ? (next > 0 ? next - 1 : 0) : FirstFrameOfColumn(c);
    return std::min(frame, m_nLastFrame);
}

bool ViewState::IsVisible(std::uint32_t frame) const
{
    return m_nFirstFrame <= frame && frame <= m_nFirstFrame + m_nVisibleFrames;
}

// Below zoom 1 several frames share a column, and the first stands for them: at zoom 0.4, frames 3
// and 4 both give 3.
std::uint32_t ViewState::DrawnFrameAtOrBelow(std::uint32_t frame) const
{
    if (m_dZoom >= 1.0)
        return frame;
    return FirstFrameOfColumn(GlobalColumn(frame));
}

int ViewState::ColumnWidthOf(std::uint32_t frame) const
{
    if (m_dZoom < 1.0)
        return 1;
    // Widths vary at fractional zooms so that no gaps appear: at 1.5 they run 1, 2, 1, 2.
    return std::max(1, static_cast<int>(GlobalColumn(frame + 1) - GlobalColumn(frame)));
}

// The last frame is 0 both for an empty document and for one of a single frame; only the frame
// count tells them apart.
void ViewState::TakeFrameCount(std::uint32_t count)
{
    m_nFrameCount = count;
    if (count == 0) {
        m_nLastFrame = 0;
        m_nFirstFrame = 0;
    } else {
        m_nLastFrame = count - 1;
    }
}

// Needs a last frame no smaller than the visible count, because the subtraction is unsigned. With
// last frame 999 and 100 visible, the range is 0 to 900.
void ViewState::ShowRange(LogicalScrollBar& bar)
{
    bar.SetRange(0, static_cast<std::int64_t>(m_nLastFrame - m_nVisibleFrames) + 1);
    bar.SetPos(m_nFirstFrame);
    bar.EnableArrows(kArrowsEnabled);
}

// Keeps the first frame if the view ends within the document, pulls it back if not, and turns
// scrolling off when all fits. With last frame 999 and 100 visible, a first frame of 950 becomes
// 899. The two flags set at the end are what the zoom methods check before they act.
void ViewState::ApplyScrollRange(LogicalScrollBar& bar)
{
    const std::uint32_t L = m_nLastFrame;
    const std::uint32_t V = m_nVisibleFrames;
    if (L >= m_nFirstFrame + V) {
        ShowRange(bar);
    } else if (L > V) {
        m_nFirstFrame = L - V;  // the last frame moves to the right edge
        ShowRange(bar);
    } else {
        m_nFirstFrame = 0;
        bar.SetRange(0, 0);
        bar.EnableArrows(kArrowsDisabled);
    }
    m_bZoomInOff = V < 20;
    m_bZoomOutOff = V >= L;
}

// Returns false when the code is unknown or the view already stands at that limit, leaving the
// view and bar as they were.
bool ViewState::HScroll(int code, int thumb_position, LogicalScrollBar& bar)
{
    const std::int64_t thumb = bar.ToLogical(thumb_position);
    const std::uint32_t L = m_nLastFrame;
    const std::uint32_t V = m_nVisibleFrames;
    const std::uint32_t F = m_nFirstFrame;
    const std::uint32_t M = L - V;
    std::uint32_t next = F;
    switch (code) {
    // A line is a column: one frame at zoom 1 and more, the frames of
    // one column below.
    case kLineLeft:
        if (F == 0)
            return false;
        // Stepping by single frames below zoom 1 could stay within the same column and move
        // nothing.
        next = m_dZoom >= 1.0 ? F - 1 : FirstFrameOfColumn(GlobalColumn(F) - 1);
        break;
    case kLineRight:
        if (F >= L - V + 1)
            return false;
        next = m_dZoom >= 1.0 ? F + 1 : FirstFrameOfColumn(GlobalColumn(F) + 1);
        break;
    case kPageLeft:
        if (F == 0)
            return false;
        next = F <= V ? 0 : F - V;
        break;
    case kPageRight:
        if (F == M)
            return false;
        // With last frame 999 and 100 visible, M is 899: a page from 850 stops there, and one from
        // 900 goes back to it.
        next = F > M ? M : (F + V < M ? F + V : M);
        break;
    case kThumbPosition:
    case kThumbTrack: {
        const std::int64_t limit = static_cast<std::int64_t>(L - V + 1);
        next = static_cast<std::uint32_t>(thumb < limit ? (thumb < 0 ? 0 : thumb) : limit);
        break;
    }
    case kLeftEnd:
        if (F == 0)
            return false;
        next = 0;
        break;
    case kRightEnd:
        if (F == M)
            return false;
        next = M;
        break;
    default:
        return false;
    }
    // The first column always shows a drawn frame.
    next = DrawnFrameAtOrBelow(next);
    bar.SetPos(next);
    m_nFirstFrame = next;
    return true;
}

void ViewState::ZoomIn(LogicalScrollBar& bar)
{
    ZoomAroundFocus(2.0, bar);
}

void ViewState::ZoomOut(LogicalScrollBar& bar)
{
    ZoomAroundFocus(0.5, bar);
}

void ViewState::ZoomAroundFocus(double factor, LogicalScrollBar& bar)
{
    if ((factor > 1.0 && m_bZoomInOff) || (factor < 1.0 && m_bZoomOutOff) || m_nWaveWidth <= 0)
        return;
    // The cursor is the focus while playing or paused, or with nothing selected; otherwise the
    // selection's start is. The cap is needed because the cursor may stand one place after the
    // last frame.
    const std::uint32_t focus = std::min(m_nPlayState != kStopped || !HasSelection() ? m_nPlayPos : m_nSelBegin, m_nLastFrame);
    if (!IsVisible(focus))
        m_nFirstFrame = DrawnFrameAtOrBelow(FirstFrameShowing(focus));
    // The focus's column has to be read before the zoom changes.
    const int x = std::clamp(ColumnOf(focus), kLevelStripWidth, kLevelStripWidth + m_nWaveWidth - 1);
    // Doubling in, halving out; the last step out is the zoom that fits.
    m_bFitted = false;
    m_dZoom = factor > 1.0 ? m_dZoom * factor : std::max(m_dZoom * factor, FitZoom());
    m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    // With first frame 100 and the focus at 300, going from zoom 1 to 2 gives column 600 - 200 =
    // 400. That is frame 200, and the focus stays 200 columns from the edge.
    const std::int64_t first_column = GlobalColumn(focus) - (x - kLevelStripWidth);
    PlaceFirstFrame(FirstFrameOfColumn(std::max<std::int64_t>(first_column, 0)), bar);
}

void ViewState::ZoomNormal(LogicalScrollBar& bar)
{
    m_bFitted = false;
    m_dZoom = 1.0;
    const std::uint32_t L = m_nLastFrame;
    const std::uint32_t V = m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    m_bZoomInOff = V < 20;
    m_bZoomOutOff = V >= L;
    if (V >= L) {
        bar.SetRange(0, 0);
        bar.EnableArrows(kArrowsDisabled);
        m_nFirstFrame = 0;
    } else {
        // As zoom out does: the last frame at the right edge at most, never
        // black columns after it.
        if (m_nFirstFrame + V > L)
            m_nFirstFrame = L - V;
        ShowRange(bar);
    }
}

// A width of 800 and 1600 frames give 0.5. No width, or a last frame of 0, gives 1.
double ViewState::FitZoom() const
{
    if (m_nWaveWidth <= 0 || m_nLastFrame == 0)
        return 1.0;
    return static_cast<double>(m_nWaveWidth) / (static_cast<double>(m_nLastFrame) + 1.0);
}

// The closest zoom: twenty frames fill the width, or the whole document
// when it is shorter.
namespace {
double ClosestZoom(int width, std::uint32_t last_frame)
{
    const double frames = std::min(20.0, static_cast<double>(last_frame) + 1.0);
    return std::max(1.0, static_cast<double>(width) / frames);
}
}  // namespace

void ViewState::TakeZoom(double zoom, LogicalScrollBar& bar)
{
    m_bFitted = false;
    // The upper bound is at least 1 and the lower at most 1, so they stay in the order std::clamp
    // requires.
    m_dZoom = std::clamp(zoom, std::min(FitZoom(), 1.0), std::max(ClosestZoom(m_nWaveWidth, m_nLastFrame), FitZoom()));
    m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    PlaceFirstFrame(m_nFirstFrame, bar);
}

// The first frame is rounded to its column's first frame twice, since ApplyScrollRange may move it
// to one in mid-column. The bar's position comes last, because ShowRange has set it from the
// unrounded frame.
void ViewState::PlaceFirstFrame(std::uint32_t first, LogicalScrollBar& bar)
{
    m_nFirstFrame = DrawnFrameAtOrBelow(first);
    ApplyScrollRange(bar);
    m_nFirstFrame = DrawnFrameAtOrBelow(m_nFirstFrame);
    bar.SetPos(m_nFirstFrame);
}

void ViewState::ZoomToFit(LogicalScrollBar& bar)
{
    m_nFirstFrame = 0;
    TakeZoom(FitZoom(), bar);
    // Set after TakeZoom, which clears it.
    m_bFitted = true;
}

void ViewState::ZoomToFrames(std::uint32_t begin, std::uint32_t end, LogicalScrollBar& bar)
{
    end = std::min(end, m_nLastFrame);
    begin = std::min(begin, end);
    const double frames = static_cast<double>(end - begin) + 1.0;
    const double width = static_cast<double>(m_nWaveWidth);
    // TakeZoom places the view from this field, so it has to be set first. Frames 100 to 199 in a
    // width of 800 give zoom 8.
    m_nFirstFrame = begin;
    // Below zoom 1 the view starts on its column's first frame, up to a
    // column before begin: one column is kept for it.
    TakeZoom(width >= frames ? width / frames : (width - 1.0) / frames, bar);
}

void ViewState::ZoomAround(int x, double factor, LogicalScrollBar& bar)
{
    if ((factor > 1.0 && m_bZoomInOff) || (factor < 1.0 && m_bZoomOutOff) || m_nWaveWidth <= 0)
        return;
    x = std::clamp(x, kLevelStripWidth, kLevelStripWidth + m_nWaveWidth - 1);
    // Read at the old zoom, before TakeZoom changes what lies under x.
    const std::uint32_t under = FrameAt(x);
    TakeZoom(factor < 1.0 ? std::max(m_dZoom * factor, FitZoom()) : m_dZoom * factor, bar);
    // The frame under the pointer keeps its column: the view's first column
    // lies as many columns before it as the pointer is from the left edge.
    const std::int64_t first_column = GlobalColumn(under) - (x - kLevelStripWidth);
    PlaceFirstFrame(FirstFrameOfColumn(std::max<std::int64_t>(first_column, 0)), bar);
}

// Has to run after each change of the play state or the selection. The selection's begin and end
// are used even when it is marked empty, so they need to hold sensible frames then too.
void ViewState::UpdatePlayRange()
{
    switch (m_nPlayState) {
    case kPlayFromBeginning:
    case kPlayUnselected:
        m_nPlayFrom = 0;
        m_nPlayTo = m_nSelBegin;
        break;
    case kPlayBehindSelection:
        m_nPlayFrom = m_nSelEnd;
        m_nPlayTo = m_nLastFrame;
        break;
    case kPlaySelected:
        m_nPlayFrom = m_nSelBegin;
        m_nPlayTo = m_nSelEnd;
        break;
    case kPlayFromPosition:
        m_nPlayFrom = m_nPlayPos;
        m_nPlayTo = m_nLastFrame;
        break;
    case kPlayComplete:
        m_nPlayFrom = 0;
        m_nPlayTo = m_nLastFrame;
        break;
    default:
        break;  // stopped or paused: the range stays
    }
}

// Gives -1 for the start, 1 for the end and 0 for neither. The end's edge is the right side of its
// last frame, an end out of view counts as too far, and on a tie the start wins.
int ViewState::SelectionEndAt(int x) const
{
    if (!HasSelection() || m_nSelBegin == m_nSelEnd)
        return 0;  // one frame: a press selects anew
    auto distance_to = [this, x](std::uint32_t frame, bool right_edge) {
        if (!IsVisible(frame))
            return kGrabPixels + 1;
        const int edge = ColumnOf(frame) + (right_edge ? ColumnWidthOf(frame) - 1 : 0);
        return std::abs(x - edge);
    };
    const int to_start = distance_to(m_nSelBegin, false);
    const int to_end = distance_to(m_nSelEnd, true);
    if (std::min(to_start, to_end) > kGrabPixels)
        return 0;
    return to_end < to_start ? 1 : -1;
}

// A press on an end is ready to drag at once. Elsewhere it waits, and DragTo or TakeClick later
// decides whether it was a drag or a click.
void ViewState::PressSelectionAt(int x)
{
    m_bPressWaiting = false;
    if (const int end = SelectionEndAt(x); end != 0) {
        // The other end stays where it is; the drag moves this one.
        m_nAnchor = end < 0 ? m_nSelEnd : m_nSelBegin;
        return;
    }
    m_nAnchor = FrameAt(x);
    m_bPressWaiting = true;
    m_nPressX = x;
}

bool ViewState::DragTo(int x, std::optional<std::uint32_t> frame)
{
    if (m_bPressWaiting) {
        // Small movements still count as a click. Once the limit is passed the flag is cleared, so
        // coming back near the press goes on selecting.
        if (std::abs(x - m_nPressX) < kClickPixels)
            return false;
        m_bPressWaiting = false;
    }
    // A frame given by the caller takes the place of the one under the pointer.
    return DragSelection(frame.value_or(FrameAt(x)));
}

// Both ends are included, so dragging onto the anchor selects one frame.
bool ViewState::DragSelection(std::uint32_t frame)
{
    m_bSelectionEmpty = false;
    if (m_nAnchor < frame) {
        m_nSelBegin = m_nAnchor;
        m_nSelEnd = frame;
    } else {
        m_nSelBegin = frame;
        m_nSelEnd = m_nAnchor;
    }
    UpdatePlayRange();
    return true;
}

// Reading clears the flag, so one press gives at most one click.
bool ViewState::TakeClick()
{
    const bool click = m_bPressWaiting;
    m_bPressWaiting = false;
    return click;
}

// Gives a place between frames, not a frame: right of the last bar it is the frame count, which
// FrameAt would never return.
std::uint32_t ViewState::CursorPlaceAt(int x) const
{
    if (m_nFrameCount == 0)
        return 0;
    const bool past_last = IsVisible(m_nLastFrame) && x >= ColumnOf(m_nLastFrame) + ColumnWidthOf(m_nLastFrame);
    return past_last ? m_nFrameCount : FrameAt(x);
}

bool ViewState::ShouldPageAfterAdvance() const
{
    // Tests only every fifth frame: with first frame 0 and 100 visible, the first page comes at
    // 105.
    return m_nPlayPos % 5 == 0 && m_nPlayPos > m_nFirstFrame + m_nVisibleFrames;
}

bool ViewState::LoopFollowsSelection() const
{
    // This relies on the numeric order of the play states, so renumbering them would change which
    // ones count.
    return m_bLoop && m_nPlayState >= kPlayFromBeginning && m_nPlayState <= kPlaySelected;
}

bool ViewState::AcceptLevelHigh(int level)
{
    // The handles stay at least three levels apart: with the low one at 100, 102 is refused and
    // 103 taken. AcceptLevelLow keeps the same distance.
    if (level <= m_nLevelLow + 2)
        return false;
    m_nLevelHigh = level;
    return true;
}

bool ViewState::AcceptLevelLow(int level)
{
    if (level >= m_nLevelHigh - 2)
        return false;
    m_nLevelLow = level;
    return true;
}

void ViewState::EnterPlayMode(std::int32_t mode)
{
    // The state has to be set before UpdatePlayRange, which chooses the range by it.
    m_nPlayState = m_nPlayMode = mode;
    UpdatePlayRange();
    if (mode != kPlayComplete && m_nPlayTo - m_nPlayFrom < 5u)
        m_bLoop = false;
}

void ViewState::ToggleLoop()
{
    // A range whose ends differ by less than five cannot be looped, so the loop then goes off
    // whatever it was.
    m_bLoop = m_nPlayTo - m_nPlayFrom < 5u ? false : !m_bLoop;
}

void ViewState::EmptySelectionAt(std::uint32_t f)
{
    // In a document of 100 frames, f = 100 puts the selection and anchor at 99 but the cursor at
    // 100, after the last frame.
    m_nSelBegin = m_nSelEnd = m_nAnchor = std::min(f, m_nLastFrame);
    m_nPlayPos = std::min(f, m_nFrameCount);
    m_bSelectionEmpty = true;
    UpdatePlayRange();
}

// The cursor marks the moving end, so the opposite end is the fixed one. A cursor at neither end
// starts a new selection from where it stands.
std::uint32_t ViewState::FixedEnd() const
{
    // Places, not frames: the selection runs from its begin to after its end.
    const std::uint32_t after = m_nSelEnd + 1;
    if (!HasSelection())
        return m_nPlayPos;
    if (m_nPlayPos == m_nSelBegin)
        return after;
    if (m_nPlayPos == after)
        return m_nSelBegin;
    return m_nPlayPos;
}

void ViewState::KeyMoveCursor(std::uint32_t to, bool extend)
{
    to = std::min(to, m_nFrameCount);
    if (extend) {
        // Taken before the cursor moves, since FixedEnd compares it with the old selection.
        const std::uint32_t fixed = FixedEnd();
        if (to == fixed) {
            m_bSelectionEmpty = true;
            m_nSelBegin = m_nSelEnd = std::min(to, m_nLastFrame);
        } else {
            m_bSelectionEmpty = false;
            m_nSelBegin = std::min(fixed, to);
            // Places become frames by taking one off the end: from place 10 to 13 selects frames
            // 10 to 12. Moving on to 9 selects only frame 9.
            m_nSelEnd = std::max(fixed, to) - 1;
        }
        // A drag that follows goes on from the fixed end's frame.
        m_nAnchor = fixed <= to ? std::min(fixed, m_nLastFrame) : fixed - 1;
    }
    m_nPlayPos = to;
    UpdatePlayRange();
}

void ViewState::ExtendSelectionTo(std::uint32_t f)
{
    // The end nearer the click moves; with nothing selected, from the cursor.
    f = std::min(f, m_nLastFrame);
    m_bPressWaiting = false;
    std::uint32_t fixed = m_nPlayPos;
    if (HasSelection())
        fixed = f > m_nSelBegin + (m_nSelEnd - m_nSelBegin) / 2 ? m_nSelBegin : m_nSelEnd + 1;
    // The clicked frame is included on either side. With 100 to 200 selected, a click on 160
    // leaves 100 to 160, and one on 140 leaves 140 to 200.
    const std::uint32_t to = f >= fixed ? f + 1 : f;
    m_nSelBegin = std::min(fixed, to);
    m_nSelEnd = std::max(fixed, to) - 1;
    m_bSelectionEmpty = false;
    m_nAnchor = fixed <= to ? fixed : fixed - 1;
    m_nPlayPos = m_nSelBegin;  // as after a drag
    UpdatePlayRange();
}

void ViewState::SelectAll()
{
    Select(0, m_nLastFrame);
}

void ViewState::SelectNone()
{
    // Only the flag changes; the old begin and end stay, and the play range still comes from them.
    m_bSelectionEmpty = true;
    m_bPressWaiting = false;
    UpdatePlayRange();
}

void ViewState::Select(std::uint32_t begin, std::uint32_t end)
{
    m_nSelBegin = std::min(begin, m_nLastFrame);
    // The end is held at or after the begin, so Select(5, 3) selects frame 5 alone.
    m_nSelEnd = std::clamp(end, m_nSelBegin, m_nLastFrame);
    m_bSelectionEmpty = false;
    UpdatePlayRange();
}

std::uint32_t ViewState::FirstFrameShowing(std::uint32_t f) const
{
    return IsVisible(f) ? m_nFirstFrame : FirstFrameToShow(f);
}

// Leaves a tenth of the view before f, but does not scroll past the document's end. With last
// frame 999 and 100 visible, frame 500 gives 490 and frame 980 gives 900. The comparisons keep the
// unsigned subtractions from wrapping.
std::uint32_t ViewState::FirstFrameToShow(std::uint32_t f) const
{
    const std::uint32_t margin = m_nVisibleFrames / 10;
    const std::uint32_t last_first = m_nLastFrame + 1 > m_nVisibleFrames ? m_nLastFrame + 1 - m_nVisibleFrames : 0;
    return std::min(f > margin ? f - margin : 0, last_first);
}

}  // namespace sondrel
