/*
 * Checks how the view, its document and the command table behave while audio is started, paused,
 * looped and stopped. Many tests drive a PlayingView, whose document plays a fixture of 149 frames
 * into a virtual device. Cursor moves and the end of playback reach the view through the document
 * host, which posts them, so they show only once the event loop runs: tests check straight after a
 * command or wait with spin_until(). Others need no device and call the host or the view directly.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <thread>

#include "audio/virtual_output.h"
#include "ui/command_table.h"
#include "ui/time_ruler.h"
#include "document/display_text.h"
#include "view_harness.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QApplication>

namespace sondrel {
namespace {

using test::ViewHarness;

// A view on a real file, playing into the virtual device (as fast as
// buffers arrive, or in real time).
struct PlayingView : ViewHarness {
    explicit PlayingView(bool real_time = false, const std::string& fixture = "cbr-crc.mp3")
        : ViewHarness(test::fixture_path(fixture)), output({VirtualOutput::stereo_device("virtual")}, real_time)
    {
        doc.AttachAudio(output, settings);
    }
    // Playback has to stop here and not just in the base destructor: output and settings belong to
    // this class and are destroyed before ~ViewHarness() runs.
    ~PlayingView()
    {
        view->OnCommand(ID_PLAY_STOP);
    }
    // Drags with the left button at zoom 1, where frame f stands in column 50 + f: select(20, 40)
    // goes from column 70 to 90 and selects frames 20 to 40, both included. The two frames must
    // lie more than a few pixels apart, or the drag counts as a click.
    void select(std::uint32_t first, std::uint32_t last)
    {
        press(50 + static_cast<int>(first), 100);
        move(50 + static_cast<int>(last), 100);
        release(50 + static_cast<int>(last), 100);
    }
    bool stopped_by_itself()
    {
        return test::spin_until([this] { return view->GetPlayState() == kStopped; });
    }

    VirtualOutput output;
    InMemorySettings settings;
};

TEST(ViewPlay, EachModeSetsItsRangeAndTheCursor)
{
    // With 149 frames the last is 148. The selection is 20 to 40 and the cursor 30. The modes
    // around the selection share its end frames: 0 to 20 before it, 40 to 148 behind it.
    struct Case {
        int command;
        std::int32_t state;
        std::uint32_t from, to;
    } cases[] = {
        {ID_PLAY_FROM_BEGINNING, kPlayFromBeginning, 0, 20},
        {ID_PLAY_UNSELECTED, kPlayUnselected, 0, 20},
        {ID_PLAY_BEHIND_SELECTION, kPlayBehindSelection, 40, 148},
        {ID_PLAY_SELECTED, kPlaySelected, 20, 40},
        {ID_PLAY_FROM_POSITION, kPlayFromPosition, 30, 148},
        {ID_PLAY_COMPLETE, kPlayComplete, 0, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        PlayingView p(true);
        p.select(20, 40);
        // The right button moves the cursor and keeps the selection: column 80 is frame 30. The
        // drag had left the cursor at 20, where playing from the position would start on the same
        // frame as playing the selection.
        p.click(80, 100, Qt::RightButton);
        ASSERT_EQ(p.view->PlayPos(), 30u);
        p.view->OnCommand(c.command);
        EXPECT_EQ(p.view->GetPlayState(), c.state);
        EXPECT_EQ(p.view->PlayMode(), c.state);
        EXPECT_EQ(p.view->PlayFrom(), c.from);
        EXPECT_EQ(p.view->PlayTo(), c.to);
        // Still the first frame, as the cursor's moves are posted and nothing has run the event
        // loop since the start.
        EXPECT_EQ(p.view->PlayPos(), c.from);
        // A right press while playing leaves the cursor to playback.
        p.click(120, 100, Qt::RightButton);
        EXPECT_NE(p.view->PlayPos(), 70u);
        p.view->OnCommand(ID_PLAY_STOP);
        EXPECT_EQ(p.view->GetPlayState(), kStopped);
        EXPECT_EQ(p.view->PlayMode(), kStopped);
    }
}

TEST(ViewPlay, PlaybackMovesTheCursorAndEndsByItself)
{
    PlayingView p(true);  // in real time, so that the cursor's way can be watched
    p.select(20, 60);
    p.view->OnCommand(ID_PLAY_SELECTED);
    std::uint32_t furthest = 0;
    // The condition samples the cursor on each pass, so the furthest point is known whatever the
    // cursor does after the end.
    ASSERT_TRUE(test::spin_until([&] {
        furthest = std::max(furthest, p.view->PlayPos());
        return p.view->GetPlayState() == kStopped;
    }));
    EXPECT_EQ(p.view->PlayMode(), kStopped);
    // Past the middle of 20 to 60, so the cursor did travel; the upper bound allows two frames
    // beyond the selection's last.
    EXPECT_GT(furthest, 40u);
    EXPECT_LE(furthest, 62u);
    EXPECT_FALSE(p.doc.isPlaying);
}

TEST(ViewPlay, EveryWindowOfTheDocumentFollowsThePlayback)
{
    // Played from the second of two windows: both cursors move, and the
    // one that played stops by itself.
    PlayingView p(true);
    // Declared after p, so it is destroyed before the document, host and focus it refers to.
    CSondrelView second(p.doc, p.host, p.focus);
    second.resize(650, 415);
    second.show();
    second.OnInitialUpdate();
    second.SelectFrames(20, 60);
    second.OnCommand(ID_PLAY_SELECTED);
    std::uint32_t furthest_first = 0, furthest_second = 0;
    ASSERT_TRUE(test::spin_until([&] {
        furthest_first = std::max(furthest_first, p.view->PlayPos());
        furthest_second = std::max(furthest_second, second.PlayPos());
        return second.GetPlayState() == kStopped;
    }));
    EXPECT_GT(furthest_first, 40u);
    EXPECT_GT(furthest_second, 40u);
    EXPECT_LE(furthest_second, 62u);
    EXPECT_FALSE(p.doc.isPlaying);
}

TEST(ViewPlay, StartFailsBackToStopped)
{
    ViewHarness h(test::fixture_path("cbr-crc.mp3"));  // no audio attached: nothing can start
    h.view->OnCommand(ID_PLAY_COMPLETE);
    EXPECT_EQ(h.view->GetPlayState(), kStopped);
    // Only the state falls back. The mode keeps what was asked for, whereas the stop command sets
    // both to kStopped.
    EXPECT_EQ(h.view->PlayMode(), kPlayComplete);
}

TEST(ViewPlay, LoopRestartsOnANewSelectionInSelectionModesOnly)
{
    PlayingView p;
    p.select(20, 40);
    p.view->OnCommand(ID_PLAY_LOOP);
    ASSERT_TRUE(p.view->Loop());
    ASSERT_TRUE(p.doc.LoopMode());
    p.view->OnCommand(ID_PLAY_SELECTED);
    // The drag replaces the selection during playback. With the loop on, a mode that plays the
    // selection starts again on the new range, with no further command.
    p.select(60, 90);
    EXPECT_EQ(p.view->GetPlayState(), kPlaySelected);
    EXPECT_EQ(p.view->PlayFrom(), 60u);
    EXPECT_EQ(p.view->PlayTo(), 90u);
    EXPECT_TRUE(p.doc.isPlaying);

    // A right press moves the cursor only when nothing plays, so playback stops before the new
    // position is set. The loop stays on across the stop.
    p.view->OnCommand(ID_PLAY_STOP);
    p.click(60, 100, Qt::RightButton);
    p.view->OnCommand(ID_PLAY_FROM_POSITION);
    ASSERT_EQ(p.view->PlayFrom(), 10u);
    p.select(100, 120);
    // Playing from the position does not depend on the selection, so the new one leaves mode and
    // range as they are.
    EXPECT_EQ(p.view->GetPlayState(), kPlayFromPosition);
    EXPECT_EQ(p.view->PlayFrom(), 10u);
    EXPECT_TRUE(p.view->Loop());
}

TEST(ViewPlay, EditsWaitWhilePlayingOrPaused)
{
    PlayingView p(true);
    p.select(20, 40);
    p.view->OnCommand(ID_PLAY_COMPLETE);
    ASSERT_TRUE(p.doc.isPlaying);
    for (int command : {ID_EDIT_CLEAR, ID_EDIT_CUT, ID_EDIT_CLEAR_ALL, ID_EDIT_UNDO})
        p.view->OnCommand(command);
    EXPECT_EQ(p.doc.GetFrameCount(), 149u);
    EXPECT_EQ(p.clipboard.token(), 0u);  // the cut copied nothing either

    p.view->OnCommand(ID_PLAY_PAUSE);
    EXPECT_EQ(p.view->GetPlayState(), kPaused);
    EXPECT_EQ(p.view->PausedState(), kPlayComplete);
    p.view->OnCommand(ID_EDIT_CLEAR);
    EXPECT_EQ(p.doc.GetFrameCount(), 149u);

    // Copy works in every state; paste is refused like every edit, and the
    // selection stays where it was.
    p.view->OnCommand(ID_EDIT_COPY);
    EXPECT_NE(p.clipboard.token(), 0u);
    p.view->SetPlayCursor(100);
    p.view->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(p.doc.GetFrameCount(), 149u);
    EXPECT_EQ(p.view->SelBegin(), 20u);
    EXPECT_EQ(p.view->SelEnd(), 40u);

    p.view->OnCommand(ID_PLAY_PAUSE);
    EXPECT_EQ(p.view->GetPlayState(), kPlayComplete);
    p.view->OnCommand(ID_PLAY_STOP);
    p.view->OnCommand(ID_EDIT_CLEAR);
    // Both ends belong to the selection: 20 to 40 is 21 frames, and 149 - 21 = 128. The cursor
    // goes to where the erased part began.
    EXPECT_EQ(p.doc.GetFrameCount(), 128u);
    EXPECT_FALSE(p.view->HasSelection());
    EXPECT_EQ(p.view->PlayPos(), 20u);
    p.view->OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(p.doc.GetFrameCount(), 149u);
}

TEST(ViewPlay, NothingSelectedLeavesTheSelectionsCommandsOff)
{
    test::ViewHarness h(test::stream_of_levels(std::vector<unsigned>(300, 175)));
    h.view->EmptySelectionAt(50);
    for (int id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL, ID_ZOOM_SELECTION, ID_PLAY_SELECTED})
        EXPECT_FALSE(h.view->QueryCommand(id).enabled) << id;
    // Asked anyway (a stale menu), they do nothing.
    const double zoom = h.view->Zoom();
    for (int id : {ID_EDIT_CUT, ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL, ID_ZOOM_SELECTION, ID_EDIT_COPY})
        h.view->OnCommand(id);
    EXPECT_EQ(h.doc.GetFrameCount(), 300u);
    EXPECT_EQ(h.view->Zoom(), zoom);
    EXPECT_EQ(h.clipboard.token(), 0u);
    // Typed times past the end land nowhere.
    std::uint32_t frame = 7;
    EXPECT_FALSE(h.view->TimeLandingFor("7:00", &frame).ok);
    // Frames run from 0 to 299, so the time at 300 is the document's end and already too late; the
    // time at 299 is the last that lands.
    EXPECT_FALSE(h.view->TimeLandingFor(QString::fromStdString(format_time_ms(h.doc.GetTimeAt(300))), &frame).ok);
    EXPECT_EQ(frame, 7u);
    EXPECT_TRUE(h.view->TimeLandingFor(QString::fromStdString(format_time_ms(h.doc.GetTimeAt(299))), &frame).ok);
    EXPECT_EQ(frame, 299u);
}

TEST(ViewPlay, CommandsEnableByPlayState)
{
    PlayingView p(true);
    CommandTable table;
    AddViewCommands(table);
    // The actions hold the state of the last refresh, so the view's signal has to reach the table
    // or the checks below would read old values.
    QObject::connect(p.view.get(), &CSondrelView::commandStateChanged, &table, &CommandTable::Refresh);
    table.SetTarget(p.view.get());
    const int starts[] = {ID_PLAY_FROM_BEGINNING, ID_PLAY_BEHIND_SELECTION, ID_PLAY_SELECTED,
                          ID_PLAY_UNSELECTED,     ID_PLAY_FROM_POSITION,    ID_PLAY_COMPLETE};
    auto enabled = [&](int id) { return table.action(id)->isEnabled(); };
    // The selection's play modes need one; a file opens with none.
    EXPECT_FALSE(enabled(ID_PLAY_SELECTED));
    // First and last are the same frame, which is a selection of one frame and not an empty one.
    p.view->SelectFrames(0, 0);
    for (int id : starts)
        EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(ID_PLAY_STOP));
    EXPECT_FALSE(enabled(ID_PLAY_PAUSE));
    EXPECT_TRUE(enabled(ID_PLAY_LOOP));
    EXPECT_FALSE(enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(ID_ZOOM_OUT));  // 149 frames fit in 600 pixels

    p.select(20, 40);
    table.action(ID_PLAY_LOOP)->trigger();
    EXPECT_TRUE(table.action(ID_PLAY_LOOP)->isChecked());
    table.action(ID_PLAY_SELECTED)->trigger();
    EXPECT_EQ(p.view->GetPlayState(), kPlaySelected);
    for (int id : starts)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(ID_PLAY_STOP));
    EXPECT_TRUE(enabled(ID_PLAY_PAUSE));
    EXPECT_FALSE(table.action(ID_PLAY_PAUSE)->isChecked());
    table.action(ID_PLAY_PAUSE)->trigger();
    EXPECT_TRUE(table.action(ID_PLAY_PAUSE)->isChecked());  // the button stays pressed while paused
    EXPECT_TRUE(enabled(ID_PLAY_STOP));
    table.action(ID_PLAY_PAUSE)->trigger();
    EXPECT_FALSE(table.action(ID_PLAY_PAUSE)->isChecked());
    table.action(ID_PLAY_PAUSE)->trigger();
    table.action(ID_PLAY_STOP)->trigger();
    EXPECT_TRUE(enabled(ID_PLAY_COMPLETE));
    EXPECT_FALSE(enabled(ID_PLAY_PAUSE));
    EXPECT_FALSE(table.action(ID_PLAY_PAUSE)->isChecked());

    table.action(ID_EDIT_CLEAR)->trigger();
    EXPECT_TRUE(enabled(ID_EDIT_UNDO));
    EXPECT_EQ(table.action(ID_EDIT_COPY)->statusTip(), "Copy the selection and put it on the Clipboard");
    EXPECT_EQ(table.action(ID_EDIT_COPY)->toolTip(), "Copy");
    EXPECT_EQ(table.action(ID_PLAY_SELECTED)->toolTip(), "Play selected audio");
    EXPECT_EQ(table.action(ID_EDIT_UNDO)->shortcuts().size(), 2);
    // Delete and the keypad's Delete erase; Ctrl+Y and Ctrl+Shift+Z redo.
    EXPECT_EQ(table.action(ID_EDIT_CLEAR)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::KeypadModifier | Qt::Key_Delete)}));
    EXPECT_EQ(table.action(ID_EDIT_REDO)->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")}));
    EXPECT_TRUE(enabled(ID_EDIT_UNDO));
    EXPECT_FALSE(enabled(ID_EDIT_REDO));
    table.action(ID_EDIT_UNDO)->trigger();
    EXPECT_TRUE(enabled(ID_EDIT_REDO));

    table.SetTarget(nullptr);  // no document window: nothing to do
    EXPECT_FALSE(enabled(ID_PLAY_COMPLETE));
    EXPECT_FALSE(enabled(ID_ZOOM_NORMAL));
}

TEST(ViewPlay, CursorCallsArePostedAndStaleOnesDropped)
{
    ViewHarness h(test::fixture_path("cbr-crc.mp3"));
    std::thread worker([&] {
        h.host.SetPlayCursor(77);
        h.host.AdvancePlayCursor();
    });
    // The join makes sure both calls have been made, so a cursor still at 0 shows that they were
    // posted and not that the thread was late.
    worker.join();
    EXPECT_EQ(h.view->PlayPos(), 0u);  // nothing touched the view off its thread
    QCoreApplication::processEvents();
    EXPECT_EQ(h.view->PlayPos(), 78u);

    // Posted by a playback that has been stopped since: dropped.
    h.view->EnterPlayMode(kPlayComplete);
    // This end is posted before BeginPlayback() and delivered after it, so it belongs to the
    // previous playback and must not stop the new one. The same call made after BeginPlayback()
    // does end it.
    std::thread late([&] { h.host.PlaybackEnded(); });
    late.join();
    h.host.BeginPlayback();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.view->GetPlayState(), kPlayComplete);
    h.host.PlaybackEnded();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.view->GetPlayState(), kStopped);
}

TEST(ViewPlay, AdvancingCursorPagesOnMultiplesOfFive)
{
    ViewHarness h(test::stream_of_levels(std::vector<unsigned>(2000, 175)));
    // The window is 600 frames wide and shows 0 to 599. Five steps take the cursor to 604 and out
    // of sight, yet nothing scrolls, not even at 600, a multiple of five. The step to 605 turns
    // the page by a whole window, to first frame 600.
    h.view->SetPlayCursor(599);
    for (int k = 0; k < 5; ++k)
        h.view->AdvancePlayCursor();
    EXPECT_EQ(h.view->PlayPos(), 604u);
    EXPECT_EQ(h.view->FirstFrame(), 0u);
    h.view->AdvancePlayCursor();
    EXPECT_EQ(h.view->PlayPos(), 605u);
    EXPECT_EQ(h.view->FirstFrame(), 600u);
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

TEST(ViewPlay, ASecondViewOfAPlayingDocumentCannotEditIt)
{
    // Window -> New: a second view of the same document. While the first
    // plays, the second's edits are off and refused, Erase included.
    PlayingView p(true);
    CSondrelView second(p.doc, p.host, p.focus);
    second.resize(650, 415);
    second.show();
    second.OnInitialUpdate();
    // A selection of its own leaves the playback as the only reason for Clear and Cut to be off;
    // once the first view stops, Clear takes out 10 to 30, which is 21 frames.
    second.SelectFrames(10, 30);
    p.view->OnCommand(ID_PLAY_COMPLETE);
    ASSERT_TRUE(p.doc.isPlaying);
    for (int command : {ID_EDIT_CLEAR, ID_EDIT_CUT, ID_EDIT_CLEAR_ALL, ID_EDIT_PASTE, ID_EDIT_UNDO}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(second.QueryCommand(command).enabled);
        second.OnCommand(command);
        EXPECT_EQ(p.doc.GetFrameCount(), 149u);
    }
    EXPECT_TRUE(second.QueryCommand(ID_EDIT_COPY).enabled);
    p.view->OnCommand(ID_PLAY_STOP);
    EXPECT_TRUE(second.QueryCommand(ID_EDIT_CLEAR).enabled);
    second.OnCommand(ID_EDIT_CLEAR);
    EXPECT_EQ(p.doc.GetFrameCount(), 128u);
}

TEST(ViewPlay, SpaceAfterTheLastFramePlaysFromTheStart)
{
    PlayingView p;
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(p.view.get(), &end);
    // The End key puts the cursor after the last frame, at 149, from where there is nothing left
    // to play.
    ASSERT_EQ(p.view->PlayPos(), p.doc.GetFrameCount());
    p.view->OnCommand(ID_PLAY_TOGGLE);
    EXPECT_EQ(p.view->GetPlayState(), kPlayFromPosition);
    EXPECT_EQ(p.view->PlayFrom(), 0u);
}

// A target whose commands can be turned off without a refresh of the table.
struct SwitchedTarget : CommandTarget {
    bool enabled = true;
    int runs = 0;
    bool OnCommand(int) override { ++runs; return true; }
    CommandState QueryCommand(int) const override { return {enabled, false}; }
};
TEST(ViewPlay, APressOnTheRulerMovesTheCursorAndPlaybackGoesOnFromThere)
{
    PlayingView p(true);
    CTimeRuler ruler(*p.view);
    ruler.resize(p.view->width(), CTimeRuler::kHeight);
    const auto press_ruler = [&](int x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 5), ruler.mapToGlobal(QPointF(x, 5)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &press);
    };
    // Stopped: only the cursor moves (zoom 1: a frame a pixel after the strip).
    press_ruler(50 + 30);
    EXPECT_EQ(p.view->GetPlayState(), kStopped);
    EXPECT_EQ(p.view->PlayPos(), 30u);
    // Playing: on from the pressed frame to the end.
    p.view->OnCommand(ID_PLAY_COMPLETE);
    ASSERT_EQ(p.view->GetPlayState(), kPlayComplete);
    press_ruler(50 + 100);
    EXPECT_EQ(p.view->GetPlayState(), kPlayFromPosition);
    EXPECT_EQ(p.view->PlayFrom(), 100u);
    EXPECT_EQ(p.view->PlayTo(), 148u);
    EXPECT_EQ(p.view->PlayPos(), 100u);
    // Paused: the playback stops there.
    p.view->OnCommand(ID_PLAY_PAUSE);
    ASSERT_EQ(p.view->GetPlayState(), kPaused);
    press_ruler(50 + 60);
    EXPECT_EQ(p.view->GetPlayState(), kStopped);
    EXPECT_EQ(p.view->PlayPos(), 60u);
    // The level strip is no time.
    press_ruler(10);
    EXPECT_EQ(p.view->PlayPos(), 60u);
}

TEST(CommandTable, AShortcutOfACommandTurnedOffSinceTheLastRefreshDoesNothing)
{
    CommandTable table;
    QAction* cut = table.Add(ID_EDIT_CUT, "Cut", "Cut");
    SwitchedTarget target;
    table.SetTarget(&target);
    ASSERT_TRUE(cut->isEnabled());
    target.enabled = false;  // no refresh yet
    // The action still looks enabled, so the trigger gets through to the table. The table asks the
    // target again before running anything, finds the command off and drops it; the action is then
    // disabled too.
    cut->trigger();
    EXPECT_EQ(target.runs, 0);
    EXPECT_FALSE(cut->isEnabled());
}
}  // namespace
}  // namespace sondrel
