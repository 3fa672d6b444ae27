/*
 * Makes the labels the bars are built from and finds a field again by its ID, written in decimal
 * as the object name, so 1004 is "1004".
 */
#include "ui/bar_fields.h"

#include <QHBoxLayout>
#include <QLabel>

namespace sondrel {

QLabel* add_bar_label(QHBoxLayout* row, const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    row->addWidget(label);
    return label;
}

QLabel* add_bar_field(QHBoxLayout* row, BarFieldId id, const QString& widest)
{
    auto* field = new QLabel;
    field->setObjectName(QString::number(id));
    field->setAlignment(Qt::AlignCenter);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Measured in the field's own font, with 8 pixels to spare.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(widest) + 8);
    row->addWidget(field);
    return field;
}

QString bar_field_text(const QWidget& bar, int id)
{
    const auto* field = bar.findChild<QLabel*>(QString::number(id));
    return field ? field->text() : QString();
}

}  // namespace sondrel
