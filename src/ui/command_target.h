#pragma once

namespace sondrel {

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
