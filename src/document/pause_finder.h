#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sondrel {

class CSondrelDoc;

// Steps of 1.5 dB below the document's typical level that count as quiet
// when a pause is found by its frames' levels without a level given.
inline constexpr int kDefaultPauseDepth = 15;
// By the decoded sound, without a threshold given: quiet is this far under
// the programme's median short-term level, and never above kQuietestPauseDbfs.
// Room noise between the items of a talk show lies 30 to 60 dB under the
// voices; the softest syllables far less.
inline constexpr double kPauseDepthDb = 20;
inline constexpr double kQuietestPauseDbfs = -40;
// Windows quieter than this carry no programme (the median leaves them out).
inline constexpr double kProgrammeFloorDbfs = -70;

// How a pause is found: by the short-term level of the decoded sound (the
// default), or, given a frame level, by the frames' largest global_gain.
struct PauseRule {
    std::optional<std::uint16_t> below;     // a frame below this level is quiet
    std::optional<double> below_dbfs;       // sound below this short-term level is quiet
    std::uint64_t min_ms = 2000;            // the shortest pause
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
// The threshold under which sound is quiet for the rule, from the levels.
double quiet_below_dbfs(const std::vector<float>& dbfs, const PauseRule& rule);
struct ShortTermLevels;
// The pauses the levels show: each from the start of its first quiet window
// to the end of its last, with the document's frames that begin within it.
std::vector<Pause> pauses_in_levels(const CSondrelDoc& doc, const PauseRule& rule, const ShortTermLevels& levels);
class Waveform;
// The pauses a waveform of the document's frames shows, by the rule's
// short-term level (its threshold in dBFS, or the programme's): windows of
// about 100 ms, a granule apart. Frames not decoded yet count as sound.
std::vector<Pause> pauses_in_waveform(const CSondrelDoc& doc, const Waveform& waveform, const PauseRule& rule);
// The pauses, in order, lasting min_ms or longer: stretches whose short-term
// level stays under the threshold, or with a frame level given, runs of
// quiet frames (digital silence is level 0). Frames of more than one rate or
// channel count are judged by their levels, the depth under the typical one.
// go_on(done) is asked every few hundred frames decoded; when it says false
// the search stops and finds nothing.
std::vector<Pause> find_pauses(const CSondrelDoc& doc, const PauseRule& rule,
                               const std::function<bool(std::uint32_t)>& go_on = {});
// A marker in the middle of each pause (the first frame that starts at its
// middle time), named "Pause 1", "Pause 2"...
std::vector<std::pair<std::uint32_t, std::string>> pause_markers(const CSondrelDoc& doc, const PauseRule& rule,
                                                                 const std::function<bool(std::uint32_t)>& go_on = {});

}  // namespace sondrel
