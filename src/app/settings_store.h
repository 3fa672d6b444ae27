#pragma once

#include <QString>
#include <mutex>

#include "document/settings.h"

namespace sondrel {

// The application's settings ("Karvo Communications" / "Sondrel") through
// QSettings, for the core. The player reads it from its own thread, so
// every call takes a lock and a QSettings of its own.
class QtSettingsStore : public Settings {
public:
    static constexpr const char* kOrganization = "Karvo Communications";
    static constexpr const char* kApplication = "Sondrel";

    std::optional<int> GetInt(const std::string& section, const std::string& entry) const override;
    void SetInt(const std::string& section, const std::string& entry, int value) override;

private:
    mutable std::mutex mutex_;
};

}  // namespace sondrel
