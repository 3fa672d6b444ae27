/*
 * Shows times in a row of labels and rewrites a label when its stored value changes. The setters
 * for total and selection write their own label, while SetPosition and the toggle both go through
 * WritePosition, which chooses between elapsed and remaining time. Double clicks on the labels are
 * caught by an event filter and leave as fieldActivated.
 */
#include "ui/info_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "document/display_text.h"
#include "ui/bar_fields.h"

namespace sondrel {
namespace {

QString time_text(std::int32_t ms)
{
    return QString::fromStdString(format_time_ms(ms));
}

}  // namespace

CInfoBar::CInfoBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("26657");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 1, 4, 1);
    row->setSpacing(4);
    auto* toggle = new QToolButton;
    toggle->setObjectName(QString::number(kRemainingToggle));
    toggle->setCheckable(true);
    toggle->setFixedSize(14, 14);
    toggle->setToolTip("elapsed / remaining");
    connect(toggle, &QToolButton::clicked, this, &CInfoBar::OnRemainingToggle);
    row->addWidget(toggle);
    positionField_ = add_bar_field(row, kPositionField, 12);
    totalField_ = add_bar_field(row, kLengthField, 12);
    add_bar_label(row, "Selected");
    selBeginField_ = add_bar_field(row, kSelBeginField, 12);
    add_bar_label(row, "to");
    selEndField_ = add_bar_field(row, kSelEndField, 12);
    add_bar_label(row, "length");
    selLengthField_ = add_bar_field(row, kSelLengthField, 12);
    // The total length is left out: it gets neither the filter nor a tool tip, so a double click
    // on it emits nothing.
    for (QLabel* field : {positionField_, selBeginField_, selEndField_, selLengthField_}) {
        field->installEventFilter(this);
        field->setToolTip(field == positionField_ ? "Double-click to go to a time" : "Double-click to select a range");
    }
}

bool CInfoBar::eventFilter(QObject* watched, QEvent* event)
{
    // The field's ID is read back from its object name, so that name must stay a plain number;
    // toInt gives 0 for anything else.
    if (event->type() == QEvent::MouseButtonDblClick)
        emit fieldActivated(watched->objectName().toInt());
    return QWidget::eventFilter(watched, event);
}

void CInfoBar::SetSelEnd(std::int32_t ms)
{
    if (ms == selEnd_)
        return;
    selEnd_ = ms;
    selEndField_->setText(time_text(ms));
}

void CInfoBar::SetSelBegin(std::int32_t ms)
{
    if (ms == selBegin_)
        return;
    selBegin_ = ms;
    selBeginField_->setText(time_text(ms));
}

void CInfoBar::SetSelLength(std::int32_t ms)
{
    if (ms == selLength_)
        return;
    selLength_ = ms;
    selLengthField_->setText(time_text(ms));
}

void CInfoBar::SetPosition(std::int32_t ms)
{
    if (ms == position_)
        return;
    position_ = ms;
    WritePosition();
}

void CInfoBar::SetTotal(std::int32_t ms)
{
    if (ms == total_)
        return;
    total_ = ms;
    totalField_->setText(time_text(ms));
}

void CInfoBar::OnRemainingToggle()
{
    // Flips its own flag instead of reading the button. Both start off, and clicked is not emitted
    // by setChecked, so code that sets the button must keep the flag in step.
    remaining_ = !remaining_;
    WritePosition();
}

void CInfoBar::WritePosition()
{
    // Without a position the field is blank in both modes; subtracting -1 would show one
    // millisecond more than the total.
    if (position_ == -1) {
        positionField_->setText(QString());
        return;
    }
    // With a total of 180000 and a position of 60000, the remaining mode shows 120000 ms.
    positionField_->setText(time_text(remaining_ ? total_ - position_ : position_));
}

QString CInfoBar::FieldText(int id) const
{
    return bar_field_text(*this, id);
}

}  // namespace sondrel
