#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "document/undo_record.h"

namespace sondrel {

// Undo and redo: the steps of the edits, newest first, and the state ids
// that say whether the document is as it was saved. An edit and its undo
// return to the same state, so they leave the document unmodified. What a
// step holds and how it is taken back is the document's.
class EditHistory {
public:
    // A step holds only frame references, so the history can be long.
    static constexpr std::size_t kSteps = 200;
    // Takes a step back (or forth) and gives the step that takes it again.
    using Apply = std::function<std::unique_ptr<UndoRecord>(UndoRecord& step)>;

    // A new step for an edit about to be made: the document's current state
    // goes into it and the edit makes a new one; what was undone can no
    // longer be redone. The oldest step goes beyond kSteps.
    UndoRecord& push(UndoKind kind, std::uint32_t start, std::uint32_t count);
    // The newest step is undone and redone with the one before it.
    void join_newest_to_older();
    // A step joined to the one before it that changes no state (the frames
    // a save replaced); nothing when there is no step to join.
    void push_joined(std::unique_ptr<UndoRecord> step);
    void clear_redo() { redo_.clear(); }

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // The newest group of steps back (or forth); false when there is none.
    bool undo(const Apply& apply) { return apply_group(undo_, redo_, apply); }
    bool redo(const Apply& apply) { return apply_group(redo_, undo_, apply); }

    std::uint64_t state() const { return state_; }
    // A step taken back or forth returns to its own state.
    void return_to(std::uint64_t state) { state_ = state; }
    // A change no step returns to (an edit without a step).
    void changed() { state_ = ++last_state_; }
    void saved() { saved_state_ = state_; }
    bool modified() const { return state_ != saved_state_; }

private:
    void make_room();
    bool apply_group(std::deque<std::unique_ptr<UndoRecord>>& from, std::deque<std::unique_ptr<UndoRecord>>& to,
                     const Apply& apply);

    std::deque<std::unique_ptr<UndoRecord>> undo_;  // newest first
    std::deque<std::unique_ptr<UndoRecord>> redo_;  // newest first
    std::uint64_t state_ = 0;
    std::uint64_t saved_state_ = 0;
    std::uint64_t last_state_ = 0;
};

}  // namespace sondrel
