#include "cli/range_spec.h"

#include "document/display_text.h"

#include <cctype>
#include <cstdlib>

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

}  // namespace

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
