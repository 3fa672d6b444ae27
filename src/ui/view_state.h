#pragma once

#include <cstdint>
#include <optional>

#include "ui/scaled_range.h"

namespace sondrel {

// Play states of a view: the play modes (2 is set by no command), then
// stopped and paused.
enum PlayState : std::int32_t {
    kPlayFromBeginning = 0,
    kPlayUnselected = 1,
    kPlayBehindSelection = 3,
    kPlaySelected = 4,
    kPlayFromPosition = 5,
    kPlayComplete = 6,
    kStopped = 7,
    kPaused = 8,
};

// Horizontal scroll codes, as the scroll bar reports them.
enum ScrollCode : int {
    kLineLeft = 0,
    kLineRight = 1,
    kPageLeft = 2,
    kPageRight = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kLeftEnd = 6,
    kRightEnd = 7,
    kEndScroll = 8,
};

struct WaveRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Width of the level strip left of the waveform, height of the scroll strip
// below it.
constexpr int kLevelStripWidth = 50;
constexpr int kScrollStripHeight = 15;

// Levels and rows of a strip of height h: levels -1..255 span it in 256 steps.
int RowForLevel(int level, int height);
int LevelForRow(int row, int height);

// Everything the waveform view knows besides its widgets: mapping, scroll and
// zoom, selection, play range and level window. No window system needed, so
// the rules are tested on their own. All frame arithmetic is unsigned 32-bit.
class ViewState {
public:
    // Geometry from a client rectangle of w x h pixels.
    void SetClientSize(int w, int h);
    std::uint32_t VisibleFramesFor(double zoom) const;

    // Columns are counted from frame 0 (frame f's is f x zoom, rounded
    // down), so a column covers the same frames wherever the view stands.
    std::int64_t GlobalColumn(std::uint32_t frame) const;
    // The first frame whose column is c or later.
    std::uint32_t FirstFrameOfColumn(std::int64_t c) const;
    int ColumnOf(std::uint32_t frame) const;
    // The frame drawn at pixel x: the one under it at zoom 1 and more, the
    // first of its column below.
    std::uint32_t FrameAt(int x) const;
    bool IsVisible(std::uint32_t frame) const;
    // Below zoom 1 a column stands for several frames: f lowered to the
    // first of its column.
    std::uint32_t DrawnFrameAtOrBelow(std::uint32_t frame) const;
    // Pixels of frame f's bar (at least one).
    int ColumnWidthOf(std::uint32_t frame) const;

    // The document now has count frames.
    void TakeFrameCount(std::uint32_t count);
    // Scroll range and zoom availability after a resize or a document change.
    void ApplyScrollRange(LogicalScrollBar& bar);
    // False when the code leaves the first frame as it is (nothing to redraw).
    bool HScroll(int code, int thumb_position, LogicalScrollBar& bar);
    void ZoomIn(LogicalScrollBar& bar);
    // Halves the zoom; the last step out is the zoom that fits.
    void ZoomOut(LogicalScrollBar& bar);
    void ZoomNormal(LogicalScrollBar& bar);
    // The zoom at which the whole document fills the width.
    double FitZoom() const;
    void ZoomToFit(LogicalScrollBar& bar);
    // Frames begin..end fill the width (within the zoom's limits).
    void ZoomToFrames(std::uint32_t begin, std::uint32_t end, LogicalScrollBar& bar);
    // Zooms by factor, keeping the frame under pixel x under it.
    void ZoomAround(int x, double factor, LogicalScrollBar& bar);

    void UpdatePlayRange();
    // Within this many pixels of an end of the selection a press grabs it.
    static constexpr int kGrabPixels = 4;
    // A press that moves less than this before its release is a click.
    static constexpr int kClickPixels = 3;
    // How near a dragged selection end comes to a marker or pause edge to snap to it.
    static constexpr int kSnapPixels = 6;
    // The end of the selection a press at pixel x would grab: -1 its
    // start, +1 its end, 0 neither (nor for a selection of one frame).
    int SelectionEndAt(int x) const;
    // A left press at pixel x: near an end it grabs that end (the other
    // stays); anywhere else it waits: a drag from there selects anew
    // (inside the selection too), a click places the cursor.
    void PressSelectionAt(int x);
    // The pointer at pixel x with the button held: true when the selection
    // changed (a waiting press turns into a drag once it moved kClickPixels).
    // The moving end goes to frame when given (an edge it snapped to),
    // else to the frame at x.
    bool DragTo(int x, std::optional<std::uint32_t> frame = std::nullopt);
    // The pointer over frame f during a drag: the selection runs from the
    // anchor to it. True: the selection is to be redrawn.
    bool DragSelection(std::uint32_t frame);
    // At the release: true when the press never became a drag (a click).
    bool TakeClick();
    // Where a click at pixel x puts the cursor: before the frame under it,
    // or after the last frame when right of its bar.
    std::uint32_t CursorPlaceAt(int x) const;
    // Playback has stepped the cursor: whether the view should page right.
    bool ShouldPageAfterAdvance() const;
    bool LoopFollowsSelection() const;

    // False when the move is refused (the levels stay 3 apart).
    bool AcceptLevelHigh(int level);
    bool AcceptLevelLow(int level);

