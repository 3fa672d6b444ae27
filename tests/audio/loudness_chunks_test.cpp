#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "audio/loudness_chunks.h"
#include "audio/loudness_meter.h"

namespace sondrel {
namespace {

// Noise whose level jumps every 0.7 s between loud, soft and silent, so
// gating blocks on either side of the gates fall at every chunk edge.
std::vector<float> programme(unsigned long rate, unsigned channels, double seconds, float offset)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const float levels[] = {0.3f, 0.02f, 0.0f, 0.5f, 0.001f, 0.1f, 0.9f};
    const float quiet = offset > 0 ? 0.01f : 1.0f;
    const auto frames = static_cast<std::size_t>(seconds * static_cast<double>(rate));
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
        const float level = quiet * levels[(i * 10 / (rate * 7)) % std::size(levels)];
        for (unsigned c = 0; c < channels; ++c)
            samples[i * channels + c] = offset + std::clamp(level * noise(random) * (c ? 0.7f : 1.0f), -1.5f, 1.5f);
    }
    return samples;
}

TEST(LoudnessChunks, MergedChunksMeasureAsOnePass)
{
    struct Case {
        unsigned long rate;
        unsigned channels;
        double seconds;
        unsigned chunk_seconds;
        float offset = 0;
    };
    // 11025 Hz: libebur128's tenth (1103 samples) is no exact 100 ms. An
    // offset near full scale: a peak meter started cold on it rings above it.
    for (const Case& c : {Case{44100, 2, 41.3, 5}, Case{22050, 1, 33.0, 6}, Case{11025, 2, 27.9, 5},
                          Case{48000, 2, 9.0, 5}, Case{32000, 1, 12.5, 5, 0.8f}}) {
        SCOPED_TRACE(c.rate);
        const std::vector<float> samples = programme(c.rate, c.channels, c.seconds, c.offset);
        const std::size_t frames = samples.size() / c.channels;

        LoudnessMeter whole;
        ASSERT_TRUE(whole.add(samples.data(), frames, c.channels, c.rate));
        const std::optional<Loudness> one = whole.finish();
        ASSERT_TRUE(one);

        const LoudnessChunkPlan plan(c.rate, frames, c.chunk_seconds);
        ASSERT_EQ(plan.count(), static_cast<std::size_t>(c.seconds / c.chunk_seconds));
        std::vector<ChunkLoudness> chunks;
        for (std::size_t k = 0; k < plan.count(); ++k) {
            chunks.emplace_back(plan, k, c.channels);
            // Given from a little before what it needs, in uneven pieces.
            const std::uint64_t from = plan.needs_from(k) > 777 ? plan.needs_from(k) - 777 : 0;
            const std::uint64_t to = plan.last(k) ? frames : std::min<std::uint64_t>(plan.needs_to(k) + 1000, frames);
            for (std::uint64_t at = from; at < to;) {
                const std::uint64_t n = std::min<std::uint64_t>(1153 + at % 700, to - at);
                ASSERT_TRUE(chunks.back().add(at, samples.data() + at * c.channels, n));
                at += n;
            }
            chunks.back().finish();
        }
        const std::optional<Loudness> merged = ChunkLoudness::merge(chunks);
        ASSERT_TRUE(merged);
        EXPECT_NEAR(merged->integrated_lufs, one->integrated_lufs, 1e-6);
        EXPECT_NEAR(merged->range_lu, one->range_lu, 1e-6);
        EXPECT_EQ(merged->true_peak_dbtp, one->true_peak_dbtp);
    }
}

TEST(LoudnessChunks, SkippedSamplesAndChunksWithoutSoundMeasureNothing)
{
    const LoudnessChunkPlan plan(44100, 44100 * 20, 5);
    ASSERT_EQ(plan.count(), 4u);
    const std::vector<float> samples = programme(44100, 2, 20, 0);
    // Chunk 1 given its lead-in, then samples a second later: a gap it cannot measure across.
    ChunkLoudness gapped(plan, 1, 2);
    const std::uint64_t from = plan.needs_from(1);
    ASSERT_TRUE(gapped.add(from, samples.data() + from * 2, 44100));
    EXPECT_FALSE(gapped.add(from + 2 * 44100, samples.data() + (from + 2 * 44100) * 2, 44100));
    std::vector<ChunkLoudness> with_gap;
    with_gap.push_back(std::move(gapped));
    EXPECT_FALSE(ChunkLoudness::merge(with_gap));
    // Chunks that never got a sample.
    std::vector<ChunkLoudness> silent;
    for (std::size_t k = 0; k < plan.count(); ++k)
        silent.emplace_back(plan, k, 2);
    EXPECT_FALSE(ChunkLoudness::merge(silent));
}

}  // namespace
}  // namespace sondrel
