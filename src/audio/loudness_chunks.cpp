/*
 * Measures a recording in separate chunks and joins the parts into the loudness, range and true
 * peak of the whole. LoudnessChunkPlan cuts the samples on a grid of tenths of a second. Each
 * ChunkLoudness takes its lead-in and its own samples in order through add, keeps block energies
 * and a peak, and drops its library state in finish. merge then applies the relative gates, which
 * depend on the mean over all chunks and so cannot be applied earlier.
 */
#include "audio/loudness_chunks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/ebur128_state.h"
#include "audio/true_peak.h"

namespace sondrel {

namespace {

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();

// In tenths (libebur128's 100 ms at the rate).
constexpr std::uint64_t kTenthsASecond = 10;
// Gating blocks last 400 ms, short-term blocks 3 s, and a short-term block is taken once a second.
constexpr std::uint64_t kGatingTenths = 4;
constexpr std::uint64_t kShortTermTenths = 30;
constexpr std::uint64_t kShortTermHopTenths = 10;
constexpr std::uint64_t kLeadInTenths = 40;  // before a chunk: a short-term block and the filters' settling

// BS.1770-4's gates, and libebur128's -0.691 dB from mean square to LUFS.
constexpr double kAbsoluteGateLufs = -70;
constexpr double kRelativeGateLu = -10;
constexpr double kRangeRelativeGateLu = -20;
constexpr double kRangeLowPercentile = 0.10;
constexpr double kRangeHighPercentile = 0.95;
constexpr double kLoudnessOffsetDb = -0.691;

// Silence measures as minus infinity and becomes energy 0, which the absolute gate turns away; -70
// LUFS comes to about 1.17e-7.
double energy_of_loudness(double lufs)
{
    return std::isfinite(lufs) ? std::pow(10.0, (lufs - kLoudnessOffsetDb) / 10) : 0.0;
}

double loudness_of_energy(double energy)
{
    return 10 * std::log10(energy) + kLoudnessOffsetDb;
}

double ratio_of_db(double db)
{
    return std::pow(10.0, db / 10);
}

// Integrated loudness of blocks already through the absolute gate.
double gated_loudness(const std::vector<double>& energies)
{
    if (energies.empty())
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (double e : energies)
        sum += e;
    // The gate is a tenth of the mean energy (-10 dB). For energies 1, 1 and 0.01 the mean is 0.67
    // and the gate 0.067, so 0.01 drops out and the result is -0.691 LUFS.
    const double relative_gate = sum / static_cast<double>(energies.size()) * ratio_of_db(kRelativeGateLu);
    double gated = 0;
    std::size_t counted = 0;
    for (double e : energies)
        if (e >= relative_gate) {
            gated += e;
            ++counted;
        }
    return counted ? loudness_of_energy(gated / static_cast<double>(counted))
                   : -std::numeric_limits<double>::infinity();
}

// Loudness range of short-term blocks already through the absolute gate.
double loudness_range(std::vector<double> energies)
{
    if (energies.empty())
        return 0;
    std::sort(energies.begin(), energies.end());
    double sum = 0;
    for (double e : energies)
        sum += e;
    const double relative_gate = sum / static_cast<double>(energies.size()) * ratio_of_db(kRangeRelativeGateLu);
    const auto kept = std::lower_bound(energies.begin(), energies.end(), relative_gate);
    const auto count = static_cast<std::size_t>(energies.end() - kept);
    if (count == 0)
        return 0;
    auto at_percentile = [&](double p) {
        // Nearest rank among the sorted blocks that passed the gate: of 101, the low mark is index
        // 10 and the high mark index 95.
        return *(kept + static_cast<std::ptrdiff_t>(static_cast<double>(count - 1) * p + 0.5));
    };
    return loudness_of_energy(at_percentile(kRangeHighPercentile)) -
           loudness_of_energy(at_percentile(kRangeLowPercentile));
}

}  // namespace

// The tenth is rounded as libebur128 rounds its own: 11025 Hz gives 1103 samples, 44100 Hz gives
// 4410.
LoudnessChunkPlan::LoudnessChunkPlan(unsigned long rate, std::uint64_t estimated_samples, unsigned chunk_seconds)
    : rate_(rate), tenth_((rate + 5) / 10)
{
    chunk_ = std::max(chunk_seconds, kShortestChunkSeconds) * kTenthsASecond * tenth_;
    // Rounds down, and the last chunk takes the rest: 10,000,000 samples in chunks of 2,646,000
    // (60 s at 44.1 kHz) make 3. There is at least one chunk, even for an estimate of 0.
    count_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, chunk_ ? estimated_samples / chunk_ : 1));
}

