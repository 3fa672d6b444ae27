#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <vector>

#include "ui/command_ids.h"
#include "ui/command_target.h"

class QAction;

namespace sondrel {

// The program's commands as QActions under their command IDs, with their
// menu texts, status prompts, tool tips and keys. A command goes to the
// first target with a handler for it (the active view, then the main
// window); its enabled and checked state comes from the same target.
class CommandTable : public QObject {
    Q_OBJECT
public:
    explicit CommandTable(QObject* parent = nullptr);

    // prompt_and_tip: the status-bar prompt, a newline, the tool tip (or
    // the prompt alone when both are one text).
    QAction* Add(int id, const QString& text, const QString& prompt_and_tip, const QList<QKeySequence>& keys = {});
    QAction* action(int id) const;

    // The active target (the active document window), asked first.
    void SetTarget(CommandTarget* target);
    // Asked in the order added when the active target has no handler.
    void AddFallback(CommandTarget* target) { fallbacks_.push_back(target); }
    CommandTarget* target() const { return target_; }
    // Forgets every target, without asking them anything (they may be going).
    void Clear()
    {
        target_ = nullptr;
        fallbacks_.clear();
    }
    const std::map<int, QAction*>& actions() const { return actions_; }

public slots:
    // Enabled and checked states from the targets.
    void Refresh();

private:
    void Dispatch(int id);
    CommandState StateOf(int id) const;

    std::map<int, QAction*> actions_;
    CommandTarget* target_ = nullptr;
    std::vector<CommandTarget*> fallbacks_;
};

// The commands of the waveform view: zoom, play and edit.
void AddViewCommands(CommandTable& table);

// The commands that change the document, off while it plays.
bool IsEditCommand(int id);

}  // namespace sondrel
