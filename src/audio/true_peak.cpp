#include "audio/true_peak.h"

#include <algorithm>
#include <cmath>

namespace sondrel {

namespace {

constexpr std::size_t kTaps = TruePeakMeter::kPhaseTaps;

// BS.1770-4 Annex 2, table 1, by phase: phase p gives the value p/4 of a
// sample period on. The last two phases are the first two reversed.
constexpr double kPhase0[kTaps] = {0.0017089843750,  0.0109863281250, -0.0196533203125, 0.0332031250000,
                                   -0.0594482421875, 0.1373291015625, 0.9721679687500,  -0.1022949218750,
                                   0.0476074218750,  -0.0266113281250, 0.0148925781250, -0.0083007812500};
constexpr double kPhase1[kTaps] = {-0.0291748046875, 0.0292968750000, -0.0517578125000, 0.0891113281250,
                                   -0.1665039062500, 0.4650878906250, 0.7797851562500,  -0.2003173828125,
                                   0.1015625000000,  -0.0582275390625, 0.0330810546875, -0.0189208984375};

struct Phases {
    float taps[4][kTaps];
    double largest_gain = 0;  // the most any phase can make of a window's largest sample
};

Phases make_phases()
{
    Phases p{};
    for (std::size_t k = 0; k < kTaps; ++k) {
        p.taps[0][k] = static_cast<float>(kPhase0[k]);
        p.taps[1][k] = static_cast<float>(kPhase1[k]);
        p.taps[2][k] = static_cast<float>(kPhase1[kTaps - 1 - k]);
        p.taps[3][k] = static_cast<float>(kPhase0[kTaps - 1 - k]);
    }
    for (const auto& phase : p.taps) {
        double sum = 0;
        for (float tap : phase)
            sum += std::fabs(tap);
        p.largest_gain = std::max(p.largest_gain, sum);
    }
    return p;
}

const Phases& phases()
{
    static const Phases p = make_phases();
    return p;
}

}  // namespace

TruePeakMeter::TruePeakMeter(unsigned channels) : channels_(channels), history_(channels)
{
    for (auto& h : history_)
        h.fill(0.0f);
}

void TruePeakMeter::add(const float* samples, std::size_t frames)
{
    if (frames == 0 || channels_ == 0)
        return;
    float largest = 0;
    for (std::size_t i = 0; i < frames * channels_; ++i)
        largest = std::max(largest, std::fabs(samples[i]));
    for (const auto& h : history_)
        for (float x : h)
            largest = std::max(largest, std::fabs(x));
    // Every phase gains at least 1, so a block not filtered holds no
    // sample above the peak either.
    if (largest * phases().largest_gain > peak_)
        filter(samples, frames);
    prime(samples, frames);
}

void TruePeakMeter::prime(const float* samples, std::size_t frames)
{
    // The last samples of history and block are the next block's history.
    for (unsigned ch = 0; ch < channels_; ++ch) {
        auto& h = history_[ch];
        const std::size_t kept = frames < h.size() ? h.size() - frames : 0;
        std::copy(h.end() - static_cast<std::ptrdiff_t>(kept), h.end(), h.begin());
        for (std::size_t k = kept; k < h.size(); ++k)
            h[k] = samples[(frames - (h.size() - k)) * channels_ + ch];
    }
}

void TruePeakMeter::filter(const float* samples, std::size_t frames)
{
    const Phases& p = phases();
    const std::size_t lead = kTaps - 1;
    window_.resize(lead + frames);
    float best = static_cast<float>(peak_);
    for (unsigned ch = 0; ch < channels_; ++ch) {
        std::copy(history_[ch].begin(), history_[ch].end(), window_.begin());
        for (std::size_t i = 0; i < frames; ++i)
            window_[lead + i] = samples[i * channels_ + ch];
        // Output i reads window_[i .. i + kTaps - 1], the newest sample last.
        for (std::size_t i = 0; i < frames; ++i) {
            const float* w = window_.data() + i;
            for (const auto& phase : p.taps) {
                float y = 0;
                for (std::size_t k = 0; k < kTaps; ++k)
                    y += phase[k] * w[kTaps - 1 - k];
                best = std::max(best, std::fabs(y));
            }
            best = std::max(best, std::fabs(w[kTaps - 1]));
        }
    }
    peak_ = best;
}

}  // namespace sondrel
