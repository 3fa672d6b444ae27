#pragma once

#include <QIcon>
#include <QImage>

namespace sondrel {

// The tool-bar picture of a command: the desktop's icon theme where one
// fits, else a small drawing of our own.
QIcon CommandIcon(int id);
// The application's icon: a level curve with a selection.
QIcon ApplicationIcon();
QPixmap ApplicationPixmap(int size);
// The same as an image: needs no display.
QImage ApplicationImage(int size);

}  // namespace sondrel
