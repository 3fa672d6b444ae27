#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace sondrel {

// The true peak of a signal as ITU-R BS.1770-4 Annex 2 finds it: the
// largest magnitude of the signal four times oversampled by the Annex's
// 48-tap interpolator, and of the samples themselves. A block whose samples
// cannot interpolate to more than the peak found so far is not filtered:
// the result is the same, and loud material costs little more than a scan.
class TruePeakMeter {
public:
    explicit TruePeakMeter(unsigned channels);
    // frames of interleaved samples.
    void add(const float* samples, std::size_t frames);
    // Samples before the first to measure, kept only as the interpolator's
    // history: a meter started mid-stream then finds what one run from the
    // start finds over the same samples.
    void prime(const float* samples, std::size_t frames);
    // Linear: 1.0 is full scale.
    double peak() const { return peak_; }

    static constexpr std::size_t kPhaseTaps = 12;

private:
    void filter(const float* samples, std::size_t frames);

    unsigned channels_;
    // Per channel, the last kPhaseTaps - 1 samples before the next block.
    std::vector<std::array<float, kPhaseTaps - 1>> history_;
    std::vector<float> window_;  // history, then a block, of one channel
    double peak_ = 0;
};

}  // namespace sondrel
