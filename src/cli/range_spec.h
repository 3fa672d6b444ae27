#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::cli {

// A --keep range: inclusive document frame indexes "A-B", or times "T1-T2"
// (mm:ss.fff, hh:mm:ss.fff or seconds with an s, e.g. 10.5s) meaning the
// frames whose start time lies in [T1, T2). Either end may be left out
// ("1:00:00-", "-10:00"): the range runs from the start or to the end.
struct RangeSpec {
    bool by_time = false;
    std::uint64_t first = 0;  // frame index, or ms
    std::uint64_t last = 0;   // frame index (inclusive), or ms (exclusive)
};

// Nothing for text that is no range; refusal, when given, then says why for
// the user (its ends the wrong way round, or no range at all).
std::optional<RangeSpec> parse_range(const std::string& text, std::string* refusal = nullptr);

// "a,b,c" as its parts (times, names); "\\," is a comma inside a part.
std::vector<std::string> comma_separated(const std::string& text);

}  // namespace sondrel::cli
