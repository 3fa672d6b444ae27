#include "ui/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include "ui/command_ids.h"

namespace sondrel {
namespace {

const char* theme_name(int id)
{
    switch (id) {
    case ID_FILE_NEW: return "document-new";
    case ID_FILE_OPEN: return "document-open";
    case ID_FILE_SAVE: return "document-save";
    case ID_EDIT_CUT: return "edit-cut";
    case ID_EDIT_COPY: return "edit-copy";
    case ID_EDIT_PASTE: return "edit-paste";
    case ID_EDIT_UNDO: return "edit-undo";
    case ID_EDIT_REDO: return "edit-redo";
    case ID_FILE_PRINT: return "document-print";
    case ID_APP_ABOUT: return "help-about";
    case ID_CONTEXT_HELP: return "help-contextual";
    case ID_PLAY_COMPLETE: return "media-playback-start";
    case ID_PLAY_STOP: return "media-playback-stop";
    case ID_PLAY_PAUSE: return "media-playback-pause";
    case ID_PLAY_LOOP: return "media-playlist-repeat";
    case ID_ZOOM_IN: return "zoom-in";
    case ID_ZOOM_NORMAL: return "zoom-original";
    case ID_ZOOM_OUT: return "zoom-out";
    case ID_ZOOM_FIT: return "zoom-fit-best";
    case ID_ZOOM_SELECTION: return "zoom-select";
    default: return nullptr;  // the play modes have no theme icon of their own
    }
}

// Points right, with its tip 0.8 * h from the left edge: h = 9 at x = 1 spans 1 to 8.2. It paints
// with the painter's current pen and brush, so the caller must set the colour first.
void triangle(QPainter& p, double x, double y, double h)
{
    p.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x + h * 0.8, y + h / 2), QPointF(x, y + h)}));
}

// A page with its corner turned down, w x h at x, y.
void page(QPainter& p, double x, double y, double w = 10, double h = 12)
{
    // Saved and restored so that the outline pen and white fill don't leak into whatever the
    // caller paints next.
    p.save();
    p.setPen(QPen(QColor(0, 0, 96), 1));
    p.setBrush(Qt::white);
    // The half-pixel offsets centre the one-pixel outline on whole pixels. The top right corner is
    // cut by 3 pixels each way: with x = 3 and w = 10 the slope runs from 9.5 to 12.5.
    p.drawPolygon(QPolygonF({QPointF(x + 0.5, y + 0.5), QPointF(x + w - 3.5, y + 0.5), QPointF(x + w - 0.5, y + 3.5),
                             QPointF(x + w - 0.5, y + h + 0.5), QPointF(x + 0.5, y + h + 0.5)}));
    p.restore();
}

// A selection: two brackets around a lighter area.
void selection(QPainter& p, int left, int right)
{
    // Both ends are inclusive pixel columns, hence the + 1: left 11 and right 15 fill five
    // columns, and the brackets cover the first and the last of them.
    p.fillRect(QRect(left, 2, right - left + 1, 11), QColor(192, 192, 192));
    p.fillRect(QRect(left, 2, 1, 11), Qt::black);
    p.fillRect(QRect(right, 2, 1, 11), Qt::black);
}

