#include "document/display_text.h"

#include <cstdio>

namespace sondrel {

std::string channel_mode_text(std::int32_t mode)
{
    switch (mode) {
    case 0: return "stereo";
    case 1: return "joint stereo";
    case 2: return "dual channel";
    case 3: return "mono";
    default: return {};
    }
}

std::string version_text(std::int32_t version_code)
{
    switch (version_code) {
    case 0: return "2";
    case 1: return "1";
    case 2: return "2.5";
    default: return {};
    }
}

std::string layer_text(std::int32_t layer_code)
{
    switch (layer_code) {
    case 1: return "3";
    case 2: return "2";
    case 3: return "1";
    default: return {};
    }
}

std::string format_time_ms(std::int64_t ms)
{
    if (ms < 0)
        return {};
    const long long s = ms / 1000;
    const long long f = ms % 1000;
    char text[48];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", s / 60, s % 60, f);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", s / 3600, (s % 3600) / 60, s % 60, f);
    return text;
}

}  // namespace sondrel
