/*
 * Finds quiet stretches of a document and turns them into marker positions. Two measures are used:
 * short-term levels in dBFS, taken from decoded sound or from a waveform already at hand, and the
 * levels stored with the frames. Either way a threshold comes from the rule or from the median of
 * the sounding parts, and runs below it that last long enough become pauses. find_pauses picks the
 * measure, with frame levels as the fallback when the short-term ones cannot be had.
 */
#include "document/pause_finder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "document/short_term_level.h"
#include "document/sondrel_doc.h"
#include "document/waveform.h"
#include "stream/side_info.h"

namespace sondrel {
namespace {

std::uint16_t level_of(const CSondrelDoc& doc, std::uint32_t i)
{
    // The edit point bit shares the value with the level; left in, it would make a quiet frame
    // beside an edit look loud.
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
        // Silent frames are left out so that long silences do not drag the median down.
        if (level > 0 && level < counts.size()) {
            ++counts[level];
            ++sounding;
        }
    }
    std::uint64_t seen = 0;
    for (std::size_t level = 1; level < counts.size(); ++level) {
        seen += counts[level];
        // The lower median: for levels 100, 100, 150 and 200, sounding is 4 and level 100 already
        // brings seen to 2, so 100 is returned. Without a sounding frame the loop runs out and
        // gives 0.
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
    // A typical level at or under the depth would give zero or less; with 1, frames of level 0
    // still count as quiet.
    return static_cast<std::uint16_t>(typical > kDefaultPauseDepth ? typical - kDefaultPauseDepth : 1);
}

double quiet_below_dbfs(const std::vector<float>& dbfs, const PauseRule& rule)
{
    if (rule.below_dbfs)
        return *rule.below_dbfs;
    std::vector<float> sounding;
    for (float level : dbfs)
        if (level > kProgrammeFloorDbfs)
            sounding.push_back(level);
    if (sounding.empty())
        return kQuietestPauseDbfs;
    const auto middle = sounding.begin() + static_cast<std::ptrdiff_t>(sounding.size() / 2);
    // Puts the median in its place without sorting the rest; for an even count it is the upper of
    // the two middle values.
    std::nth_element(sounding.begin(), middle, sounding.end());
    // The cap keeps a loud programme from having its moderately quiet passages taken for pauses.
    return std::min(static_cast<double>(*middle) - kPauseDepthDb, kQuietestPauseDbfs);
}

std::vector<Pause> pauses_in_levels(const CSondrelDoc& doc, const PauseRule& rule, const ShortTermLevels& levels)
{
    std::vector<Pause> pauses;
    const double below = quiet_below_dbfs(levels.dbfs, rule);
    const std::size_t n = levels.dbfs.size();
    std::size_t k = 0;
    while (k < n) {
        // The negated form sends a NaN level down the loud path as well. Were it let through, the
        // inner loop would not advance and the search would hang.
        if (!(levels.dbfs[k] < below)) {
            ++k;
            continue;
        }
        const std::size_t from = k;
        while (k < n && levels.dbfs[k] < below)
            ++k;
        const auto start_ms = static_cast<std::uint64_t>(std::llround(static_cast<double>(from) * levels.hop_ms));
        // The last quiet window starts at k - 1 hops and lasts window_ms more. With a hop of 100
        // ms and windows of 400 ms, quiet windows 10..14 span 1000 to 1800 ms.
        const auto end_ms =
            static_cast<std::uint64_t>(std::llround(static_cast<double>(k - 1) * levels.hop_ms + levels.window_ms));
        if (end_ms - start_ms < rule.min_ms)
            continue;
        // The frames that begin within it.
        const std::uint32_t first = doc.FirstFrameStartingAt(start_ms);
        // The search goes on from first, and the frame it finds is the one after the pause.
        const std::uint32_t after = doc.FirstFrameStartingAt(end_ms, first);
        if (first >= doc.GetFrameCount())
            continue;
        // When no frame begins inside the stretch, after equals first and the pause is given that
        // one frame.
        pauses.push_back({first, after > first ? after - 1 : first, start_ms, end_ms});
    }
    return pauses;
}

std::vector<Pause> pauses_in_waveform(const CSondrelDoc& doc, const Waveform& waveform, const PauseRule& rule)
{
    // A waveform with another frame count does not match the document, and its blocks would be
    // read for the wrong frames.
    if (waveform.empty() || waveform.frame_count() != doc.GetFrameCount())
        return {};
    const double rate = doc.GetFrameSampleRate(0);
    const double granule_ms = 1000.0 * SideInfoLayout::kGranuleSamples / rate;
    // The window is a whole number of granules, at least one. At 44100 Hz a granule lasts 13.06
    // ms, so a 400 ms window would become 31 granules, or 404.9 ms; window_ms below carries that
    // rounded length.
    const auto window = static_cast<std::size_t>(std::max(1.0, std::round(kShortTermWindowMs / granule_ms)));
    const unsigned channels = waveform.channels();
    // Each granule's mean square over its channels; -1 when not known.
    std::vector<double> squares;
    squares.reserve(std::size_t{waveform.frame_count()} * waveform.granules());
    for (std::uint32_t f = 0; f < waveform.frame_count(); ++f) {
        const auto blocks = waveform.blocks_of(f);
        for (unsigned g = 0; g < waveform.granules(); ++g) {
            double sum = 0;
            bool known = true;
            for (unsigned c = 0; c < channels; ++c) {
                // Blocks lie granule by granule with the channels side by side: in stereo, granule
                // 1 starts at index 2.
                const WaveBlock& b = blocks[g * channels + c];
                known = known && b.known();
                const double rms = b.rms / static_cast<double>(kWaveUnit);
                sum += rms * rms;
            }
            // A mean square cannot be negative, so -1 is free to mark a granule with an unknown
            // channel.
            squares.push_back(known ? sum / channels : -1);
        }
    }
    ShortTermLevels levels;
    levels.hop_ms = granule_ms;
    levels.window_ms = granule_ms * static_cast<double>(window);
    double sum = 0;
    std::size_t unknown = 0;
    for (std::size_t end = 0; end < squares.size(); ++end) {
        // Unknown granules are counted apart and add 0 to the sum, so the mark does not distort
        // it. With a window of 3, the first level comes at end = 2; at end = 3 granule 0 drops
        // out.
        unknown += squares[end] < 0 ? 1u : 0u;
        sum += std::max(squares[end], 0.0);
        if (end >= window) {
            unknown -= squares[end - window] < 0 ? 1u : 0u;
            sum -= std::max(squares[end - window], 0.0);
        }
        if (end + 1 < window)
            continue;
        // Adding and subtracting can leave a sum slightly below zero after loud sound, hence the
        // floor before the mean is taken.
        const double mean = std::max(sum, 0.0) / static_cast<double>(window);
        levels.dbfs.push_back(unknown ? 0.0f : dbfs_of_mean_square(mean));  // not decoded yet: sound
    }
    return pauses_in_levels(doc, rule, levels);
}

namespace {

std::vector<Pause> pauses_by_level(const CSondrelDoc& doc, const PauseRule& rule)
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
        // i is one past the last quiet frame, so its start time is the end of the pause, also when
        // i equals n.
        Pause pause{first, i - 1, doc.GetTimeAt(first), doc.GetTimeAt(i)};
        if (pause.end_ms - pause.start_ms >= rule.min_ms)
            pauses.push_back(pause);
    }
    return pauses;
}

}  // namespace

