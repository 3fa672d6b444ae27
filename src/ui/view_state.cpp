#include "ui/view_state.h"

#include <algorithm>
#include <cstdlib>

namespace sondrel {

int RowForLevel(int level, int height)
{
    const float k = static_cast<float>(height) * 0.00390625f;
    return height - static_cast<int>(static_cast<float>(level + 1) * k);
}

int LevelForRow(int row, int height)
{
    if (height <= 0)
        return 0;
    return 256 * (height - row) / height - 1;
}

void ViewState::SetClientSize(int w, int h)
{
    m_nWaveWidth = w - kLevelStripWidth;
    m_nWaveHeight = h - kScrollStripHeight;
    m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    m_rcWave = {kLevelStripWidth, 0, w, m_nWaveHeight};
}

std::uint32_t ViewState::VisibleFramesFor(double zoom) const
{
    if (m_nWaveWidth <= 0)
        return 0;
    return static_cast<std::uint32_t>(m_nWaveWidth / zoom);
}

int ViewState::ColumnOf(std::uint32_t frame) const
{
    return static_cast<int>(static_cast<double>(frame - m_nFirstFrame) * m_dZoom) + kLevelStripWidth;
}

std::uint32_t ViewState::FrameAt(int x) const
{
    const int offset = (x < kLevelStripWidth ? kLevelStripWidth : x) - kLevelStripWidth;
    const std::uint32_t frame = static_cast<std::uint32_t>(offset / m_dZoom) + m_nFirstFrame;
    return frame < m_nLastFrame ? frame : m_nLastFrame;
}

bool ViewState::IsVisible(std::uint32_t frame) const
{
    return m_nFirstFrame <= frame && frame <= m_nFirstFrame + m_nVisibleFrames;
}

std::uint32_t ViewState::DrawnFrameAtOrBelow(std::uint32_t frame) const
{
    if (m_dZoom >= 1.0)
        return frame;
    return static_cast<std::uint32_t>(static_cast<double>(static_cast<std::uint32_t>(frame * m_dZoom)) / m_dZoom);
}

std::uint32_t ViewState::Step() const
{
    return m_dZoom >= 1.0 ? 1u : static_cast<std::uint32_t>(1.0 / m_dZoom);
}

int ViewState::ColumnWidth() const
{
    return m_dZoom >= 1.0 ? static_cast<int>(m_dZoom) : 1;
}

void ViewState::TakeFrameCount(std::uint32_t count)
{
    if (count == 0) {
        m_nLastFrame = 0;
        m_nFirstFrame = 0;
    } else {
        m_nLastFrame = count - 1;
    }
}

void ViewState::ShowRange(LogicalScrollBar& bar)
{
    bar.SetRange(0, static_cast<std::int64_t>(m_nLastFrame - m_nVisibleFrames) + 1);
    bar.SetPos(m_nFirstFrame);
    bar.EnableArrows(kArrowsEnabled);
}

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

bool ViewState::HScroll(int code, int thumb_position, LogicalScrollBar& bar)
{
    const std::int64_t thumb = bar.ToLogical(thumb_position);
    const std::uint32_t L = m_nLastFrame;
    const std::uint32_t V = m_nVisibleFrames;
    const std::uint32_t F = m_nFirstFrame;
    const std::uint32_t s = Step();
    const std::uint32_t M = L - V;
    std::uint32_t next = F;
    switch (code) {
    case kLineLeft:
        if (F == 0)
            return false;
        next = m_dZoom >= 1.0 ? F - 1 : (F >= s ? F - s : 0);
        break;
    case kLineRight:
        if (F >= L - V + 1)
            return false;
        next = F + s;
        break;
    case kPageLeft:
        if (F == 0)
            return false;
        next = F <= V ? 0 : F - V;
        break;
    case kPageRight:
        if (F == M)
            return false;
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
    if (m_bZoomInOff)
        return;
    m_dZoom *= 2.0;
    const std::uint32_t L = m_nLastFrame;
    const std::uint32_t V = m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    m_bZoomInOff = V < 20;
    m_bZoomOutOff = V >= L;
    if (V >= L) {
        bar.EnableArrows(kArrowsDisabled);
        return;
    }
    if (m_nPlayState == kStopped) {
        if (m_nSelBegin <= 10)
            m_nFirstFrame = m_nSelBegin;
        else if (V + m_nSelBegin - 10 < L)
            m_nFirstFrame = m_nSelBegin - 10;
    } else if (V + m_nPlayPos < L) {
        m_nFirstFrame = m_nPlayPos;
    }
    ShowRange(bar);
}

void ViewState::ZoomOut(LogicalScrollBar& bar)
{
    if (m_bZoomOutOff)
        return;
    m_dZoom /= 2.0;
    const std::uint32_t L = m_nLastFrame;
    const std::uint32_t V = m_nVisibleFrames = VisibleFramesFor(m_dZoom);
    m_bZoomInOff = false;
    if (m_nFirstFrame + V < L) {
        ShowRange(bar);
        return;
    }
    m_nFirstFrame = m_nFirstFrame > V ? L - V : 0;
    if (V + m_nFirstFrame > L) {
        m_bZoomOutOff = true;
        bar.SetRange(0, 0);
        bar.EnableArrows(kArrowsDisabled);
    } else {
        ShowRange(bar);
    }
}

void ViewState::ZoomNormal(LogicalScrollBar& bar)
{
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

void ViewState::UpdatePlayRange()
{
    switch (m_nPlayState) {
    case kPlayFromBeginning:
    case kPlayUnselected:
        m_nPlayFrom = 0;
        m_nPlayTo = m_nSelBegin;
        break;
    case kPlayBehindSelectionUnset:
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

int ViewState::SelectionEndAt(int x) const
{
    if (!HasSelection() || m_nSelBegin == m_nSelEnd)
        return 0;  // one frame: a press selects anew
    auto distance_to = [this, x](std::uint32_t frame, bool right_edge) {
        if (!IsVisible(frame))
            return kGrabPixels + 1;
        const int edge = ColumnOf(frame) + (right_edge ? std::max(ColumnWidth(), 1) - 1 : 0);
        return std::abs(x - edge);
    };
    const int to_start = distance_to(m_nSelBegin, false);
    const int to_end = distance_to(m_nSelEnd, true);
    if (std::min(to_start, to_end) > kGrabPixels)
        return 0;
    return to_end < to_start ? 1 : -1;
}

bool ViewState::PressSelectionAt(int x)
{
    m_nDragMode = 1;
    if (const int end = SelectionEndAt(x); end != 0) {
        // The other end stays where it is; the drag moves this one.
        m_nAnchor = end < 0 ? m_nSelEnd : m_nSelBegin;
        return false;
    }
    const std::uint32_t frame = FrameAt(x);
    m_nSelBegin = m_nSelEnd = frame;
    m_bSelectionEmpty = false;
    UpdatePlayRange();
    m_nAnchor = frame;
    return true;
}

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

bool ViewState::ShouldPageAfterAdvance() const
{
    return m_nPlayPos % 5 == 0 && m_nPlayPos > m_nFirstFrame + m_nVisibleFrames;
}

bool ViewState::LoopFollowsSelection() const
{
    return m_bLoop && m_nPlayState >= kPlayFromBeginning && m_nPlayState <= kPlaySelected;
}

bool ViewState::AcceptLevelHigh(int level)
{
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
    m_nPlayState = m_nPlayMode = mode;
    UpdatePlayRange();
    if (mode != kPlayComplete && m_nPlayTo - m_nPlayFrom < 5u)
        m_bLoop = false;
}

void ViewState::ToggleLoop()
{
    m_bLoop = m_nPlayTo - m_nPlayFrom < 5u ? false : !m_bLoop;
}

void ViewState::EmptySelectionAt(std::uint32_t f)
{
    m_nSelBegin = m_nSelEnd = m_nPlayPos = m_nAnchor = std::min(f, m_nLastFrame);
    m_bSelectionEmpty = true;
    UpdatePlayRange();
}

void ViewState::KeyMoveCursor(std::uint32_t to, bool extend)
{
    to = std::min(to, m_nLastFrame);
    if (extend) {
        const std::uint32_t fixed = !HasSelection()          ? m_nPlayPos
                                    : m_nPlayPos == m_nSelBegin ? m_nSelEnd
                                    : m_nPlayPos == m_nSelEnd   ? m_nSelBegin
                                                                : m_nPlayPos;
        m_bSelectionEmpty = false;
        m_nSelBegin = std::min(fixed, to);
        m_nSelEnd = std::max(fixed, to);
        m_nAnchor = fixed;
    }
    m_nPlayPos = to;
    UpdatePlayRange();
}

void ViewState::SelectAll()
{
    Select(0, m_nLastFrame);
}

void ViewState::Select(std::uint32_t begin, std::uint32_t end)
{
    m_nSelBegin = std::min(begin, m_nLastFrame);
    m_nSelEnd = std::clamp(end, m_nSelBegin, m_nLastFrame);
    m_bSelectionEmpty = false;
    UpdatePlayRange();
}

std::uint32_t ViewState::FirstFrameShowing(std::uint32_t f) const
{
    if (IsVisible(f))
        return m_nFirstFrame;
    const std::uint32_t margin = m_nVisibleFrames / 10;
    const std::uint32_t last_first = m_nLastFrame + 1 > m_nVisibleFrames ? m_nLastFrame + 1 - m_nVisibleFrames : 0;
    return std::min(f > margin ? f - margin : 0, last_first);
}

}  // namespace sondrel
