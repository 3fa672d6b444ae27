#include "document/edit_history.h"

namespace sondrel {

void EditHistory::make_room()
{
    if (undo_.size() >= kSteps) {
        undo_.pop_back();
        undo_.back()->joins_older = false;  // what it joined is gone
    }
}

UndoRecord& EditHistory::push(UndoKind kind, std::uint32_t start, std::uint32_t count)
{
    make_room();
    redo_.clear();  // a new edit: what was undone stays undone
    auto record = std::make_unique<UndoRecord>();
    record->kind = kind;
    record->start = start;
    record->count = count;
    record->state = state_;
    changed();
    undo_.push_front(std::move(record));
    return *undo_.front();
}

void EditHistory::join_newest_to_older()
{
    if (!undo_.empty())
        undo_.front()->joins_older = undo_.size() > 1;
}

void EditHistory::push_joined(std::unique_ptr<UndoRecord> step)
{
    if (undo_.empty())
        return;
    make_room();
    step->joins_older = true;
    step->state = state_;
    undo_.push_front(std::move(step));
}

bool EditHistory::apply_group(std::deque<std::unique_ptr<UndoRecord>>& from, std::deque<std::unique_ptr<UndoRecord>>& to,
                              const Apply& apply)
{
    if (from.empty())
        return false;
    // The steps of one edit go back together; their inverses form one
    // group the other way, its newest joined to the ones below.
    std::size_t applied = 0;
    for (bool more = true; more && !from.empty(); ++applied) {
        std::unique_ptr<UndoRecord> step = std::move(from.front());
        from.pop_front();
        more = step->joins_older;
        to.push_front(apply(*step));
    }
    for (std::size_t k = 0; k < applied; ++k)
        to[k]->joins_older = k + 1 < applied;
    return true;
}

}  // namespace sondrel
