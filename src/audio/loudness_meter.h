#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace sondrel {

// What EBU R128 (ITU-R BS.1770-4) says of a stretch of sound.
struct Loudness {
    double integrated_lufs = 0;  // gated; -70 or less: nothing above the gate
    double range_lu = 0;         // loudness range (EBU Tech 3342)
    double true_peak_dbtp = 0;   // dB of full scale; -inf for silence
};

// A linear true peak (1.0 full scale) in dBTP; -inf for silence.
double dbtp_of_peak(double linear);

// Measures interleaved float samples as they come (libebur128 for the
// loudness, TruePeakMeter for the peak). The loudness is filtered on a
// thread of its own while the caller decodes the next samples; add() only
// hands the samples over, so a caller of two cores waits for neither.
class LoudnessMeter {
public:
    LoudnessMeter();
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // frames of channels interleaved samples at rate Hz; the rate and the
    // channels may change from one call to the next. False when memory ran out.
    bool add(const float* samples, std::size_t frames, unsigned channels, unsigned long rate);
    // Waits for the samples handed over and says what they measure; nothing
    // when no sample came or memory ran out.
    std::optional<Loudness> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sondrel