    // Start of a play mode: state, mode, range and the loop rule.
    void EnterPlayMode(std::int32_t mode);
    void ToggleLoop();
    // No frame selected: the cursor and the (empty) selection stand at
    // frame f, as after an erase at its join.
    void EmptySelectionAt(std::uint32_t f);
    bool HasSelection() const { return !m_bSelectionEmpty; }
    bool IsSelected(std::uint32_t f) const { return HasSelection() && m_nSelBegin <= f && f <= m_nSelEnd; }

    // The cursor stands before a frame, or after the last one (at the frame
    // count): the place a paste inserts at.
    std::uint32_t CursorEnd() const { return m_nFrameCount; }
    // The keyboard's cursor: to place to (kept within the document). With
    // extend, the selection runs between the new place and its end away
    // from the cursor (or the cursor, when it stands on neither end): one
    // frame more for each step.
    void KeyMoveCursor(std::uint32_t to, bool extend);
    // Shift and a click on frame f: the selection's nearer end moves to
    // take f in (from the cursor, with nothing selected).
    void ExtendSelectionTo(std::uint32_t f);
    void SelectAll();
    // Nothing selected; the cursor stays.
    void SelectNone();
    // Frames begin..end selected (kept within the document).
    void Select(std::uint32_t begin, std::uint32_t end);
    // The first frame that brings frame f into the view: the view as it is
    // when f shows already, else f a tenth of the width from the left edge.
    std::uint32_t FirstFrameShowing(std::uint32_t f) const;
    // The first frame that puts f a tenth of the width from the left edge
    // (as far as the document reaches).
    std::uint32_t FirstFrameToShow(std::uint32_t f) const;

    // What the view shows now, for its widgets, its painter and the tests.
    std::int32_t WaveWidth() const { return m_nWaveWidth; }
    std::int32_t WaveHeight() const { return m_nWaveHeight; }
    std::uint32_t FirstFrame() const { return m_nFirstFrame; }
    double Zoom() const { return m_dZoom; }
    bool Fitted() const { return m_bFitted; }
    std::uint32_t LastFrame() const { return m_nLastFrame; }
    std::uint32_t FrameCount() const { return m_nFrameCount; }
    std::uint32_t VisibleFrames() const { return m_nVisibleFrames; }
    std::uint32_t SelBegin() const { return m_nSelBegin; }
    std::uint32_t SelEnd() const { return m_nSelEnd; }
    bool SelectionEmpty() const { return m_bSelectionEmpty; }
    std::uint32_t Anchor() const { return m_nAnchor; }
    std::uint32_t PlayPos() const { return m_nPlayPos; }
    std::uint32_t PlayFrom() const { return m_nPlayFrom; }
    std::uint32_t PlayTo() const { return m_nPlayTo; }
    bool ZoomOutOff() const { return m_bZoomOutOff; }
    bool ZoomInOff() const { return m_bZoomInOff; }
    std::int32_t GetPlayState() const { return m_nPlayState; }
    std::int32_t PausedState() const { return m_nPausedState; }
    std::int32_t PlayMode() const { return m_nPlayMode; }
    std::int32_t LevelLow() const { return m_nLevelLow; }
    std::int32_t LevelHigh() const { return m_nLevelHigh; }
    const WaveRect& WaveArea() const { return m_rcWave; }
    bool Loop() const { return m_bLoop; }
    bool Ready() const { return m_bReady; }

protected:
    std::int32_t m_nWaveWidth = 0;
    std::int32_t m_nWaveHeight = 0;
    std::uint32_t m_nFirstFrame = 0;
    double m_dZoom = 1.0;
    // Zoomed to fit, and not zoomed since: a resize fits again.
    bool m_bFitted = false;
    std::uint32_t m_nLastFrame = 0;
    std::uint32_t m_nFrameCount = 0;
    std::uint32_t m_nVisibleFrames = 0;
    std::uint32_t m_nSelBegin = 0;
    std::uint32_t m_nSelEnd = 0;
    // Begin and end then name the place of the empty selection only.
    bool m_bSelectionEmpty = false;
    std::uint32_t m_nAnchor = 0;
    // A left press that has not moved far enough to be a drag, and where.
    bool m_bPressWaiting = false;
    int m_nPressX = 0;
    std::uint32_t m_nPlayPos = 0;
    std::uint32_t m_nPlayFrom = 0;
    std::uint32_t m_nPlayTo = 0;
    bool m_bReady = false;
    bool m_bZoomOutOff = false;
    bool m_bZoomInOff = false;
    std::int32_t m_nPlayState = kStopped;
    std::int32_t m_nPausedState = kStopped;
    std::int32_t m_nPlayMode = kStopped;
    std::int32_t m_nLevelLow = 130;
    std::int32_t m_nLevelHigh = 220;
    WaveRect m_rcWave;
    bool m_bLoop = false;

private:
    // The selection's end that extending keeps: the one away from the cursor.
    std::uint32_t FixedEnd() const;
    // Zooms by factor around the cursor (or the selection's start, or the
    // play position while playing): where it shows it keeps its column,
    // else the view comes to it.
    void ZoomAroundFocus(double factor, LogicalScrollBar& bar);
    void ShowRange(LogicalScrollBar& bar);
    // A new zoom: the visible count and the zoom buttons' states; the first
    // frame kept within the document.
    void TakeZoom(double zoom, LogicalScrollBar& bar);
    // The view's first frame at first, or as near as the document's end
    // allows, on the first frame of a column.
    void PlaceFirstFrame(std::uint32_t first, LogicalScrollBar& bar);
};

}  // namespace sondrel
