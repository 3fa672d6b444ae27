/*
 * Converts between stored values and the text a user reads or types. The formatting functions map
 * codes, rates, gains and milliseconds to text. Going the other way, parse_time_ms splits a typed
 * time at its colons and leaves the seconds to parse_seconds, which accepts plain decimal digits
 * only. Whatever is malformed or too long for 32-bit milliseconds gives nullopt.
 */
#include "document/display_text.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

std::string rate_and_channels_text(std::uint32_t hz, bool mono)
{
    return std::to_string(hz) + " Hz " + (mono ? "mono" : "stereo");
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
    // The codes run against the layer numbers: code 1 is Layer 3 and code 3 is Layer 1.
    switch (layer_code) {
    case 1: return "3";
    case 2: return "2";
    case 3: return "1";
    default: return {};
    }
}

std::string format_gain_db(double db)
{
    char text[32];
    // The plus flag always prints a sign, so 0 reads "+0.0 dB".
    std::snprintf(text, sizeof text, "%+.1f dB", db);
    return text;
}

std::string format_time_ms(std::int64_t ms)
{
    if (ms < 0)
        return {};
    // 3723004 ms is 3723 s and 4 ms, shown as "01:02:03.004".
    const long long s = ms / 1000;
    const long long f = ms % 1000;
    char text[48];
    if (s < 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", s / 60, s % 60, f);
    else
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", s / 3600, (s % 3600) / 60, s % 60, f);
    return text;
}

bool all_digits(const std::string& text)
{
    if (text.empty())
        return false;
    // isdigit is undefined for negative values, which a plain char may hold, hence the cast.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

namespace {

// The longest time any document holds: its times are 32-bit milliseconds.
constexpr std::uint64_t kLongestTimeMs = UINT32_MAX;

// Seconds with an optional fraction, in decimal digits only: "12", "12.5",
// "05.250" (no sign, exponent, hex or "inf"); none past kLongestTimeMs.
std::optional<double> parse_seconds(const std::string& text)
{
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string("0") : text.substr(point + 1);
    // Digits are needed before the point but not after it: "12." passes, ".5" does not.
    if (!all_digits(whole) || (point != std::string::npos && !fraction.empty() && !all_digits(fraction)))
        return std::nullopt;
    const double value = std::strtod(text.c_str(), nullptr);
    // A run of digits too long for a double becomes infinity and is refused here too, so the
    // callers' rounding stays in range.
    if (!(value * 1000.0 <= static_cast<double>(kLongestTimeMs)))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> parse_time_ms(const std::string& text, bool bare_seconds)
{
    const bool with_s = !text.empty() && text.back() == 's';
    // With bare_seconds "90" is 90000 ms; without it, "90" reaches the colon form below and is
    // refused for having one part.
    if (bare_seconds && !with_s && text.find(':') == std::string::npos) {
        const auto seconds = parse_seconds(text);
        if (!seconds)
            return std::nullopt;
        return static_cast<std::uint64_t>(std::llround(*seconds * 1000.0));
    }
    // The s goes with plain seconds only: "1:30s" fails because of its colon.
    if (with_s) {
        const auto seconds = parse_seconds(text.substr(0, text.size() - 1));
        if (!seconds)
            return std::nullopt;
        return static_cast<std::uint64_t>(std::llround(*seconds * 1000.0));
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
        parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    std::uint64_t minutes_total = 0;
    // Takes all parts but the seconds: for "1:02:03.5" the total goes from 1 to 62 minutes, and
    // the result is 3723500 ms.
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        // Digits only, and few enough that no sum below can wrap.
        if (!all_digits(parts[k]) || parts[k].size() > 12)
            return std::nullopt;
        minutes_total = minutes_total * 60 + std::strtoull(parts[k].c_str(), nullptr, 10);
    }
    const auto seconds = parse_seconds(parts.back());
    // Minutes are held below 60 only when hours are given, so "90:00" is a valid hour and a half.
    if (!seconds || *seconds >= 60.0 || (parts.size() == 3 && std::strtoull(parts[1].c_str(), nullptr, 10) >= 60))
        return std::nullopt;
    // The limit is 71582 whole minutes; checking it first keeps the multiplication below from
    // wrapping.
    if (minutes_total > kLongestTimeMs / 60000)
        return std::nullopt;
    const std::uint64_t ms = minutes_total * 60000 + static_cast<std::uint64_t>(std::llround(*seconds * 1000.0));
    // Seconds can still pass the limit within the last minute: "71582:47.295" is the longest time
    // accepted.
    if (ms > kLongestTimeMs)
        return std::nullopt;
    return ms;
}

}  // namespace sondrel