std::vector<Pause> find_pauses(const CSondrelDoc& doc, const PauseRule& rule,
                               const std::function<bool(std::uint32_t)>& go_on)
{
    // A threshold given as a frame level cannot be compared with dBFS and goes straight to the
    // frame levels. The count check keeps the last index from wrapping around in an empty
    // document.
    if (!rule.below && doc.GetFrameCount() > 0) {
        // Frames that cannot be decoded in one format are judged by their levels.
        const auto levels = short_term_levels(doc, 0, doc.GetFrameCount() - 1, go_on);
        // A failure falls through to the frame levels, while a success without a value ends the
        // search with no pauses.
        if (levels)
            return levels.value() ? pauses_in_levels(doc, rule, *levels.value()) : std::vector<Pause>{};
    }
    return pauses_by_level(doc, rule);
}

std::vector<std::pair<std::uint32_t, std::string>> pause_markers(const CSondrelDoc& doc, const PauseRule& rule,
                                                                 const std::function<bool(std::uint32_t)>& go_on)
{
    std::vector<std::pair<std::uint32_t, std::string>> markers;
    // Each marker goes to the first frame starting at or after the middle: a pause from 1000 to
    // 1800 ms is marked at 1400. Numbers start at 1.
    for (const Pause& pause : find_pauses(doc, rule, go_on))
        markers.emplace_back(doc.FirstFrameStartingAt((pause.start_ms + pause.end_ms) / 2, pause.first),
                             "Pause " + std::to_string(markers.size() + 1));
    return markers;
}

}  // namespace sondrel
