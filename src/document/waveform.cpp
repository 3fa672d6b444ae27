/*
 * Keeps the loudness picture of a frame list: low, high and rms for every granule and channel,
 * with coarser levels above, each block summing kFan blocks below, so that a span of any length is
 * answered from few blocks. Measurements are written into level 0 through blocks_of, and
 * build_levels must then run before span can see them. After an edit or a save, followed and
 * saved_as carry blocks over to the new list instead of losing them. The known_ state of each
 * frame tells which blocks are exact, which are only scaled or moved, and which still have to be
 * measured.
 */
#include "document/waveform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

namespace sondrel {

namespace {

// Adding 1 to it wraps to 0, a real place, so it has to be tested for before any arithmetic.
constexpr std::uint32_t kNowhere = std::numeric_limits<std::uint32_t>::max();

// The clamp is symmetric, so a low value can be negated into a peak without leaving the range.
std::int16_t to_unit(float x)
{
    const float v = std::round(x * kWaveUnit);
    return static_cast<std::int16_t>(std::clamp(v, -32767.0f, 32767.0f));
}

// Level counts here: a frame whose gain was changed no longer sounds the same, though it is still
// the same source frame.
bool same_sound(const FrameRef& a, const FrameRef& b)
{
    return a.source == b.source && a.index == b.index && a.level == b.level;
}

// Where each source frame stood in a list (its first place).
class Places {
public:
    explicit Places(const FrameList& frames)
    {
        for (std::uint32_t i = 0; i < frames.count(); ++i) {
            const FrameRef& ref = frames.get(i);
            std::vector<std::uint32_t>& at = of(ref.source);
            if (at.size() <= ref.index)
                at.resize(ref.index + 1, kNowhere);
            // A frame that occurs more than once keeps its first place: for source frames 5, 6, 5
            // the table says 0 for 5 and 1 for 6.
            if (at[ref.index] == kNowhere)
                at[ref.index] = i;
        }
    }
    // Not const, because looking up a source for the first time adds an empty table for it.
    std::uint32_t find(const FrameRef& ref)
    {
        const std::vector<std::uint32_t>& at = of(ref.source);
        return ref.index < at.size() ? at[ref.index] : kNowhere;
    }

private:
    std::vector<std::uint32_t>& of(const FrameSource* source)
    {
        // Neighbouring frames mostly share a source, so the hash lookup is made only where the
        // source changes. The kept pointer survives later insertions, as unordered_map does not
        // move its elements.
        if (source != last_source_) {
            last_source_ = source;
            last_ = &places_[source];
        }
        return *last_;
    }

