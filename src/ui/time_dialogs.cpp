/*
 * Builds two modal dialogs for typed times and hands back the trimmed text, or nothing when the
 * user cancels. The caller's landing function judges the text: it runs once before the dialog
 * shows and again after each change, and its result sets the message line and whether OK can be
 * pressed. Nothing here parses a time, so the caller has to turn the returned text into frames
 * itself.
 */
#include "ui/time_dialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sondrel {
namespace {

constexpr const char* kFormats = "hh:mm:ss.mmm, mm:ss.mmm or seconds";

QLineEdit* time_field(const QString& text)
{
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(kFormats);
    // Wide enough to show the whole placeholder, with 16 pixels to spare for the frame and
    // margins.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QString(kFormats)) + 16);
    return field;
}

// The line under the fields that says where a time lands: room for two
// lines, so an hour-long show's frames and times are never cut.
QLabel* landing_line()
{
    auto* line = new QLabel;
    line->setWordWrap(true);
    line->setMinimumHeight(2 * line->fontMetrics().lineSpacing());
    return line;
}

// The landing line under the fields, and OK only while it is good.
void show_landing(QLabel* line, QDialogButtonBox* buttons, const Landing& landing)
{
    line->setText(landing.text);
    line->setStyleSheet(landing.ok ? QString() : "color: #b00000");
    buttons->button(QDialogButtonBox::Ok)->setEnabled(landing.ok);
}

}  // namespace

std::optional<TypedRange> AskRangeDialog(QWidget* parent, const TypedRange& initial, const RangeLanding& landing)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Select range");
    // The layout belongs to the dialog and gives it the widgets added below as children, so they
    // are deleted with it on return.
    auto* form = new QFormLayout(&dialog);
    QLineEdit* start = time_field(initial.start);
    auto* kind = new QComboBox;
    kind->addItems({"End", "Length"});
    kind->setCurrentIndex(initial.end_is_length ? 1 : 0);
    QLineEdit* end = time_field(initial.end);
    QLabel* line = landing_line();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow("Start", start);
    form->addRow(kind, end);
    form->addRow(line);
    form->addRow(buttons);
    // The lambdas hold the locals by reference. That works because exec() blocks below: the
    // connections go with the dialog, before this function's frame is gone.
    auto typed = [&] { return TypedRange{start->text().trimmed(), end->text().trimmed(), kind->currentIndex() == 1}; };
    auto refresh = [&] { show_landing(line, buttons, landing(typed())); };
    QObject::connect(start, &QLineEdit::textChanged, &dialog, refresh);
    QObject::connect(end, &QLineEdit::textChanged, &dialog, refresh);
    QObject::connect(kind, &QComboBox::currentIndexChanged, &dialog, refresh);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // textChanged has not fired for the initial texts, so this first call sets the message and the
    // OK button to match them.
    refresh();
    start->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return typed();
}

std::optional<QString> AskTimeDialog(QWidget* parent, const QString& initial, const TimeLanding& landing)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Go to");
    auto* form = new QFormLayout(&dialog);
    QLineEdit* time = time_field(initial);
    QLabel* line = landing_line();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow("Time", time);
    form->addRow(line);
    form->addRow(buttons);
    auto refresh = [&] { show_landing(line, buttons, landing(time->text().trimmed())); };
    QObject::connect(time, &QLineEdit::textChanged, &dialog, refresh);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    refresh();
    // With the text selected, the first key typed replaces the suggested time.
    time->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return time->text().trimmed();
}

}  // namespace sondrel
