/*
 * Parses the text forms the commands share: a range written as two ends around a dash, and a list
 * separated by commas. A range is either frame indexes or times and is checked here for form and
 * order only; fitting it to a document is left to the caller.
 */
#include "cli/range_spec.h"

#include "document/display_text.h"

#include <cstdlib>
#include <limits>
#include <sstream>

namespace sondrel::cli {

std::optional<RangeSpec> parse_range(const std::string& text, std::string* refusal)
{
    // Callers that do not want the reason may pass a null pointer.
    const auto refuse = [refusal](const char* why) {
        if (refusal)
            *refusal = why;
        return std::optional<RangeSpec>();
    };
    const char* const not_a_range = "not a range (A-B frame indexes, or T1-T2 times)";
    const char* const reversed = "the end lies before the start";
    // Exactly one dash is allowed, so neither end can carry a minus sign: "-5" means from the
    // start to frame 5.
    const auto dash = text.find('-');
    if (dash == std::string::npos || text.find('-', dash + 1) != std::string::npos)
        return refuse(not_a_range);
    const std::string a = text.substr(0, dash);
    const std::string b = text.substr(dash + 1);
    if (a.empty() && b.empty())
        return refuse(not_a_range);
    // An end left out is the document's end; a start left out its start
    // (so only two ends given can be the wrong way round).
    constexpr std::uint64_t kOpen = std::numeric_limits<std::uint64_t>::max();
    RangeSpec range;
    // Both ends must be plain digits to count as frames. In "10-0:20" the second is not, so the 10
    // is read as a time too.
    if ((a.empty() || all_digits(a)) && (b.empty() || all_digits(b))) {
        range.first = a.empty() ? 0 : std::strtoull(a.c_str(), nullptr, 10);
        // A number too large for 64 bits comes back from strtoull as the largest value, which is
        // kOpen, and so acts as an end left out.
        range.last = b.empty() ? kOpen : std::strtoull(b.c_str(), nullptr, 10);
        // Equal frame indexes pass, as "5-5" is the single frame 5. Equal times are refused
        // further down because no time lies between them.
        if (range.first > range.last)
            return refuse(reversed);
        return range;
    }
    const auto from = a.empty() ? std::optional<std::uint64_t>(0) : parse_time_ms(a);
    const auto to = b.empty() ? std::optional<std::uint64_t>(kOpen) : parse_time_ms(b);
    if (!from || !to)
        return refuse(not_a_range);
    if (*from > *to)
        return refuse(reversed);
    if (*from == *to)
        return refuse(a.empty() ? not_a_range : "the end is the start: the range holds nothing");
    range.by_time = true;
    range.first = *from;
    range.last = *to;
    return range;
}

std::vector<std::string> comma_separated(const std::string& text)
{
    // "\," is a comma within an item, "\\" a backslash.
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    std::string part;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // A backslash before any other character, or at the very end, is kept as it stands.
        if (text[k] == '\\' && k + 1 < text.size() && (text[k + 1] == ',' || text[k + 1] == '\\')) {
            part += text[++k];
        } else if (text[k] == ',') {
            parts.push_back(part);
            part.clear();
        } else {
            part += text[k];
        }
    }
    // "a," gives one item and "a,,b" gives three, the middle one empty. In "a\," the last comma
    // belongs to the item, so the text ends in a comma but part is not empty and is still added.
    if (!part.empty() || text.back() != ',')
        parts.push_back(part);  // a comma at the end ends the list
    return parts;
}

}  // namespace sondrel::cli