QPixmap drawn(int id)
{
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor play(0, 128, 0);
    p.setBrush(play);
    switch (id) {
    case ID_PLAY_FROM_BEGINNING:  // from the start up to the selection
        selection(p, 11, 15);
        p.setBrush(play);
        triangle(p, 1, 3, 9);
        break;
    case ID_PLAY_BEHIND_SELECTION:
        selection(p, 0, 5);
        p.setBrush(play);
        triangle(p, 7, 3, 9);
        break;
    case ID_PLAY_SELECTED:
        selection(p, 1, 14);
        p.setBrush(play);
        triangle(p, 5, 3, 9);
        break;
    case ID_PLAY_UNSELECTED:
        selection(p, 6, 9);
        p.setBrush(play);
        triangle(p, 0, 4, 7);
        triangle(p, 10, 4, 7);
        break;
    case ID_PLAY_FROM_POSITION:
        p.fillRect(QRect(3, 1, 2, 13), QColor(255, 0, 0));
        triangle(p, 6, 3, 9);
        break;
    case ID_PLAY_COMPLETE: triangle(p, 4, 2, 11); break;
    case ID_PLAY_STOP: p.fillRect(QRect(4, 3, 9, 9), QColor(0, 0, 0)); break;
    case ID_EDIT_UNDO:  // an arrow back, and one forth
    case ID_EDIT_REDO: {
        const bool back = id == ID_EDIT_UNDO;
        p.setPen(QPen(QColor(0, 0, 96), 2));
        p.drawArc(QRect(3, 4, 10, 9), back ? 0 : 90 * 16, 180 * 16);
        const QPoint tip = back ? QPoint(3, 8) : QPoint(13, 8);
        const QPolygon head({tip + QPoint(-3, -1), tip + QPoint(3, -1), tip + QPoint(0, 3)});
        p.setBrush(QColor(0, 0, 96));
        p.drawPolygon(head);
        break;
    }
    case ID_PLAY_PAUSE:
        p.fillRect(QRect(4, 3, 3, 9), QColor(0, 0, 0));
        p.fillRect(QRect(9, 3, 3, 9), QColor(0, 0, 0));
        break;
    case ID_PLAY_LOOP: {  // an arrow round a ring
        p.setPen(QPen(play, 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.5, 3, 11, 9), 30 * 16, 300 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(play);
        p.drawPolygon(QPolygonF({QPointF(10, 1), QPointF(15, 4.5), QPointF(10, 7)}));
        break;
    }
    case ID_FILE_NEW: page(p, 3, 1); break;
    case ID_FILE_OPEN:  // a folder
        p.setBrush(QColor(200, 160, 60));
        p.drawRect(QRectF(1, 3, 6, 3));
        p.drawRect(QRectF(1, 5, 14, 9));
        break;
    case ID_FILE_SAVE:  // a disk: its label and its shutter
        p.setBrush(QColor(0, 0, 96));
        p.drawRoundedRect(QRectF(1, 1, 14, 13), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 1, 9, 5));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(4, 9, 8, 5));
        break;
    case ID_EDIT_CUT: {  // scissors
        p.setPen(QPen(QColor(0, 0, 96), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1.5, 9.5, 4, 4));
        p.drawEllipse(QRectF(10.5, 9.5, 4, 4));
        p.drawLine(QPointF(4.5, 9.5), QPointF(11.5, 1));
        p.drawLine(QPointF(11.5, 9.5), QPointF(4.5, 1));
        break;
    }
    case ID_EDIT_COPY:
        page(p, 1, 0);
        page(p, 5, 3);
        break;
    case ID_EDIT_PASTE:  // a clipboard with a page on it
        p.setBrush(QColor(160, 110, 50));
        p.drawRoundedRect(QRectF(1, 2, 11, 12), 1, 1);
        p.setBrush(QColor(96, 96, 96));
        p.drawRect(QRectF(4, 1, 5, 3));
        page(p, 6, 5, 9, 10);
        break;
    case ID_FILE_PRINT:  // a printer with a sheet
        p.setBrush(Qt::white);
        p.setPen(QPen(QColor(0, 0, 96), 1));
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(96, 96, 96));
        p.drawRoundedRect(QRectF(1, 6, 14, 6), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 10, 8, 4));
        break;
    case ID_APP_ABOUT:
    case ID_CONTEXT_HELP: {  // a mark in a blue disc
        p.setBrush(QColor(30, 90, 200));
        p.drawEllipse(QRectF(1, 0.5, 14, 14));
        p.setBrush(Qt::white);
        if (id == ID_APP_ABOUT) {
            p.drawEllipse(QRectF(7, 3, 2, 2));
            p.drawRect(QRectF(7, 6, 2, 6));
        } else {
            p.setPen(QPen(Qt::white, 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(5, 3, 6, 5), -90 * 16, 270 * 16);
            p.drawLine(QPointF(8, 8), QPointF(8, 9.5));
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(7, 11, 2, 2));
        }
        break;
    }
    case ID_ZOOM_IN:
    case ID_ZOOM_OUT:
    case ID_ZOOM_NORMAL: {  // a lens with its sign: plus, minus, one bar
        p.setPen(QPen(QColor(0, 0, 96), 1.6));
        p.setBrush(QColor(230, 240, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
        p.setPen(QPen(QColor(0, 0, 96), 2.6));
        p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        p.setPen(QPen(QColor(0, 0, 96), 1.4));
        if (id != ID_ZOOM_NORMAL)
            p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
        if (id == ID_ZOOM_IN)
            p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
        if (id == ID_ZOOM_NORMAL)
            p.fillRect(QRectF(5, 3.5, 2, 5), QColor(0, 150, 150));
        break;
    }
    case ID_ZOOM_FIT:
    case ID_ZOOM_SELECTION: {  // arrows out to the window's edges, or the selection's
        if (id == ID_ZOOM_SELECTION)
            selection(p, 3, 12);
        else
            p.fillRect(QRect(0, 2, 16, 11), QColor(0, 160, 160));
        p.setBrush(QColor(0, 0, 96));
        p.drawPolygon(QPolygonF({QPointF(1, 7.5), QPointF(5, 4), QPointF(5, 11)}));
        p.drawPolygon(QPolygonF({QPointF(15, 7.5), QPointF(11, 4), QPointF(11, 11)}));
        p.fillRect(QRectF(5, 6.5, 6, 2), QColor(0, 0, 96));
        break;
    }
    default: break;
    }
    return pixmap;
}

}  // namespace