std::uint64_t LoudnessChunkPlan::start(std::size_t k) const
{
    return k * chunk_;
}

std::uint64_t LoudnessChunkPlan::needs_from(std::size_t k) const
{
    // The subtraction is unsigned, so it relies on kShortestChunkSeconds being no less than the 4
    // s lead-in.
    return k == 0 ? 0 : start(k) - kLeadInTenths * tenth_;
}

std::uint64_t LoudnessChunkPlan::needs_to(std::size_t k) const
{
    // The last chunk has no end, so samples beyond a low estimate are still measured.
    return last(k) ? kUnbounded : start(k + 1);
}

struct ChunkLoudness::Impl {
    unsigned channels;
    unsigned long rate;
    std::uint64_t tenth;
    std::uint64_t feeds_from = 0;  // where the state starts
    std::uint64_t owns_from = 0;   // blocks ending after here, up to owns_to, are the chunk's
    std::uint64_t owns_to = kUnbounded;
    std::uint64_t fed_to = 0;
    Ebur128State state;  // made with the first sample, gone with finish()
    std::vector<double> gating;      // block energies through the absolute gate
    std::vector<double> short_term;  // the same of short-term blocks
    TruePeakMeter peak;
    bool failed = false;

    Impl(unsigned channel_count, unsigned long sample_rate, std::uint64_t tenth_frames)
        : channels(channel_count), rate(sample_rate), tenth(tenth_frames), peak(channel_count)
    {
    }

    // Samples [fed_to, fed_to + count) into the state, and the blocks that
    // end with them taken down.
    bool feed(const float* samples, std::size_t count)
    {
        while (count > 0) {
            // Pieces stop at tenths counted from the start of the recording, so each chunk reads
            // its blocks where a single pass would. At 4410 a tenth, 1152 samples from 4000 go in
            // as 410 and 742, with the blocks read in between.
            const std::uint64_t next_end = (fed_to / tenth + 1) * tenth;
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, next_end - fed_to));
            if (ebur128_add_frames_float(state.get(), samples, piece) != EBUR128_SUCCESS)
                return false;
            samples += piece * channels;
            count -= piece;
            fed_to += piece;
            // Blocks of the lead-in are passed over, and one ending exactly on a border belongs to
            // the earlier chunk, so none counts twice.
            if (fed_to == next_end && fed_to > owns_from && fed_to <= owns_to && !take_blocks())
                return false;
        }
        return true;
    }

    bool take_blocks()
    {
        // Counted from the start of the recording, so the first chunk waits for a whole 400 ms or
        // 3 s; later chunks have had that much from their lead-in.
        const std::uint64_t tenths = fed_to / tenth;
        const double gate = energy_of_loudness(kAbsoluteGateLufs);
        double lufs = 0;
        if (tenths >= kGatingTenths) {
            if (ebur128_loudness_momentary(state.get(), &lufs) != EBUR128_SUCCESS)
                return false;
            if (const double e = energy_of_loudness(lufs); e >= gate)
                gating.push_back(e);
        }
        if (tenths >= kShortTermTenths && tenths % kShortTermHopTenths == 0) {
            if (ebur128_loudness_shortterm(state.get(), &lufs) != EBUR128_SUCCESS)
                return false;
            if (const double e = energy_of_loudness(lufs); e >= gate)
                short_term.push_back(e);
        }
        return true;
    }
};

