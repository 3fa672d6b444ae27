#pragma once

#include <string>

#include "document/settings.h"

namespace sondrel {

// Settings read from an INI file in the layout Qt's QSettings writes on
// Linux ("[Section]", "key=value", spaces in keys as %20), so that the
// command line sees the editor's choices. Values set are kept in memory.
class IniFileSettings : public InMemorySettings {
public:
    explicit IniFileSettings(const std::string& path);
    // $XDG_CONFIG_HOME (or ~/.config)/Karvo Communications/Sondrel.conf
    static std::string default_path();
};

}  // namespace sondrel
