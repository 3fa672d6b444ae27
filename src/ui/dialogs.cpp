#include "ui/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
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

}  // namespace sondrel
