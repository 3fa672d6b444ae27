#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "ui/command_ids.h"
#include "ui/command_target.h"
#include "ui/level_overview.h"
#include "ui/level_scale.h"
#include "ui/scaled_scroll_bar.h"
#include "ui/time_dialogs.h"
#include "ui/view_colours.h"
#include "ui/view_focus.h"
#include "ui/view_state.h"

namespace sondrel {

class CSondrelDoc;
class InfoBars;
class QtDocumentHost;

// The document window's view: the whole document as a level curve, one bar
// per frame, with the selection shaded, edit points white and the play
// cursor red; the level strip on its left and the scroll bar below. It
// holds the selection, zoom, play state and level window (ViewState) and
// handles the zoom, play and edit commands.
class CSondrelView : public QWidget, public ViewState, public CommandTarget, public LevelTarget {
    Q_OBJECT
public:
    CSondrelView(CSondrelDoc& doc, QtDocumentHost& host, ViewFocus& focus, QWidget* parent = nullptr);
    ~CSondrelView() override;

    CSondrelDoc& GetDocument() const { return doc_; }

    // Once, when the window has its size: builds the controls and runs the
    // document's frame scan under the wait cursor.
    void OnInitialUpdate();
    // The document changed.
    void OnUpdate();
    void OnActivateView(bool activate, CSondrelView* activated, CSondrelView* deactivated);

    // The play cursor, on the user-interface thread (the host posts them).
    void SetPlayCursor(std::uint32_t frame);
    void AdvancePlayCursor();
    void PlaybackEnded();
    // The document's waveform took a decode: drawn anew.
    void WaveformChanged();
    // Whether the view draws the waveform now (it is chosen and decoded).
    bool DrawsWaveform() const;
    // The level scale shows beside the level curve only.
    void ShowLevelScaleOrNot();

    // Selects frames begin..end, shows it and brings the commands up to date.
    void SelectFrames(std::uint32_t begin, std::uint32_t end);
    // So, and puts the cursor at the selection's start (Select All, Select
    // Range), as a drag does.
    void SelectFramesFromTheCursor(std::uint32_t begin, std::uint32_t end);
    // Typed times: the frames that start in [start, end), as the command
    // line's cut keeps them, with the times they start and end at; or why
    // there are none. first and last may be null.
    Landing RangeLandingFor(const TypedRange& typed, std::uint32_t* first, std::uint32_t* last) const;
    // A typed time: the first frame that starts at it or later.
    Landing TimeLandingFor(const QString& typed, std::uint32_t* frame) const;
    // The typed-time dialogs' first texts: the selection's, the cursor's.
    TypedRange SelectionAsTyped() const;
    QString CursorAsTyped() const;
    // The cursor to frame f, the view following it.
    void GoToFrame(std::uint32_t f) { KeyMove(f, false); }
    // The colours it and its level scale draw in (the screen's, or paper's
    // while printing).
    const ViewColours& colours() const { return *colours_; }
    void SetColours(const ViewColours& colours);
    void UpdateSelectionInfo();
    void UpdateAllInfo();
    void SetLevelHighFromY(int y) override;
    void SetLevelLowFromY(int y) override;
    void OnHScroll(int code, int thumb_position);
    // Starts the play mode last started again, over the current range.
    void RestartPlay();

    bool OnCommand(int id) override;
    CommandState QueryCommand(int id) const override;
    // The rule of a command of the view: enabled and checked now; none for
    // a command that is not the view's.
    std::optional<CommandState> CommandRule(int id) const;

    // Draws what lies in clip: the widget's paint, also a printed page.
    void OnDraw(QPainter& painter, const QRect& clip);
    // A press on the time ruler at x (the view's own pixels): the play
    // cursor goes there, and a playback goes on from there to the end.
    void RulerPressedAt(int x);

    CScaledScrollBar m_wndScrollBar;
    std::unique_ptr<CLevelScale> m_pLevelScale;

signals:
    // Something the commands' enabled or checked state depends on changed.
    void commandStateChanged();
    // The view scrolled, zoomed, resized or its document changed: what it
    // shows of the document's time is new.
    void viewMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Scrolls so that frame first stands at the left edge (and repaints).
    void ScrollToFirst(std::uint32_t first);
    // Draws the bars of columns left..right; returns the column after the
    // last bar (the rest is background).
    // Moves the cursor: old and new columns repainted, bars written.
    void MovePlayCursor(std::uint32_t frame);
    void WriteAudioInfo();
    void InvalidateWave();
    void PlaceLevelHandles();
    void AfterScrollChange();
    void MouseMoveSteps(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x);
    void RightButtonAt(int x);

    void StartPlay(std::int32_t mode);
    void StopCommand();
    void PauseCommand();
    void LoopCommand();
    void PublishLoop();
    // After an erase: the cursor and an empty selection at the join.
    void AfterErase(std::uint32_t join);
    // After Undo or Redo: the selection and cursor where the step acted.
    void AfterStep();
    // The keyboard's cursor moves (and the view follows it).
    void KeyMove(std::uint32_t to, bool extend);
    // The frame one second of playing time after (or before) frame f.
    std::uint32_t SecondAway(std::uint32_t f, bool forward) const;

    // The edge (the frame after it) a selection end being dragged to x
    // snaps to: a marker or a pause's start or end within kSnapPixels.
    std::optional<std::uint32_t> SnapEdge(int x);
    // The marker whose label (or grab strip at the top) is at a point.
    std::optional<std::uint32_t> MarkerLabelAt(QPoint at) const;

    CSondrelDoc& doc_;
    QtDocumentHost& host_;
    ViewFocus& focus_;
    bool captured_ = false;
    // Where the last drawing put each marker's label, by marker index.
    std::vector<std::pair<QRect, std::uint32_t>> marker_labels_;
    // A marker dragged along the curve, and the frame it is over.
    std::optional<std::uint32_t> dragged_marker_;
    std::uint32_t dragged_marker_frame_ = 0;
    LevelOverview overview_;
    std::optional<std::uint32_t> cursor_before_play_;  // until the playback is first heard
    const ViewColours* colours_ = &ViewColours::Screen();
    bool waveform_chosen_ = true;  // View > Waveform rather than Level Curve
    bool snap_ = true;
    // The edges to snap to, in order; found again after a change.
    std::vector<std::uint32_t> snap_edges_;
    bool snap_edges_found_ = false;
};

}  // namespace sondrel
