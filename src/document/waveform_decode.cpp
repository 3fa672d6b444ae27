/*
 * Backs each wanted run up to an earlier start, decodes the resulting stretches in chunks, and
 * boils each wanted granule down to one block per channel. The planned callback has to come before
 * take, since it stores the plan and makes one ChunkState per chunk; numbered, take and ended then
 * touch only the state of their own chunk. Lead frames pass through the decoder but their blocks
 * stay as they were. Marking frames exact and building the upper levels wait until the decode has
 * run to its end.
 */
#include "document/waveform_decode.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "stream/side_info.h"

namespace sondrel {

namespace {

// Frames decoded before a wanted run: those its first frame's sound
// depends on, and the one before them, which starts the decoder's overlap.
constexpr std::uint32_t kLeadFrames = Waveform::kContextFrames + 1;
constexpr unsigned kMaxChannels = 2;
constexpr std::uint32_t kGranule = SideInfoLayout::kGranuleSamples;

// What one chunk's thread gathers: the granule its samples are in.
struct ChunkState {
    // Rendered frame r is list frame numbers[r - first_frame]: with first_frame 40, rendered frame
    // 42 looks up numbers[2].
    std::uint64_t first_frame = 0;
    std::vector<std::int32_t> numbers;
    // The maximum equals no real granule start, so the first samples taken open a new granule.
    std::uint64_t granule_start = std::numeric_limits<std::uint64_t>::max();
    std::int32_t frame = -1;  // the list frame the granule is of; -1: not wanted here
    unsigned granule = 0;
    float low[kMaxChannels] = {};
    float high[kMaxChannels] = {};
    double squares[kMaxChannels] = {};
    // Counts samples per channel, not over all channels, so that squares[c] / count is a mean.
    std::uint32_t count = 0;
};

}  // namespace

WaveDecoded decode_waveform(const FramesSnapshot& snapshot, const std::vector<FrameRun>& wanted, Waveform& waveform,
                            const std::function<bool(std::uint32_t)>& go_on, const ChunkedDecodeSettings& settings)
{
    const std::uint32_t count = snapshot.frames.count();
    std::vector<std::uint8_t> is_wanted(count, 0);
    // Stretches to decode, each a wanted run and its lead; stretches that
    // meet are one, so that nothing inside them is rendered as a join.
    std::vector<FrameRun> stretches;
    for (const FrameRun& run : wanted) {
        // Refused before the waveform is touched. In a list without frames this catches every run.
        if (run.first > run.last || run.last >= count)
            return {WaveDecodeEnd::failed, "frames the document does not hold"};
        std::fill(is_wanted.begin() + run.first, is_wanted.begin() + run.last + 1, 1);
        // A run from frame 100 backs up to 97, then down to a multiple of kFramesInSynthesisTurn.
        // Runs near the start begin at 0, as the unsigned subtraction would wrap.
        std::uint32_t from = run.first >= kLeadFrames ? run.first - kLeadFrames : 0;
        from -= static_cast<std::uint32_t>(from % kFramesInSynthesisTurn);
        // Runs 10..20 and 22..30 become one stretch: the second backs up to 19 or earlier, which
        // is not past 21. Only the last stretch is compared and its first frame is kept, so this
        // relies on wanted being in order.
        if (!stretches.empty() && from <= stretches.back().last + 1)
            stretches.back().last = std::max(stretches.back().last, run.last);
        else
            stretches.push_back({from, run.last});
    }
    std::vector<Segment> runs;
    for (const FrameRun& stretch : stretches) {
        const std::vector<Segment> pieces = runs_within(snapshot.runs, stretch.first, stretch.last);
        runs.insert(runs.end(), pieces.begin(), pieces.end());
    }
    // Nothing to decode counts as done, and an empty waveform stays empty.
    if (runs.empty())
        return {};

    std::vector<ChunkState> states;
    std::uint32_t frame_samples = 0;
    unsigned channels = 0;
    bool other_format = false;
    std::optional<LoudnessChunkPlan> plan;
    ChunkConsumer consumer;
    consumer.planned = [&](const LoudnessChunkPlan& p, unsigned c, std::uint32_t samples) {
        plan = p;
        channels = c;
        frame_samples = samples;
        const unsigned granules = samples / kGranule;
        if (waveform.empty())
            waveform = Waveform(snapshot.frames, granules, channels);
        // Blocks are addressed by frame, granule and channel, so a waveform of another shape would
        // take them in the wrong places; more than kMaxChannels would overrun the arrays in
        // ChunkState.
        other_format = c > kMaxChannels || waveform.granules() != granules || waveform.channels() != channels ||
                       waveform.frame_count() != count;
        states.resize(p.count());
    };
    consumer.numbered = [&](std::size_t k, std::uint64_t first_frame, const std::vector<std::int32_t>& numbers) {
        states[k].first_frame = first_frame;
        states[k].numbers = numbers;
    };
    auto flush = [&](ChunkState& state) {
        // A granule that is not wanted has frame -1. The count test keeps the division below from
        // dividing by zero.
        if (state.frame < 0 || state.count == 0)
            return;
        const auto blocks = waveform.blocks_of(static_cast<std::uint32_t>(state.frame));
        for (unsigned c = 0; c < channels; ++c)
            blocks[state.granule * channels + c] = wave_block(state.low[c], state.high[c], state.squares[c] / state.count);
        // Forgetting the frame makes a second flush of the same granule do nothing.
        state.frame = -1;
    };
    // A chunk takes the granules that begin in it, whole: the frame decoded
    // after its last needed one completes the one that runs over its end.
    consumer.take = [&](std::size_t k, std::uint64_t at, const float* samples, std::size_t frames) {
        if (other_format)
            return false;
        ChunkState& state = states[k];
        const std::uint64_t owns_from = plan->start(k);
        const std::uint64_t owns_to = plan->needs_to(k);  // unbounded for the last
        for (std::size_t i = 0; i < frames;) {
            const std::uint64_t position = at + i;
            const std::uint64_t rendered = position / frame_samples;
            const auto in_frame = static_cast<std::uint32_t>(position % frame_samples);
            // A piece never crosses a granule's end. With granules of 576 samples and frames of
            // 1152, position 3000 is 696 into rendered frame 2, so its granule 1 began at 2880 and
            // the piece holds at most 456 samples.
            const std::size_t piece = std::min<std::size_t>(frames - i, kGranule - in_frame % kGranule);
            const std::uint64_t granule_start = position - in_frame % kGranule;
            if (granule_start != state.granule_start) {
                flush(state);
                state.granule_start = granule_start;
                // Where a granule starts decides whose it is, so one that runs over a chunk's edge
                // is not written by the chunk it merely ends in. Testing rendered against
                // first_frame first keeps the subtraction from wrapping.
                if (granule_start >= owns_from && granule_start < owns_to && rendered >= state.first_frame &&
                    rendered - state.first_frame < state.numbers.size()) {
                    const std::int32_t number = state.numbers[rendered - state.first_frame];
                    // Negative numbers stand for no list frame, and is_wanted leaves out the lead
                    // frames.
                    if (number >= 0 && static_cast<std::uint32_t>(number) < count && is_wanted[static_cast<std::uint32_t>(number)]) {
                        state.frame = number;
                        state.granule = in_frame / kGranule;
                        state.count = 0;
                        // Starting from the opposite extremes lets the first sample set both low
                        // and high. It has to be lowest() for high, because min() of a float is a
                        // small positive number.
                        std::fill(std::begin(state.low), std::end(state.low), std::numeric_limits<float>::max());
                        std::fill(std::begin(state.high), std::end(state.high), std::numeric_limits<float>::lowest());
                        std::fill(std::begin(state.squares), std::end(state.squares), 0.0);
                    }
                }
            }
            if (state.frame >= 0) {
                for (std::size_t s = i; s < i + piece; ++s)
                    for (unsigned c = 0; c < channels; ++c) {
                        const float x = samples[s * channels + c];
                        state.low[c] = std::min(state.low[c], x);
                        state.high[c] = std::max(state.high[c], x);
                        state.squares[c] += double{x} * x;
                    }
                state.count += static_cast<std::uint32_t>(piece);
            }
            i += piece;
        }
        return true;
    };
    consumer.ended = [&](std::size_t k) {
        // The last granule has no successor whose start would flush it.
        flush(states[k]);
        states[k].numbers = {};
    };
    // The show's first frame is drawn as a save writes it, after its preroll.
    ChunkedDecodeSettings as_saved = settings;
    as_saved.preroll_at_start = true;
    const ChunkedDecoding decoded = decode_in_chunks(snapshot.frames, runs, as_saved, consumer, go_on);
    // Tested before decoded.end, so that a mismatch found in planned is reported as such however
    // the decode ended.
    if (other_format)
        return {WaveDecodeEnd::not_one_format, {}};
    switch (decoded.end) {
    case ChunkedEnd::cancelled:
        return {WaveDecodeEnd::cancelled, {}};
    case ChunkedEnd::not_one_format:
        return {WaveDecodeEnd::not_one_format, {}};
    case ChunkedEnd::failed:
        return {WaveDecodeEnd::failed, decoded.why};
    case ChunkedEnd::done:
        break;
    }
    // Reached only when the decode is done, so other ends leave the marks alone. run.last is below
    // count, so i can step past it without wrapping.
    for (const FrameRun& run : wanted)
        for (std::uint32_t i = run.first; i <= run.last; ++i)
            waveform.mark_exact(i);
    waveform.build_levels();
    return {};
}

}  // namespace sondrel
