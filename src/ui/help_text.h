#pragma once

#include <QList>
#include <QString>

class QMenu;

namespace sondrel {

// Help Topics as HTML: every entry of the given menus with its keys and
// what it does, then what the mouse and the keys do in the curve, the
// level handles and the Markers list.
QString HelpText(const QList<QMenu*>& menus);

}  // namespace sondrel
