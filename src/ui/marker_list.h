#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

#include "ui/sondrel_view.h"

namespace sondrel {

// The active document's markers, listed by time, in a dock of the main
// window: a click moves the cursor (and the view) to one, a double click
// asks for its new name, Delete deletes it.
class CMarkerList : public QDockWidget {
    Q_OBJECT
public:
    explicit CMarkerList(QWidget* parent = nullptr);

    // The view whose document is listed; none empties the list.
    void Show(CSondrelView* view);
    // Lists the markers again when they changed.
    void Refresh();
    QTreeWidget* tree() const { return tree_; }

signals:
    // The marker now at the cursor should be renamed, or deleted.
    void renameAsked();
    void deleteAsked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GoTo(QTreeWidgetItem* item);

    QPointer<CSondrelView> view_;  // empty once its window has gone
    QTreeWidget* tree_;
    QString shown_;  // what the list shows, to skip refreshes that change nothing
};

}  // namespace sondrel
