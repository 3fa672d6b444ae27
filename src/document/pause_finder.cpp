#include "document/pause_finder.h"

#include <array>

#include "document/sondrel_doc.h"

namespace sondrel {
namespace {

std::uint16_t level_of(const CSondrelDoc& doc, std::uint32_t i)
{
    return static_cast<std::uint16_t>(doc.GetFrameLevel(i) & ~CSondrelDoc::kEditPointBit);
}

}  // namespace

std::uint16_t typical_level(const CSondrelDoc& doc)
{
    std::array<std::uint64_t, 256> counts{};
    std::uint64_t sounding = 0;
    const std::uint32_t n = doc.GetFrameCount();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint16_t level = level_of(doc, i);
        if (level > 0 && level < counts.size()) {
            ++counts[level];
            ++sounding;
        }
    }
    std::uint64_t seen = 0;
    for (std::size_t level = 1; level < counts.size(); ++level) {
        seen += counts[level];
        if (2 * seen >= sounding && sounding > 0)
            return static_cast<std::uint16_t>(level);
    }
    return 0;
}

std::uint16_t quiet_below(const CSondrelDoc& doc, const PauseRule& rule)
{
    if (rule.below)
        return *rule.below;
    const int typical = typical_level(doc);
    return static_cast<std::uint16_t>(typical > kDefaultPauseDepth ? typical - kDefaultPauseDepth : 1);
}

std::vector<Pause> find_pauses(const CSondrelDoc& doc, const PauseRule& rule)
{
    std::vector<Pause> pauses;
    const std::uint16_t below = quiet_below(doc, rule);
    const std::uint32_t n = doc.GetFrameCount();
    std::uint32_t i = 0;
    while (i < n) {
        if (level_of(doc, i) >= below) {
            ++i;
            continue;
        }
        const std::uint32_t first = i;
        while (i < n && level_of(doc, i) < below)
            ++i;
        Pause pause{first, i - 1, doc.GetTimeAt(first), doc.GetTimeAt(i)};
        if (pause.end_ms - pause.start_ms >= rule.min_ms)
            pauses.push_back(pause);
    }
    return pauses;
}

std::vector<std::pair<std::uint32_t, std::string>> pause_markers(const CSondrelDoc& doc, const PauseRule& rule)
{
    std::vector<std::pair<std::uint32_t, std::string>> markers;
    for (const Pause& pause : find_pauses(doc, rule))
        markers.emplace_back(doc.FirstFrameStartingAt((pause.start_ms + pause.end_ms) / 2, pause.first),
                             "Pause " + std::to_string(markers.size() + 1));
    return markers;
}

}  // namespace sondrel
