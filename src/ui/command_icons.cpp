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
    case ID_ZOOM_IN: return "zoom-in";
    case ID_ZOOM_NORMAL: return "zoom-original";
    case ID_ZOOM_OUT: return "zoom-out";
    default: return nullptr;  // the play modes have no theme icon of their own
    }
}

void triangle(QPainter& p, double x, double y, double h)
{
    p.drawPolygon(QPolygonF({QPointF(x, y), QPointF(x + h * 0.8, y + h / 2), QPointF(x, y + h)}));
}

// A selection: two brackets around a lighter area.
void selection(QPainter& p, int left, int right)
{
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
    default: {
        // A letter or sign on a plain key.
        const char* text = "?";
        switch (id) {
        case ID_FILE_NEW: text = "N"; break;
        case ID_FILE_OPEN: text = "O"; break;
        case ID_FILE_SAVE: text = "S"; break;
        case ID_EDIT_CUT: text = "X"; break;
        case ID_EDIT_COPY: text = "C"; break;
        case ID_EDIT_PASTE: text = "V"; break;
        case ID_FILE_PRINT: text = "P"; break;
        case ID_APP_ABOUT: text = "i"; break;
        case ID_ZOOM_IN: text = "+"; break;
        case ID_ZOOM_NORMAL: text = "1"; break;
        case ID_ZOOM_OUT: text = "-"; break;
        default: break;
        }
        QFont font = p.font();
        font.setPixelSize(13);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(0, 0, 96));
        p.drawText(pixmap.rect(), Qt::AlignCenter, text);
        break;
    }
    }
    return pixmap;
}

}  // namespace

QIcon CommandIcon(int id)
{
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
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 32.0;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRoundedRect(QRectF(0, 0, size, size), 5 * s, 5 * s);
    p.fillRect(QRectF(14 * s, 3 * s, 8 * s, 26 * s), QColor(192, 192, 192));
    const int heights[] = {10, 16, 12, 20, 24, 14, 22, 18, 9, 15, 19, 11, 7};
    for (int k = 0; k < 13; ++k) {
        const double x = (3 + 2 * k) * s;
        const bool selected = x >= 14 * s && x < 22 * s;
        p.fillRect(QRectF(x, (29 - heights[k]) * s, 1.5 * s, heights[k] * s),
                   selected ? QColor(0, 255, 255) : QColor(0, 192, 192));
    }
    p.fillRect(QRectF(17 * s, 3 * s, 1 * s, 26 * s), QColor(255, 0, 0));
    return image;
}

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(ApplicationPixmap(size));
    return icon;
}

}  // namespace sondrel
