#include "ui/dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringList>

namespace sondrel {

QString QtNameFilters(const QString& filter)
{
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList filters;
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
        QString text = parts[k];
        // The patterns in brackets are what Qt matches: replace them by the
        // entry's own, space separated.
        const qsizetype bracket = text.indexOf(" (");
        if (bracket >= 0)
            text.truncate(bracket);
        QString patterns = parts[k + 1];
        patterns.replace(';', ' ');
        patterns.replace("*.*", "*");
        filters << QString("%1 (%2)").arg(text, patterns);
    }
    return filters.join(";;");
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, "Open", QString(), QtNameFilters(filter));
}

QString QtDialogs::SaveFileName(QWidget* parent, const QString& initial, const QString& filter)
{
    // The overwrite question is the program's own.
    return QFileDialog::getSaveFileName(parent, "Save As", initial, QtNameFilters(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

MessageAnswer QtDialogs::Message(QWidget* parent, const QString& text, MessageButtons buttons, const QString& caption)
{
    const QString title = caption.isEmpty() ? QString("Sondrel") : caption;
    if (buttons == MessageButtons::ok_cancel)
        return QMessageBox::warning(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                   ? MessageAnswer::ok
                   : MessageAnswer::cancel;
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    return MessageAnswer::ok;
}

CloseAnswer QtDialogs::AskSaveChanges(QWidget* parent, const QString& text)
{
    switch (QMessageBox::question(parent, "Sondrel", text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return CloseAnswer::save;
    case QMessageBox::No: return CloseAnswer::discard;
    default: return CloseAnswer::cancel;
    }
}

QString QtDialogs::FolderName(QWidget* parent, const QString& initial)
{
    return QFileDialog::getExistingDirectory(parent, "Split into", initial);
}

std::optional<QString> QtDialogs::AskText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<PauseRule> QtDialogs::AskPauses(QWidget* parent, const PauseRule& initial, int typical)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Find pauses");
    auto* form = new QFormLayout(&dialog);
    auto* below = new QSpinBox;
    below->setRange(1, 255);
    below->setValue(initial.below.value_or(1));
    below->setToolTip(QString("The document's frames are mostly at level %1; a step is 1.5 dB.").arg(typical));
    auto* length = new QDoubleSpinBox;
    length->setRange(0.1, 3600);
    length->setDecimals(1);
    length->setSuffix(" s");
    length->setValue(static_cast<double>(initial.min_ms) / 1000.0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow("Quiet below level", below);
    form->addRow("For at least", length);
    form->addRow(new QLabel(QString("Typical level: %1. Digital silence is always quiet.").arg(typical)));
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    PauseRule rule;
    rule.below = static_cast<std::uint16_t>(below->value());
    rule.min_ms = static_cast<std::uint64_t>(length->value() * 1000.0 + 0.5);
    return rule;
}

}  // namespace sondrel
