/*
 * Turns numeric command ids into QActions and keeps each action in step with the objects that
 * carry the commands out. Add creates an action and stores it under its id; a click or key press
 * then reaches Dispatch, which offers the id to target_ and after it to fallbacks_. StateOf walks
 * the same order to find the enabled and checked state, and Refresh writes that state to the
 * actions. Actions start out disabled, so a Refresh, direct or through SetTarget, has to follow
 * the Add calls before a command can be used. AddViewCommands fills such a table.
 */
#include "ui/command_table.h"

#include <QAction>

namespace sondrel {

CommandTable::CommandTable(QObject* parent) : QObject(parent) {}

QAction* CommandTable::Add(int id, const QString& text, const QString& prompt_and_tip, const QList<QKeySequence>& keys)
{
    // The table is the parent and so deletes the action with itself; actions_ and the returned
    // pointer merely refer to it.
    auto* action = new QAction(text, this);
    action->setObjectName(QString::number(id));
    // The id is stored as an int, and the help text depends on that type: it lists an entry only
    // if its data is an int.
    action->setData(id);
    // Splits at the first newline: "Undo the last action\nUndo" gives that sentence as the status
    // tip and "Undo" as the tool tip. Without a newline, indexOf answers -1 and the whole text
    // serves as both.
    const qsizetype newline = prompt_and_tip.indexOf('\n');
    action->setStatusTip(newline < 0 ? prompt_and_tip : prompt_and_tip.left(newline));
    action->setToolTip(newline < 0 ? prompt_and_tip : prompt_and_tip.mid(newline + 1));
    if (!keys.isEmpty())
        action->setShortcuts(keys);
    // No target has been asked about the new command yet. Refresh enables it once one answers for
    // it.
    action->setEnabled(false);
    // With the table as context object the connection ends when the table goes, so the captured
    // this cannot outlive it. The lambda leaves out the checked flag of triggered, because the
    // targets decide the state.
    connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
    // An id is to be added once. A second Add would take over the map entry, and Refresh would no
    // longer reach the earlier action.
    actions_[id] = action;
    return action;
}

QAction* CommandTable::action(int id) const
{
    // Looks the id up with find, so that asking for an unknown one answers nullptr and adds no
    // entry.
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void CommandTable::SetTarget(CommandTarget* target)
{
    // Stored before Refresh, which reads it through StateOf. The table does not own the target, so
    // it must be replaced or cleared before the target is destroyed. With nullptr, the fallbacks
    // alone answer.
    target_ = target;
    Refresh();
}

void CommandTable::Dispatch(int id)
{
    // A shortcut can fire before the last refresh caught up with the state.
    if (!StateOf(id).enabled) {
        // Qt has already flipped a checkable action by the time triggered arrives. Refreshing puts
        // the check mark back to what the targets report, even though nothing was carried out.
        Refresh();
        return;
    }
    // OnCommand answering true ends the search, so that one command is not carried out by two
    // targets. A false from the target, or no target at all, passes the id on to the fallbacks in
    // the order they were added.
    if (!(target_ && target_->OnCommand(id)))
        for (CommandTarget* fallback : fallbacks_)
            if (fallback->OnCommand(id))
                break;
    // One command can change the state of others, as an edit does for undo, so the whole table is
    // brought up to date and not just this id.
    Refresh();
}

CommandState CommandTable::StateOf(int id) const
{
    // A target that handles the command decides; one without a handler
    // answers disabled, so the fallback is asked next.
    if (target_) {
        const CommandState state = target_->QueryCommand(id);
        // Checked counts as an answer too: a target that reports a mode as on but not available
        // now, {false, true}, keeps the check mark, and the search stops there. {false, false}
        // reads as no handler and goes on to the fallbacks.
        if (state.enabled || state.checked)
            return state;
    }
    for (CommandTarget* fallback : fallbacks_) {
        const CommandState state = fallback->QueryCommand(id);
        if (state.enabled || state.checked)
            return state;
    }
    // Nobody answered for the id: both flags are false, which greys the action and makes Dispatch
    // turn it away.
    return {};
}

void CommandTable::Refresh()
{
    for (const auto& [id, action] : actions_) {
        const CommandState state = StateOf(id);
        action->setEnabled(state.enabled);
        // setChecked emits toggled but not triggered, so this update does not lead back into
        // Dispatch.
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
}

// Works from a fixed list, so a new command counts as harmless to the document until it is entered
// here. Copying and the select commands are left out, and so is ID_MARKER_ADD, which the help text
// offers during playback.
bool IsEditCommand(int id)
{
    switch (id) {
    case ID_EDIT_UNDO:
    case ID_EDIT_REDO:
    case ID_EDIT_CUT:
    case ID_EDIT_PASTE:
    case ID_EDIT_CLEAR:
    case ID_EDIT_CLEAR_ALL:
    case ID_EDIT_LOUDER:
    case ID_EDIT_SOFTER:
    case ID_EDIT_GAIN:
    case ID_EDIT_FADE_IN:
    case ID_EDIT_FADE_OUT:
    case ID_MARKER_RENAME:
    case ID_MARKER_DELETE: return true;
    default: return false;
    }
}

// The keys must differ between commands that can be enabled together, since Qt triggers neither of
// two actions that share a shortcut. Modes are made checkable right after Add, because Refresh
// sets a check mark only on checkable actions.
void AddViewCommands(CommandTable& table)
{
    // The zoom keys of Audacity, which many of our users come from.
    table.Add(ID_ZOOM_IN, "Zoom &In", "Zoom in\nZoom in", {QKeySequence(Qt::CTRL | Qt::Key_1)});
    table.Add(ID_ZOOM_NORMAL, "Zoom &Normal", "Show one frame per pixel\nZoom normal", {QKeySequence(Qt::CTRL | Qt::Key_2)});
    table.Add(ID_ZOOM_OUT, "Zoom &Out", "Zoom out\nZoom out", {QKeySequence(Qt::CTRL | Qt::Key_3)});
    table.Add(ID_ZOOM_FIT, "Zoom to &Fit", "Show the whole document\nZoom to fit", {QKeySequence(Qt::CTRL | Qt::Key_F)});
    table.Add(ID_ZOOM_SELECTION, "Zoom to &Selection", "Show the selection across the window\nZoom to selection",
              {QKeySequence(Qt::CTRL | Qt::Key_E)});

    table.Add(ID_VIEW_WAVEFORM, "&Waveform", "Draw the decoded sound: each column's peaks and RMS\nWaveform")
        ->setCheckable(true);
    table.Add(ID_VIEW_LEVEL_CURVE, "&Level Curve", "Draw each frame's level as a bar\nLevel curve")->setCheckable(true);
    table.Add(ID_VIEW_SNAP, "S&nap to Pauses and Markers",
              "Let selection edges snap to the edges of pauses and to markers (hold Shift to place them freely)\nSnap")
        ->setCheckable(true);

    table.Add(ID_PLAY_FROM_BEGINNING, "From &Beginning", "Play audio from beginning to selected area",
              {QKeySequence(Qt::Key_B)});
    table.Add(ID_PLAY_BEHIND_SELECTION, "Be&hind Selection", "Play audio from end of selected area",
              {QKeySequence(Qt::Key_A)});
    table.Add(ID_PLAY_SELECTED, "&Selected", "Play selected audio", {QKeySequence(Qt::SHIFT | Qt::Key_Space)});
    // Space reaches the view through the window, whichever widget has the focus.
    table.Add(ID_PLAY_TOGGLE, "Play/Stop", "Play from the cursor, or stop", {QKeySequence(Qt::Key_Space)});
    table.Add(ID_PLAY_UNSELECTED, "&Unselected", "Play unselected audio", {QKeySequence(Qt::Key_U)});
    // "\tSpace" only shows the key in the menu. Space itself is registered for ID_PLAY_TOGGLE, and
    // a second registration would make it ambiguous.
    table.Add(ID_PLAY_FROM_POSITION, "From &Position\tSpace", "Play from the cursor");
    table.Add(ID_PLAY_COMPLETE, "&Complete", "Play audio", {QKeySequence(Qt::Key_C)});
    table.Add(ID_PLAY_STOP, "St&op\tSpace", "Stop audio");
    // Both show their state on the tool bar: pressed while paused, and looping.
    table.Add(ID_PLAY_PAUSE, "P&ause", "Pause audio, or go on\nPause", {QKeySequence(Qt::Key_P)})->setCheckable(true);
    table.Add(ID_PLAY_LOOP, "&Loop Mode", "Play the range again and again\nLoop mode", {QKeySequence(Qt::Key_L)})->setCheckable(true);

    // The first key in the list is the primary one, which the menu shows; the second works as
    // well.
    table.Add(ID_EDIT_UNDO, "&Undo", "Undo the last action\nUndo",
              {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    table.Add(ID_EDIT_REDO, "&Redo", "Do again what was undone\nRedo",
              {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    table.Add(ID_EDIT_CUT, "Cu&t", "Cut the selection and put it on the Clipboard\nCut",
              {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    table.Add(ID_EDIT_COPY, "&Copy", "Copy the selection and put it on the Clipboard\nCopy",
              {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    table.Add(ID_EDIT_PASTE, "&Paste", "Insert Clipboard contents\nPaste",
              {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    // The second key is Delete on the numeric pad, whose key events carry KeypadModifier.
    table.Add(ID_EDIT_CLEAR, "&Erase Selection", "Erase the selection\nErase",
              {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::KeypadModifier | Qt::Key_Delete)});
    table.Add(ID_EDIT_CLEAR_ALL, "C&lear Unselected", "Erase unselected area\nErase unselected area");
    table.Add(ID_EDIT_SELECT_ALL, "Select &All", "Select every frame\nSelect all",
              {QKeySequence(Qt::CTRL | Qt::Key_A)});
    table.Add(ID_EDIT_SELECT_NONE, "Select &None", "Select nothing; the cursor stays\nSelect none",
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)});
    table.Add(ID_EDIT_SELECT_RANGE, "Select Ran&ge...", "Select the frames that start between two times\nSelect range",
              {QKeySequence(Qt::CTRL | Qt::Key_R)});
    table.Add(ID_PLAY_GO_TO, "&Go To...", "Move the cursor to a time\nGo to", {QKeySequence(Qt::CTRL | Qt::Key_G)});
    table.Add(ID_EDIT_LOUDER, "Lou&der", "Raise the selection by one step of 1.5 dB\nLouder",
              {QKeySequence(Qt::CTRL | Qt::Key_Up)});
    table.Add(ID_EDIT_SOFTER, "&Softer", "Lower the selection by one step of 1.5 dB\nSofter",
              {QKeySequence(Qt::CTRL | Qt::Key_Down)});
    table.Add(ID_EDIT_GAIN, "Ga&in...", "Change the gain of the selection (or of everything) in dB\nGain");
    table.Add(ID_EDIT_FADE_IN, "&Fade In...", "Ramp the selection up from a floor\nFade in");
    table.Add(ID_EDIT_FADE_OUT, "Fade &Out...", "Ramp the selection down to a floor\nFade out");
    table.Add(ID_ANALYSE_LOUDNESS, "&Loudness", "Measure loudness, loudness range and true peak (EBU R128)\nLoudness");
    table.Add(ID_ANALYSE_NORMALIZE, "&Normalize...", "Bring the loudness to a target by whole gain steps\nNormalize");
    table.Add(ID_PLAY_FIND_PAUSES, "&Find Pauses...", "Put a marker in the middle of every pause\nFind pauses");
    table.Add(ID_MARKER_ADD, "Add &Marker...", "Put a marker at the cursor\nAdd marker", {QKeySequence(Qt::Key_M)});
    table.Add(ID_MARKER_RENAME, "Re&name Marker...", "Rename the marker at the cursor\nRename marker",
              {QKeySequence(Qt::SHIFT | Qt::Key_M)});
    table.Add(ID_MARKER_DELETE, "&Delete Marker", "Delete the marker at the cursor\nDelete marker",
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M)});
    // Alt keeps these apart from the cursor keys of the view, where the help text gives the bare
    // arrows, Ctrl and Shift a meaning.
    table.Add(ID_MARKER_NEXT, "Ne&xt Marker", "Move the cursor to the next marker\nNext marker",
              {QKeySequence(Qt::ALT | Qt::Key_Right)});
    table.Add(ID_MARKER_PREVIOUS, "Pre&vious Marker", "Move the cursor to the previous marker\nPrevious marker",
              {QKeySequence(Qt::ALT | Qt::Key_Left)});
}

}  // namespace sondrel
