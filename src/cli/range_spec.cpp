#include "cli/range_spec.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace sondrel::cli {

namespace {

bool all_digits(const std::string& text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Seconds with an optional fraction: "12", "12.5", "05.250".
std::optional<double> parse_seconds(const std::string& text)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint64_t> parse_time_ms(const std::string& text)
{
    if (!text.empty() && text.back() == 's') {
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
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
        if (!all_digits(parts[k]))
            return std::nullopt;
        minutes_total = minutes_total * 60 + std::strtoull(parts[k].c_str(), nullptr, 10);
    }
    const auto seconds = parse_seconds(parts.back());
    if (!seconds || *seconds >= 60.0 || (parts.size() == 3 && std::strtoull(parts[1].c_str(), nullptr, 10) >= 60))
        return std::nullopt;
    return minutes_total * 60000 + static_cast<std::uint64_t>(std::llround(*seconds * 1000.0));
}

std::optional<RangeSpec> parse_range(const std::string& text)
{
    const auto dash = text.find('-');
    if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos)
        return std::nullopt;
    const std::string a = text.substr(0, dash);
    const std::string b = text.substr(dash + 1);
    RangeSpec range;
    if (all_digits(a) && all_digits(b)) {
        range.first = std::strtoull(a.c_str(), nullptr, 10);
        range.last = std::strtoull(b.c_str(), nullptr, 10);
        if (range.first > range.last)
            return std::nullopt;
        return range;
    }
    const auto from = parse_time_ms(a);
    const auto to = parse_time_ms(b);
    if (!from || !to || *from >= *to)
        return std::nullopt;
    range.by_time = true;
    range.first = *from;
    range.last = *to;
    return range;
}

}  // namespace sondrel::cli
