#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace sondrel {

// The application's settings store as the core sees it.
class Settings {
public:
    virtual ~Settings() = default;
    virtual std::optional<int> GetInt(const std::string& section, const std::string& entry) const = 0;
    virtual void SetInt(const std::string& section, const std::string& entry, int value) = 0;
};

class InMemorySettings : public Settings {
public:
    std::optional<int> GetInt(const std::string& section, const std::string& entry) const override
    {
        std::lock_guard lock(mutex_);
        // Both parts join into one key, such as "Settings/audio device"; an entry not set gives
        // nothing rather than a default.
        const auto it = values_.find(section + "/" + entry);
        return it == values_.end() ? std::nullopt : std::optional<int>(it->second);
    }
    void SetInt(const std::string& section, const std::string& entry, int value) override
    {
        std::lock_guard lock(mutex_);
        values_[section + "/" + entry] = value;
    }

private:
    // mutable so that the const GetInt() can lock it.
    mutable std::mutex mutex_;
    std::map<std::string, int> values_;
};

inline const char* const kSettingsSection = "Settings";
inline const char* const kAudioDeviceEntry = "audio device";
// 1: a save first moves each join that would need a carrier frame by up to
// one frame where that spares it (CSondrelDoc::FitJoins).
inline const char* const kFitSeamsEntry = "fit seams";

}  // namespace sondrel
