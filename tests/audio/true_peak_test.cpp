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
