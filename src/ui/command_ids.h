#pragma once

namespace sondrel {

// Command IDs: the numbers menus, tool bars and accelerators name commands by.
enum CommandId : int {
    ID_PLAY_FROM_BEGINNING = 32773,
    ID_PLAY_UNSELECTED = 32774,
    ID_PLAY_FROM_POSITION = 32776,
    ID_PLAY_COMPLETE = 32777,
    ID_PLAY_STOP = 32778,
    ID_PLAY_PAUSE = 32779,
    ID_PLAY_BEHIND_SELECTION = 32780,
    ID_PLAY_SELECTED = 32781,
    ID_PLAY_LOOP = 32782,
    ID_ZOOM_NORMAL = 32783,
    ID_ZOOM_OUT = 32784,
    ID_ZOOM_IN = 32785,
    ID_EDIT_CLEAR = 57632,
    ID_EDIT_CLEAR_ALL = 57633,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_UNDO = 57643,
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
};

// Whatever handles commands: the active view, later the main frame.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // False when the target has no handler for id.
    virtual bool OnCommand(int id) = 0;
    // Enabled and checked state; a command without handler is disabled.
    virtual CommandState QueryCommand(int id) const = 0;
};

}  // namespace sondrel
