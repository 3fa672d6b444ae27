/*
 * Shows times in label fields and reports double clicks on them. Each setter remembers its last
 * value and rewrites the label only on a change; the position goes through WritePosition, which
 * the toggle calls as well. A field's object name is its id as a number: eventFilter turns the
 * name back into the id to emit, and Field finds the label by it.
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
    position_field_ = add_bar_field(row, kPositionField, kWidestTime);
    total_field_ = add_bar_field(row, kLengthField, kWidestTime);
    // The selection's fields are a part of their own, which the window
    // puts on a bar of its own so that both fit a small screen.
    selection_ = new QWidget(this);
    auto* selection_row = new QHBoxLayout(selection_);
    selection_row->setContentsMargins(4, 1, 4, 1);
    selection_row->setSpacing(4);
    add_bar_label(selection_row, "Selected");
    sel_begin_field_ = add_bar_field(selection_row, kSelBeginField, kWidestTime);
    add_bar_label(selection_row, "to");
    sel_end_field_ = add_bar_field(selection_row, kSelEndField, kWidestTime);
    add_bar_label(selection_row, "length");
    sel_length_field_ = add_bar_field(selection_row, kSelLengthField, kWidestTime);
    // total_field_ is not watched, so a double click on the length asks for nothing.
    for (QLabel* field : {position_field_, sel_begin_field_, sel_end_field_, sel_length_field_}) {
        field->installEventFilter(this);
        field->setToolTip(field == position_field_ ? "Double-click to go to a time" : "Double-click to select a range");
    }
}

bool CInfoBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick)
        emit fieldActivated(watched->objectName().toInt());
    return QWidget::eventFilter(watched, event);
}

void CInfoBar::SetSelEnd(std::int32_t ms)
{
    // The stored value starts at -1, so a first -1 writes nothing and leaves the label as built.
    if (ms == sel_end_)
        return;
    sel_end_ = ms;
    sel_end_field_->setText(time_text(ms));
}

void CInfoBar::SetSelBegin(std::int32_t ms)
{
    if (ms == sel_begin_)
        return;
    sel_begin_ = ms;
    sel_begin_field_->setText(time_text(ms));
}

void CInfoBar::SetSelLength(std::int32_t ms)
{
    if (ms == sel_length_)
        return;
    sel_length_ = ms;
    sel_length_field_->setText(time_text(ms));
}

void CInfoBar::SetPosition(std::int32_t ms)
{
    if (ms == position_)
        return;
    position_ = ms;
    WritePosition();
}

void CInfoBar::SetTotal(std::int32_t ms, std::int32_t end_ms)
{
    // Set before the early return, since the end can change while the length stays the same.
    // SetTotal(180000) gives an end of 180000; SetTotal(180000, 180026) then changes only the end.
    end_ = end_ms < 0 ? ms : end_ms;
    if (ms == total_)
        return;
    total_ = ms;
    total_field_->setText(time_text(ms));
}

void CInfoBar::OnRemainingToggle()
{
    remaining_ = !remaining_;
    WritePosition();
}

void CInfoBar::WritePosition()
{
    // Without this check, no position would show as end_ + 1 in the remaining mode.
    if (position_ == -1) {
        position_field_->setText(QString());
        return;
    }
    position_field_->setText(time_text(remaining_ ? end_ - position_ : position_));
}

QLabel* CInfoBar::Field(int id) const
{
    // The first search reaches the selection's labels only while their part is a child of this
    // bar; once it is on another bar, the second search finds them. The pointer is null after that
    // bar has deleted the part.
    for (const QWidget* part : {static_cast<const QWidget*>(this), static_cast<const QWidget*>(selection_.data())})
        if (auto* field = part ? part->findChild<QLabel*>(QString::number(id)) : nullptr)
            return field;
    return nullptr;
}

QString CInfoBar::FieldText(int id) const
{
    const QLabel* field = Field(id);
    return field ? field->text() : QString();
}

}  // namespace sondrel
