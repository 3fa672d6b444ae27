/*
 * Turns the text of the pause options into a PauseRule that the pause finder can use.
 * declare_pause_options registers the options, and pause_rule_of later parses what they received,
 * printing the reason itself when it returns nothing.
 */
#include "cli/pause_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "document/display_text.h"

namespace sondrel::cli {

namespace {

// The lowest short-term level a threshold may name: far under any noise floor.
constexpr double kLowestDbfs = -200;

// Compares without regard to case, but lowers only the text, so the unit must be passed in lower
// case. For "-45 dB" and "db" the number becomes "-45". A unit with nothing before it is refused.
bool ends_with_unit(const std::string& text, const std::string& unit, std::string& number)
{
    if (text.size() <= unit.size())
        return false;
    for (std::size_t k = 0; k < unit.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - unit.size() + k])) != unit[k])
            return false;
    number = text.substr(0, text.size() - unit.size());
    while (!number.empty() && number.back() == ' ')
        number.pop_back();
    return !number.empty();
}

}  // namespace

void declare_pause_options(Options& o, PauseOptions& options, Options::Option* with_flag)
{
    Options::Option* below =
        o.text("--below", options.below,
               "Quiet is sound whose short-term level (RMS over 100 ms) stays under this (-45dB); by default "
               "20 dB under the programme's median level, never above -40dB. A plain number 1..256 judges "
               "frames by their level instead (a step is 1.5 dB)");
    Options::Option* min = o.text_with_default("--min", options.min, "The shortest pause (2s, 2.5, 0:02)");
    // Tied to a flag, the two options are accepted only beside it; without one they stand alone.
    if (with_flag) {
        o.needs(below, with_flag);
        o.needs(min, with_flag);
    }
}

std::optional<PauseRule> pause_rule_of(const PauseOptions& options)
{
    PauseRule rule;
    const auto min_ms = parse_time_ms(options.min, true);
    if (!min_ms) {
        std::cerr << "sondrel-cli: not a length: '" << options.min << "' (2s, 2.5, 0:02)\n";
        return std::nullopt;
    }
    rule.min_ms = *min_ms;
    // No threshold was given, so the rule keeps its own default for it and only the length is set.
    if (options.below.empty())
        return rule;
    std::string number;
    const bool in_db = ends_with_unit(options.below, "dbfs", number) || ends_with_unit(options.below, "db", number);
    if (!in_db)
        number = options.below;
    char* end = nullptr;
    const double value = std::strtod(number.c_str(), &end);
    // strtod stops at the first character it cannot use, so "45x" leaves end on the x and is
    // refused.
    const bool whole = end && *end == '\0' && !number.empty();
    // A level relative to full scale is never positive: "-45dB" is taken, "45dB" is not. strtod
    // also reads "inf" and "nan", which isfinite turns away.
    if (in_db && whole && std::isfinite(value) && value <= 0 && value >= kLowestDbfs) {
        rule.below_dbfs = value;
        return rule;
    }
    // Without a unit only a whole frame level counts: "100" is taken, while "2.5" and "-45" are
    // refused.
    if (!in_db && whole && value == std::floor(value) && value >= 1 && value <= 256) {
        rule.below = static_cast<std::uint16_t>(value);
        return rule;
    }
    std::cerr << "sondrel-cli: not a threshold: '" << options.below
              << "' (a short-term level such as -45dB, or a frame level 1..256)\n";
    return std::nullopt;
}

}  // namespace sondrel::cli