QIcon CommandIcon(int id)
{
    // Painted on every call, even if the theme has the icon, because fromTheme takes its fallback
    // as an argument.
    const QIcon fallback(drawn(id));
    const char* name = theme_name(id);
    return name ? QIcon::fromTheme(name, fallback) : fallback;
}

QPixmap ApplicationPixmap(int size)
{
    return QPixmap::fromImage(ApplicationImage(size));
}

QImage ApplicationImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new image is uninitialised; without this the corners outside the rounded square would show
    // leftover memory.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The design is laid out on a 32 by 32 grid, and s is the size of one grid unit in pixels: 0.5
    // at size 16, 4 at size 128.
    const double s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(0, 0, size, size), 5 * s, 5 * s);
    p.fillRect(QRectF(14 * s, 3 * s, 8 * s, 26 * s), QColor(192, 192, 192));
    // Bar heights in grid units. The loop's limit of 13 must match the number of entries.
    const int heights[] = {10, 16, 12, 20, 24, 14, 22, 18, 9, 15, 19, 11, 7};
    for (int k = 0; k < 13; ++k) {
        const double x = (3 + 2 * k) * s;
        // Bars stand at odd positions 3, 5 .. 27, while the grey band runs from 14 to 22, so
        // rounding can't tip a bar over the edge. Bars 6 to 9, at 15, 17, 19 and 21, get the
        // brighter colour.
        const bool selected = x >= 14 * s && x < 22 * s;
        p.fillRect(QRectF(x, (29 - heights[k]) * s, 1.5 * s, heights[k] * s),
                   selected ? QColor(0, 255, 255) : QColor(0, 192, 192));
    }
    // Painted last so that the cursor line stays on top of the band and of the bar at 17.
    p.fillRect(QRectF(17 * s, 3 * s, 1 * s, 26 * s), QColor(255, 0, 0));
    return image;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // Each size is rendered afresh from the grid, so the small icons are not scaled-down copies of
    // a large one.
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(ApplicationPixmap(size));
    return icon;
}

}  // namespace sondrel