    std::unordered_map<const FrameSource*, std::vector<std::uint32_t>> places_;
    const FrameSource* last_source_ = nullptr;
    std::vector<std::uint32_t>* last_ = nullptr;
};

WaveBlock scaled(WaveBlock block, float factor)
{
    if (!block.known())
        return block;
    block.low = to_unit(static_cast<float>(block.low) / kWaveUnit * factor);
    block.high = to_unit(static_cast<float>(block.high) / kWaveUnit * factor);
    // rms is already in wave units, so it takes the factor directly; low and high go back to unit
    // range first because to_unit multiplies by kWaveUnit.
    block.rms = static_cast<std::uint16_t>(std::min(std::round(static_cast<float>(block.rms) * factor), 65535.0f));
    return block;
}

}  // namespace

// A mean square that rounding has left just below 0 counts as 0, since its root would be NaN.
WaveBlock wave_block(float low, float high, double mean_square)
{
    const double rms = std::round(std::sqrt(std::max(mean_square, 0.0)) * kWaveUnit);
    return {to_unit(low), to_unit(high), static_cast<std::uint16_t>(std::min(rms, 65535.0))};
}

Waveform::Waveform(const FrameList& frames, unsigned granules, unsigned channels)
    : frames_(frames), known_(frames.count(), Known::not_yet), granules_(granules), channels_(channels)
{
    // Blocks lie by frame, then granule, then channel: with 2 granules and 2 channels, frame 3
    // starts at block 12. Only level 0 exists until build_levels runs.
    levels_.emplace_back(static_cast<std::size_t>(frames.count()) * granules * channels, kUnknownBlock);
}

bool Waveform::all_exact() const
{
    return std::all_of(known_.begin(), known_.end(), [](Known k) { return k == Known::exactly; });
}

// Writing through the span changes neither known_ nor the coarser levels. The frame index is not
// checked.
std::span<WaveBlock> Waveform::blocks_of(std::uint32_t frame)
{
    const std::size_t n = std::size_t{granules_} * channels_;
    return {levels_[0].data() + frame * n, n};
}

std::span<const WaveBlock> Waveform::blocks_of(std::uint32_t frame) const
{
    const std::size_t n = std::size_t{granules_} * channels_;
    return {levels_[0].data() + frame * n, n};
}

bool Waveform::is_of(const FrameList& frames) const
{
    if (empty() || frames.count() != frames_.count())
        return empty() && frames.count() == 0;
    for (std::uint32_t i = 0; i < frames.count(); ++i)
        if (!same_sound(frames.get(i), frames_.get(i)))
            return false;
    return true;
}

// Finds for each new frame the old place it came from and takes its blocks from there. They stay
// as good as they were only if level and preceding frames are unchanged; otherwise they become an
// estimate.
Waveform Waveform::followed(const FrameList& frames) const
{
    if (levels_.empty())
        return {};
    const std::uint32_t now_count = frames.count();
    const std::uint32_t was_count = frames_.count();
    // The frames an edit left at the end, standing as far from it as before.
    std::uint32_t tail = 0;
    while (tail < std::min(now_count, was_count) &&
           same_sound(frames.get(now_count - 1 - tail), frames_.get(was_count - 1 - tail)))
        ++tail;
    // Ignores level, so that a frame with changed gain finds its old blocks, which are then
    // scaled.
    auto stood_at = [&](std::uint32_t p, const FrameRef& ref) {
        return p < was_count && frames_.get(p).source == ref.source && frames_.get(p).index == ref.index;
    };
    std::optional<Places> places;  // only for frames that moved
    const std::size_t n = std::size_t{granules_} * channels_;
    std::vector<Known> known(frames.count(), Known::not_yet);
    std::vector<WaveBlock> blocks(frames.count() * n, kUnknownBlock);
    // Whether new frame i, standing where old frame p stood, has the same
    // frames before it (or the list's start at the same distance).
    auto same_context = [&](std::uint32_t i, std::uint32_t p) {
        // What an MPEG audio frame decodes to depends also on frames before it, so the same frame
        // after different neighbours needs measuring again. Where either list begins within this
        // distance, both must begin there, which is so only when i equals p.
        for (std::uint32_t d = 1; d <= kContextFrames; ++d) {
            if (i < d || p < d) {
                if (i != p)
                    return false;
                break;
            }
            if (!same_sound(frames.get(i - d), frames_.get(p - d)))
                return false;
        }
        return true;
    };
    std::uint32_t previous = kNowhere;  // where the frame before stood
    for (std::uint32_t i = 0; i < frames.count(); ++i) {
        const FrameRef& ref = frames.get(i);
        // A run goes on where it stood; frames before an edit stand where
        // they stood, those after it as far from the end; a paste's copies
        // find their own.
        std::uint32_t p = kNowhere;
        // Take ten different frames with 2..4 pasted at 6. New frame 6 is found at 2 through
        // places, and 7 and 8 follow as the run 3, 4. New frame 9 breaks the run; tail is 4 and
        // the counts are 13 and 10, so it stood at 9 + 10 - 13 = 6.
        if (previous != kNowhere && stood_at(previous + 1, ref)) {
            p = previous + 1;
        } else if (i + tail >= now_count && stood_at(i + was_count - now_count, ref)) {
            p = i + was_count - now_count;
        } else if (stood_at(i, ref)) {
            p = i;
        } else {
            if (!places)
                places.emplace(frames_);
            p = places->find(ref);
        }
        previous = p;
        if (p == kNowhere)
            continue;
        const FrameRef& was = frames_.get(p);
        const WaveBlock* from = levels_[0].data() + p * n;
        WaveBlock* to = blocks.data() + i * n;
        if (was.level == ref.level && same_context(i, p)) {
            std::copy(from, from + n, to);
            known[i] = known_[p];
            continue;
        }
        // Frames with an unchanged level but other neighbours come here too, and are marked scaled
        // so that inexact_runs lists them.
        const auto factor = static_cast<float>(gain_factor_of_steps(ref.level - was.level));
        std::transform(from, from + n, to, [factor](WaveBlock b) { return scaled(b, factor); });
        known[i] = known_[p] == Known::not_yet ? Known::not_yet : Known::scaled;
    }
    return built_like(frames, std::move(known), std::move(blocks));
}

// Old frames keep their blocks and state without a comparison of references, which now point into
// the saved file. Carriers before 0 and 3 of five frames give: carrier, 0, 1, 2, carrier, 3, 4.
// The positions must ascend, as they are walked once.
Waveform Waveform::saved_as(const FrameList& frames, const std::vector<std::uint32_t>& carriers_before) const
{
    if (levels_.empty() || frames.count() != frames_.count() + carriers_before.size())
        return {};
    const std::size_t n = std::size_t{granules_} * channels_;
    std::vector<Known> known;
    std::vector<WaveBlock> blocks;
    known.reserve(frames.count());
    blocks.reserve(frames.count() * n);
    auto carrier = carriers_before.begin();
    for (std::uint32_t i = 0; i < frame_count(); ++i) {
        for (; carrier != carriers_before.end() && *carrier == i; ++carrier) {
            known.push_back(Known::not_yet);
            blocks.insert(blocks.end(), n, kUnknownBlock);
        }
        known.push_back(known_[i]);
        blocks.insert(blocks.end(), levels_[0].begin() + static_cast<std::ptrdiff_t>(i * n),
                      levels_[0].begin() + static_cast<std::ptrdiff_t>((i + 1) * n));
    }
    // Carriers standing at the old frame count, after the last frame, are added here.
    for (; carrier != carriers_before.end(); ++carrier) {
        known.push_back(Known::not_yet);
        blocks.insert(blocks.end(), n, kUnknownBlock);
    }
    return built_like(frames, std::move(known), std::move(blocks));
}

// blocks must hold granules times channels entries for each frame, in level 0's order.
Waveform Waveform::built_like(const FrameList& frames, std::vector<Known> known, std::vector<WaveBlock> blocks) const
{
    Waveform next;
    next.frames_ = frames;
    next.known_ = std::move(known);
    next.granules_ = granules_;
    next.channels_ = channels_;
    next.levels_.push_back(std::move(blocks));
    next.build_levels();
    return next;
}

std::vector<FrameRun> Waveform::inexact_runs(std::uint32_t gap) const
{
    std::vector<FrameRun> runs;
    for (std::uint32_t i = 0; i < frame_count(); ++i) {
        if (known_[i] == Known::exactly)
            continue;
        // Exact frames inside a short gap are taken into the run: inexact frames 2, 3 and 7 with a
        // gap of 4 give the one run 2..7. A gap of 0 never joins, and 1 joins only direct
        // neighbours.
        if (!runs.empty() && i - runs.back().last <= gap)
            runs.back().last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

void Waveform::build_levels()
{
    if (levels_.empty())
        return;
    // Everything above level 0 is rebuilt, and both lists are cut together because known_below_[k
    // - 1] holds the counts of levels_[k].
    levels_.resize(1);
    known_below_.clear();
    while (levels_.back().size() > channels_) {
        // This reference is good only until the push_back below, which may move the levels; each
        // turn takes it anew.
        const std::vector<WaveBlock>& below = levels_.back();
        const std::size_t count_below = below.size() / channels_;
        const std::size_t count = (count_below + kFan - 1) / kFan;
        const std::size_t k = levels_.size() - 1;  // the level below's
        std::vector<WaveBlock> above(count * channels_, kUnknownBlock);
        std::vector<std::uint32_t> known(count, 0);
        for (std::size_t j = 0; j < count; ++j)
            for (unsigned c = 0; c < channels_; ++c) {
                WaveBlock sum = kUnknownBlock;
                double squares = 0;
                std::uint32_t granules = 0;
                for (std::size_t b = j * kFan; b < std::min(count_below, (j + 1) * kFan); ++b) {
                    const WaveBlock& block = below[b * channels_ + c];
                    const std::uint32_t weight = known_granules(k, b);
                    if (!block.known() || weight == 0)
                        continue;
                    sum.low = std::min(sum.low, block.low);
                    sum.high = std::max(sum.high, block.high);
                    // Squares are averaged, weighted by known granules, so unmeasured parts do not
                    // pull the rms down: 100 over 3 granules and 300 over 1 give the root of
                    // 120000 / 4, about 173.
                    squares += static_cast<double>(block.rms) * block.rms * weight;
                    granules += weight;
                }
                if (granules)
                    sum.rms = static_cast<std::uint16_t>(std::lround(std::sqrt(squares / granules)));
                above[j * channels_ + c] = sum;
                known[j] = granules;
            }
        levels_.push_back(std::move(above));
        known_below_.push_back(std::move(known));
    }
}

std::uint32_t Waveform::known_granules(std::size_t level, std::size_t block) const
{
    // The first channel answers for all, so the channels of a granule have to become known
    // together.
    if (level == 0)
        return levels_[0][block * channels_].known() ? 1 : 0;
    return known_below_[level - 1][block];
}

// Covers granules first up to but not including end; an end past the last granule is cut back.
WaveSpan Waveform::span(unsigned c, std::uint64_t first, std::uint64_t end) const
{
    WaveBlock extremes = kUnknownBlock;
    double squares = 0;
    double weight = 0;
    auto take = [&](std::size_t k, std::uint64_t j) {
        const WaveBlock& block = levels_[k][j * channels_ + c];
        const double granules = known_granules(k, j);
        if (!block.known() || granules == 0)
            return;
        extremes.low = std::min(extremes.low, block.low);
        extremes.high = std::max(extremes.high, block.high);
        squares += static_cast<double>(block.rms) * block.rms * granules;
        weight += granules;
    };
    if (!levels_.empty())
        end = std::min<std::uint64_t>(end, levels_[0].size() / channels_);
    // Climb the levels, taking the blocks that stick out at either end.
    for (std::size_t k = 0; first < end && k < levels_.size(); ++k) {
        // Both ends are trimmed to multiples of kFan, so that the rest is made of whole blocks one
        // level up. If kFan were 4, granules 3..16 would take 3 and 16 here, then blocks 1, 2 and
        // 3 of the next level: five blocks for fourteen granules.
        while (first < end && first % kFan != 0)
            take(k, first++);
        while (first < end && end % kFan != 0)
            take(k, --end);
        first /= kFan;
        end /= kFan;
    }
    WaveSpan span;
    // With nothing measured in the range the result stays marked unknown, which also avoids
    // dividing by a weight of 0.
    if (!extremes.known())
        return span;
    span.known = true;
    span.low = static_cast<float>(extremes.low) / kWaveUnit;
    span.high = static_cast<float>(extremes.high) / kWaveUnit;
    span.rms = static_cast<float>(std::sqrt(squares / weight) / kWaveUnit);
    return span;
}

// steps come on top of the gain already in the blocks. Unmeasured blocks are passed over, so the
// count covers only what is known so far; it reads level 0 alone and does not need build_levels.
FullScaleReach Waveform::reaching_full_scale(std::uint32_t first, std::uint32_t last, int steps) const
{
    FullScaleReach reach;
    const auto factor = static_cast<float>(gain_factor_of_steps(steps));
    for (std::uint32_t f = first; f <= last && f < frame_count(); ++f) {
        float peak = 0;
        for (const WaveBlock& b : blocks_of(f))
            if (b.known())
                peak = std::max({peak, -static_cast<float>(b.low), static_cast<float>(b.high)});
        if (peak / kWaveUnit * factor >= kClipLevel) {
            if (reach.frames++ == 0)
                reach.first = f;
        }
    }
    return reach;
}

std::size_t Waveform::bytes() const
{
    // Capacities are counted rather than sizes, since reserved room takes memory too.
    std::size_t total = known_.capacity() * sizeof(Known);
    for (const std::vector<WaveBlock>& level : levels_)
        total += level.capacity() * sizeof(WaveBlock);
    for (const std::vector<std::uint32_t>& counts : known_below_)
        total += counts.capacity() * sizeof(std::uint32_t);
    // The frames it is of, in pages of references.
    total += std::size_t{frames_.count()} * sizeof(FrameRef);
    return total;
}

}  // namespace sondrel
