/*
 * Reads and writes whole numbers in QSettings under the key "section/entry", holding the lock
 * through each call.
 */
#include "app/settings_store.h"

#include <QSettings>

namespace sondrel {

std::optional<int> QtSettingsStore::GetInt(const std::string& section, const std::string& entry) const
{
    std::lock_guard lock(mutex_);
    const QSettings settings(kOrganization, kApplication);
    const QVariant value = settings.value(QString::fromStdString(section + "/" + entry));
    bool ok = false;
    const int number = value.toInt(&ok);
    // A missing entry and one that is not a number, such as "abc", both give nullopt, so a caller
    // can fall back with value_or.
    return value.isValid() && ok ? std::optional<int>(number) : std::nullopt;
}

void QtSettingsStore::SetInt(const std::string& section, const std::string& entry, int value)
{
    std::lock_guard lock(mutex_);
    QSettings settings(kOrganization, kApplication);
    settings.setValue(QString::fromStdString(section + "/" + entry), value);
    settings.sync();
}

}  // namespace sondrel
