#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sondrel {

class CSondrelDoc;

// Steps of 1.5 dB below the document's typical level that count as quiet
// when no level is given: room noise between the items of a talk show lies
// 20 to 40 dB below the voices, the softest syllables far less.
inline constexpr int kDefaultPauseDepth = 15;

struct PauseRule {
    std::optional<std::uint16_t> below;  // a frame below this level is quiet; none: the depth below
    std::uint64_t min_ms = 2000;         // the shortest pause
};

// A run of quiet frames first..last, from start_ms to end_ms.
struct Pause {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint64_t start_ms = 0;
    std::uint64_t end_ms = 0;
};

// The median level of the frames that carry sound (level above 0).
std::uint16_t typical_level(const CSondrelDoc& doc);
// The level a frame must stay below to be quiet under the rule.
std::uint16_t quiet_below(const CSondrelDoc& doc, const PauseRule& rule);
// The pauses, in order: runs of quiet frames (digital silence is level 0)
// lasting min_ms or longer.
std::vector<Pause> find_pauses(const CSondrelDoc& doc, const PauseRule& rule);
// A marker in the middle of each pause (the first frame that starts at its
// middle time), named "Pause 1", "Pause 2"...
std::vector<std::pair<std::uint32_t, std::string>> pause_markers(const CSondrelDoc& doc, const PauseRule& rule);

}  // namespace sondrel
