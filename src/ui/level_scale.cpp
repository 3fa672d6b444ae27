/*
 * Draws the level strip and turns drags on its two handles into rows for the view. A drag does not
 * move a handle here: mouseMoveEvent passes the wanted row to the LevelTarget, and a handle moves
 * when PlaceUpperHandle or PlaceLowerHandle is called. Those also store the value that paintEvent
 * writes beside the handle. Create must run before placing, mouse input or painting, because it
 * makes the handle widgets they use.
 */
#include "ui/level_scale.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>
#include <tuple>

#include "ui/view_state.h"

namespace sondrel {
namespace {

const QColor kSilver(192, 192, 192);

// A two-row silver bar over a chevron pointing down, tip in the bottom rows.
QImage upper_image(QColor chevron)
{
    QImage image(CLevelScale::kHandleWidth, CLevelScale::kHandleHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int x = 0; x < CLevelScale::kHandleWidth; ++x) {
        image.setPixelColor(x, 0, kSilver);
        image.setPixelColor(x, 1, kSilver);
    }
    // Rows 3..10 narrow by one pixel each side every two rows.
    for (int y = 3; y < CLevelScale::kHandleHeight; ++y) {
        // Rows 3 and 4 have inset 0 and fill all 8 pixels; rows 9 and 10 have inset 3 and leave
        // the two middle pixels as the tip.
        const int inset = (y - 3) / 2;
        for (int x = inset; x < CLevelScale::kHandleWidth - inset; ++x)
            image.setPixelColor(x, y, chevron);
    }
    return image;
}

}  // namespace

QPixmap CLevelScale::UpperHandleImage()
{
    return QPixmap::fromImage(upper_image(QColor(0, 255, 0)));
}

QPixmap CLevelScale::LowerHandleImage()
{
    // Flipped top to bottom, so the chevron points up and the silver bar lies in rows 9 and 10.
    return QPixmap::fromImage(upper_image(QColor(255, 0, 0)).mirrored(false, true));
}

CLevelScale::CLevelScale(LevelTarget& view, QWidget* parent) : QWidget(parent), view_(view) {}

bool CLevelScale::Create(int width, int height, int bottom_value, int top_value)
{
    width_ = width;
    height_ = height;
    bottom_value_ = bottom_value;
    top_value_ = top_value;
    setGeometry(0, 0, width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
    label_font_ = font();
    label_font_.setPixelSize(12);
    // The handles are pictures only: input over them reaches the scale,
    // which finds the handle by its place.
    auto make_holder = [this](const QPixmap& image, const char* name) {
        auto* holder = new QLabel(this);
        holder->setObjectName(name);
        holder->setPixmap(image);
        holder->setGeometry(0, 0, kHandleWidth, kHandleHeight);
        holder->setAttribute(Qt::WA_TransparentForMouseEvents);
        holder->show();
        return holder;
    };
    upper_holder_ = make_holder(UpperHandleImage(), "U_dB_Handle");
    lower_holder_ = make_holder(LowerHandleImage(), "L_dB_Handle");
    show();
    return true;
}

int CLevelScale::ValueForRow(int y) const
{
    return LevelForRow(y, height());
}

void CLevelScale::PlaceUpperHandle(int y)
{
    // The picture is set so that its reference row lies on y: for y = 100 its top goes to 94. The
    // value is worked out from the widget's height at this moment, so after a change of height the
    // handle must be placed again.
    upper_holder_->move(10, y - kReferenceRow);
    upper_shown_ = ValueForRow(y);
    update();
}

void CLevelScale::PlaceLowerHandle(int y)
{
    lower_holder_->move(10, y - kReferenceRow);
    lower_shown_ = ValueForRow(y);
    update();
}

void CLevelScale::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || drag_state_ != 0)
        return;
    const QPoint at = event->position().toPoint();
    QWidget* holder = nullptr;
    // Where the two handles overlap, the upper one is taken.
    if (upper_holder_->geometry().contains(at))
        holder = upper_holder_;
    else if (lower_holder_->geometry().contains(at))
        holder = lower_holder_;
    if (!holder)
        return;
    drag_state_ = holder == upper_holder_ ? 1 : 2;
    // Distance of the pointer from the reference row, kept so the handle does not jump when
    // grabbed. With the top at 94 and a press at 97 it is -3; a move to 117 then asks for row 120.
    grab_offset_ = (at.y() - holder->y()) - kReferenceRow;
    captured_ = true;
}

void CLevelScale::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Outside the strip the drag pauses but is not ended: it goes on when the pointer returns with
    // the button still down.
    if (!captured_ || !rect().contains(at))
        return;
    const int y = at.y() - grab_offset_;
    if (drag_state_ == 1)
        view_.SetLevelHighFromY(y);
    else if (drag_state_ == 2)
        view_.SetLevelLowFromY(y);
}

void CLevelScale::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    drag_state_ = 0;
    captured_ = false;
}

void CLevelScale::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is marked opaque, so Qt does not clear it first and the whole area must be filled
    // here.
    painter.fillRect(rect(), colours_->scale_ground);
    painter.setPen(QPen(colours_->scale_marks, 1));
    painter.setFont(label_font_);
    const int h = height();
    const int right = width();
    // Each handle's own level beside it, in its colour; the scale's labels
    // give way to them. Labels use all of the strip left of the ticks, so
    // three digits and a sign are never cut.
    const int text_right = right - 7;
    const int upper_row = upper_holder_->y() + kReferenceRow;
    const int lower_row = lower_holder_->y() + kReferenceRow;
    auto near_handle = [&](int y) { return std::abs(y - upper_row) < 14 || std::abs(y - lower_row) < 14; };
    for (int y = 0; y < h; y += 20) {
        painter.drawLine(right - 5, y, right - 1, y);
        if (near_handle(y))
            continue;
        painter.drawText(QRect(0, std::max(y - 4, 0), text_right, 20), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                         QString::asprintf("%+d", ScaleValueAt(y)));
    }
    // Placing puts both handles at the same x, so the upper one's right edge serves both numbers.
    const int handle_right = upper_holder_->x() + kHandleWidth;
    QFont bold = label_font_;
    bold.setBold(true);
    painter.setFont(bold);
    for (const auto& [row, value, colour] : {std::tuple{upper_row, upper_shown_, colours_->upper_level},
                                            std::tuple{lower_row, lower_shown_, colours_->lower_level}}) {
        painter.setPen(colour);
        painter.drawText(QRect(handle_right + 1, row - 7, text_right - handle_right - 1, 14),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, QString::number(value));
    }
}

}  // namespace sondrel
