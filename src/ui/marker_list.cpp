#include "ui/marker_list.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

#include "document/display_text.h"
#include "document/sondrel_doc.h"
#include "ui/sondrel_view.h"

namespace sondrel {

CMarkerList::CMarkerList(QWidget* parent) : QDockWidget("Markers", parent)
{
    setObjectName("markers");
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(3);
    tree_->setHeaderLabels({"#", "Time", "Name"});
    tree_->setRootIsDecorated(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(true);
    // Key events go to the tree, not to the dock, so the dock can only handle Delete by filtering
    // them.
    tree_->installEventFilter(this);
    setWidget(tree_);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { GoTo(item); });
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        GoTo(item);
        emit renameAsked();
    });
}

void CMarkerList::Show(CSondrelView* view)
{
    view_ = view;
    // Matches no text that Refresh can build, which is either empty or ends in a newline, so even
    // a document without markers clears the old rows.
    shown_ = "-";
    Refresh();
}

void CMarkerList::Refresh()
{
    QString now;
    if (view_) {
        const CSondrelDoc& doc = view_->GetDocument();
        // The times too: a file's markers come before its frames, and with
        // them their times.
        for (const MarkerRecord& m : doc.markers())
            now += QString::number(m.position) + '\t' +
                   QString::number(doc.GetTimeAt(static_cast<std::uint32_t>(std::max(m.position, 0)))) + '\t' +
                   QString::fromUtf8(m.name) + '\n';
    }
    if (now == shown_)
        return;
    shown_ = now;
    tree_->clear();
    if (!view_)
        return;
    const CSondrelDoc& doc = view_->GetDocument();
    int number = 0;
    for (const MarkerRecord& m : doc.markers()) {
        const auto frame = static_cast<std::uint32_t>(std::max(m.position, 0));
        auto* item = new QTreeWidgetItem(
            tree_, {QString::number(++number), QString::fromStdString(format_time_ms(doc.GetTimeAt(frame))),
                    QString::fromUtf8(m.name)});
        item->setData(0, Qt::UserRole, frame);
    }
    // Rebuilt inside the list's own key press (Delete), the view repaints
    // only the current row by itself: the rows below showed the old list.
    tree_->viewport()->update();
}

void CMarkerList::GoTo(QTreeWidgetItem* item)
{
    if (view_ && item)
        view_->GoToFrame(item->data(0, Qt::UserRole).toUInt());
}

bool CMarkerList::eventFilter(QObject* watched, QEvent* event)
{
    // Delete in the list is the list's: the main window's Delete (erase the
    // selected audio) must not take it first.
    if (watched == tree_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && tree_->currentItem()) {
        // Accepting the override makes Qt send Delete as an ordinary key press, which the next
        // branch handles. Without a current row neither branch applies.
        event->accept();
        return true;
    }
    if (watched == tree_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && tree_->currentItem()) {
        GoTo(tree_->currentItem());
        emit deleteAsked();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

}  // namespace sondrel