ChunkLoudness::ChunkLoudness(const LoudnessChunkPlan& plan, std::size_t k, unsigned channels)
    : impl_(std::make_unique<Impl>(channels, plan.rate(), plan.tenth()))
{
    Impl& m = *impl_;
    m.feeds_from = plan.needs_from(k);
    m.owns_from = plan.start(k);
    m.owns_to = plan.needs_to(k);
    m.fed_to = m.feeds_from;
}

ChunkLoudness::~ChunkLoudness() = default;
ChunkLoudness::ChunkLoudness(ChunkLoudness&&) noexcept = default;
ChunkLoudness& ChunkLoudness::operator=(ChunkLoudness&&) noexcept = default;

bool ChunkLoudness::add(std::uint64_t at, const float* samples, std::size_t frames)
{
    Impl& m = *impl_;
    if (m.failed)
        return false;
    // The true peak of the chunk's own samples, after those before as history.
    const std::uint64_t end = at + frames;
    // With owns_from at 2,646,000, a run of 1152 samples from 2,645,000 splits into 1000 of
    // history and 152 that count.
    const std::uint64_t history_end = std::clamp(m.owns_from, at, end);
    const std::uint64_t own_end = std::clamp(m.owns_to, history_end, end);
    m.peak.prime(samples, static_cast<std::size_t>(history_end - at));
    m.peak.add(samples + (history_end - at) * m.channels, static_cast<std::size_t>(own_end - history_end));

    // The state takes the samples from where it starts on, without a gap:
    // samples that skip some cannot be measured as one pass would.
    const std::uint64_t from = std::max(at, m.fed_to);
    const std::uint64_t to = std::min(end, m.owns_to);
    if (from >= to)
        return true;
    // Comes after the empty-range return, so samples wholly before fed_to or past owns_to never
    // mark the chunk failed.
    if (at > m.fed_to) {
        m.failed = true;
        return false;
    }
    if (!m.state) {
        m.state.reset(ebur128_init(m.channels, m.rate, EBUR128_MODE_S));
        m.failed = !m.state;
    }
    // After a failed ebur128_init the feed is skipped, so it never meets a null state. failed
    // stays set, and merge then gives no result.
    m.failed = m.failed || !m.feed(samples + (from - at) * m.channels, static_cast<std::size_t>(to - from));
    return !m.failed;
}

// Frees the library state but keeps the energies and the peak for merge. Nothing may be added
// afterwards: add would start a new state that lacks the earlier samples.
void ChunkLoudness::finish()
{
    impl_->state.reset();
}

std::optional<Loudness> ChunkLoudness::merge(const std::vector<ChunkLoudness>& chunks)
{
    std::vector<double> gating;
    std::vector<double> short_term;
    double peak = 0;
    bool any = false;
    // One failed chunk voids the whole, as does a set that received no samples. Silence does give
    // a result, with minus infinity as its loudness and a range of 0.
    for (const ChunkLoudness& chunk : chunks) {
        const Impl& m = *chunk.impl_;
        if (m.failed)
            return std::nullopt;
        any = any || m.fed_to > m.feeds_from;
        gating.insert(gating.end(), m.gating.begin(), m.gating.end());
        short_term.insert(short_term.end(), m.short_term.begin(), m.short_term.end());
        peak = std::max(peak, m.peak.peak());
    }
    if (!any)
        return std::nullopt;
    Loudness result;
    result.integrated_lufs = gated_loudness(gating);
    result.range_lu = loudness_range(std::move(short_term));
    result.true_peak_dbtp = dbtp_of_peak(peak);
    return result;
}

}  // namespace sondrel
