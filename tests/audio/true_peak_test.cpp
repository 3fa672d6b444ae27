#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/true_peak.h"

namespace sondrel {
namespace {

// A stereo sine at a quarter of the rate, sampled 45 degrees off its peaks:
// every sample is at 0.707 of the amplitude, the wave between them reaches it.
std::vector<float> quarter_rate_sine(std::size_t frames, double amplitude)
{
    std::vector<float> out;
    const double pi = std::acos(-1.0);
    for (std::size_t n = 0; n < frames; ++n) {
        const auto s = static_cast<float>(amplitude * std::sin(pi / 2 * static_cast<double>(n) + pi / 4));
        out.push_back(s);
        out.push_back(s / 2);
    }
    return out;
}

TEST(TruePeakMeter, FindsThePeakBetweenTheSamples)
{
    const std::vector<float> sine = quarter_rate_sine(4800, 0.9);
    TruePeakMeter meter(2);
    meter.add(sine.data(), 4800);
    // The samples say 0.636; the interpolator sees the wave's 0.9 (BS.1770's
    // filter is within a few tenths of a dB of the truth at this frequency).
    EXPECT_NEAR(20 * std::log10(meter.peak()), 20 * std::log10(0.9), 0.3);
    EXPECT_GT(meter.peak(), 0.8);
}

TEST(TruePeakMeter, EveryPhaseOfThePeakBetweenSamplesIsFound)
{
    // The wave's peak k/8 of a sample after a sample point, for every k: a
    // filter phase used at the wrong place reads it 0.6 dB low.
    const double pi = std::acos(-1.0);
    const double amplitude = 0.8;
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        std::vector<float> mono;
        for (int n = 0; n < 4800; ++n)
            mono.push_back(static_cast<float>(amplitude * std::cos(pi / 2 * (n - k / 8.0))));
        TruePeakMeter meter(1);
        meter.add(mono.data(), mono.size());
        EXPECT_NEAR(20 * std::log10(meter.peak()), 20 * std::log10(amplitude), 0.3);
    }
    // A single full-scale sample reads 0 dBTP.
    std::vector<float> click(4800, 0.0f);
    click[2400] = 1.0f;
    TruePeakMeter meter(1);
    meter.add(click.data(), click.size());
    EXPECT_NEAR(20 * std::log10(meter.peak()), 0.0, 0.05);
}

TEST(TruePeakMeter, BlocksOfAnySizeAndSkippedBlocksGiveTheSameResult)
{
    // Loud at first, then quieter: the quiet blocks are never filtered.
    std::vector<float> signal = quarter_rate_sine(2000, 0.9);
    const std::vector<float> quiet = quarter_rate_sine(3000, 0.3);
    signal.insert(signal.end(), quiet.begin(), quiet.end());
    // A louder stretch at the end must still be found, its first samples
    // filtered with the history the skipped blocks left.
    const std::vector<float> loud = quarter_rate_sine(500, 0.95);
    signal.insert(signal.end(), loud.begin(), loud.end());
    const std::size_t frames = signal.size() / 2;

    TruePeakMeter whole(2);
    whole.add(signal.data(), frames);
    for (std::size_t piece : {1u, 3u, 7u, 11u, 12u, 1152u}) {
        SCOPED_TRACE(piece);
        TruePeakMeter pieces(2);
        for (std::size_t at = 0; at < frames; at += piece)
            pieces.add(signal.data() + at * 2, std::min(piece, frames - at));
        EXPECT_FLOAT_EQ(static_cast<float>(pieces.peak()), static_cast<float>(whole.peak()));
    }
    EXPECT_GT(whole.peak(), 0.9);
}

}  // namespace
}  // namespace sondrel
