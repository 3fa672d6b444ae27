/*
 * Exchanges tokens through the system clipboard as hexadecimal text of the form mark:token, where
 * the mark is drawn at random once per object. Reading checks the format, the two parts and the
 * mark in turn, and gives 0 as soon as one does not fit.
 */
#include "ui/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>

namespace sondrel {

// Setting the lowest bit keeps the mark from being zero.
SystemClipboard::SystemClipboard() : run_mark_(QRandomGenerator::system()->generate64() | 1u) {}

QByteArray SystemClipboard::Payload(std::uint64_t run_mark, std::uint64_t token)
{
    return QByteArray::number(static_cast<qulonglong>(run_mark), 16) + ':' +
           QByteArray::number(static_cast<qulonglong>(token), 16);
}

void SystemClipboard::place(std::uint64_t token)
{
    auto* data = new QMimeData;
    data->setData(kMimeType, Payload(run_mark_, token));
    QGuiApplication::clipboard()->setMimeData(data);
}

std::uint64_t SystemClipboard::token() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(kMimeType))
        return 0;
    const QList<QByteArray> parts = data->data(kMimeType).split(':');
    if (parts.size() != 2)
        return 0;
    bool mark_ok = false;
    bool token_ok = false;
    const qulonglong mark = parts[0].toULongLong(&mark_ok, 16);
    const qulonglong token = parts[1].toULongLong(&token_ok, 16);
    // A part that fails to parse reads as 0, so the ok flags tell it from a real zero.
    if (!mark_ok || !token_ok || mark != run_mark_)
        return 0;
    return token;
}

}  // namespace sondrel
