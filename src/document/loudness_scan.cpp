#include "document/loudness_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/audio_decoder.h"
#include "document/display_text.h"
#include "document/sondrel_doc.h"
#include "stream/gain_step.h"
#include "stream/frame_renderer.h"

namespace sondrel {

namespace {

constexpr std::uint32_t kFramesPerQuestion = 256;
// The most a frame decodes to: 1152 samples of two float channels.
constexpr std::uint32_t kPcmBytes = 1152 * 2 * sizeof(float);

class DecodingMeter {
public:
    explicit DecodingMeter(std::unique_ptr<AudioDecoder> decoder)
        : decoder_(std::move(decoder)), pcm_(kPcmBytes / sizeof(float))
    {
    }

    bool take(const OutputFrame& frame)
    {
        std::uint32_t at = 0;
        while (at < frame.size) {
            const std::uint32_t taken = decoder_->Feed(frame.bytes.data() + at, frame.size - at);
            if (taken == 0 && !drain())
                return false;
            at += taken;
        }
        return drain();
    }
    std::optional<Loudness> finish() { return meter_.finish(); }

private:
    // Every frame the decoder has ready goes to the meter; a frame it
    // cannot decode is left out, as a player would leave it.
    bool drain()
    {
        for (;;) {
            std::uint32_t bytes = 0;
            const DecoderStatus status = decoder_->Decode(reinterpret_cast<std::uint8_t*>(pcm_.data()), kPcmBytes, &bytes);
            if (status != kDecodeOk)
                return status != kDecodeNoMemory;
            const DecoderInfo& info = decoder_->GetInfo();
            if (info.channels <= 0 || info.sample_rate <= 0)
                continue;
            const auto channels = static_cast<unsigned>(info.channels);
            if (!meter_.add(pcm_.data(), bytes / sizeof(float) / channels, channels,
                            static_cast<unsigned long>(info.sample_rate)))
                return false;
        }
    }

    std::unique_ptr<AudioDecoder> decoder_;
    std::vector<float> pcm_;
    LoudnessMeter meter_;
};

}  // namespace

Result<std::optional<Loudness>> measure_loudness(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                                const std::function<bool(std::uint32_t)>& go_on)
{
    using Outcome = Result<std::optional<Loudness>>;
    if (first > last || last >= doc.GetFrameCount())
        return Outcome::failure("no such frames: " + std::to_string(first) + " to " + std::to_string(last));
    // Integrated loudness gates blocks of 400 ms; a shorter stretch has none.
    constexpr std::uint32_t kGatingBlockMs = 400;
    if (doc.GetTimeAt(last + 1) - doc.GetTimeAt(first) < kGatingBlockMs)
        return Outcome::failure("too short to measure loudness (less than 400 ms)");
    Result<std::unique_ptr<AudioDecoder>> decoder = CreateAudioDecoder(SampleFormat::float32);
    if (!decoder)
        return Outcome::failure(decoder.error());
    DecodingMeter meter(decoder.take());
    FrameRenderer renderer([&doc](std::uint32_t frame) { return doc.frame(frame).target_level(); },
                           [&meter](OutputFrame& frame, std::uint16_t) {
                               // Other layers are never decoded.
                               return !frame.layer3() || meter.take(frame);
                           });
    if (!renderer.ok())
        return Outcome::failure("out of memory");
    for (const Segment& s : doc.SegmentsOf(first, last)) {
        const std::string lost = "'" + s.source->get_path() + "' no longer holds its frames";
        if (!renderer.begin(source_range(*s.source, s.firstFrame, s.lastFrame), s.firstDocIndex))
            return Outcome::failure(lost);
        for (std::uint32_t k = 0; k < s.count; ++k) {
            const FrameRenderer::Step step = renderer.step();
            if (step == FrameRenderer::Step::stopped)
                return Outcome::failure("out of memory");
            if (step != FrameRenderer::Step::frame)
                return Outcome::failure(lost);
            const std::uint32_t done = s.firstDocIndex + k + 1 - first;
            if (done % kFramesPerQuestion == 0 && go_on && !go_on(done))
                return Outcome(std::nullopt);
        }
    }
    if (!renderer.finish())
        return Outcome::failure("out of memory");
    // A silent frame after the last gets the decoder to give out its sound.
    if (OutputFrame flush; renderer.flush_frame(flush))
        meter.take(flush);
    std::optional<Loudness> loudness = meter.finish();
    if (!loudness)
        return Outcome::failure("the frames hold no Layer III sound to measure");
    return Outcome(loudness);
}

std::optional<NormalizePlan> plan_normalize(const Loudness& measured, double target_lufs, double peak_limit_dbtp)
{
    if (!std::isfinite(measured.integrated_lufs) || !std::isfinite(measured.true_peak_dbtp))
        return std::nullopt;
    NormalizePlan plan;
    plan.wanted_db = target_lufs - measured.integrated_lufs;
    plan.steps = gain_steps_of_db(plan.wanted_db);
    plan.wanted_peak_dbtp = measured.true_peak_dbtp + db_of_gain_steps(plan.steps);
    plan.peak_limit_dbtp = peak_limit_dbtp;
    // The most steps the peak limit lets through, worked out, not counted
    // down to (a limit far below the peak would take forever).
    const double room_steps = std::floor((peak_limit_dbtp + 1e-9 - measured.true_peak_dbtp) / kGainStepDb);
    if (std::isfinite(room_steps) && room_steps < plan.steps) {
        plan.steps = static_cast<int>(std::max(room_steps, -static_cast<double>(kLargestGlobalGain)));
        plan.held_by_peak = true;
    }
    plan.lufs = measured.integrated_lufs + db_of_gain_steps(plan.steps);
    plan.peak_dbtp = measured.true_peak_dbtp + db_of_gain_steps(plan.steps);
    return plan;
}

std::string describe_normalize(const NormalizePlan& plan)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f LUFS, peak %.1f dBTP, ", plan.lufs, plan.peak_dbtp);
    return text + format_gain_db(db_of_gain_steps(plan.steps));
}

std::string describe_held_back(const NormalizePlan& plan)
{
    if (!plan.held_by_peak)
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "wanted %s; the true peak would reach %+.1f dBTP, over the %+.1f dBTP limit; ",
                  format_gain_db(plan.wanted_db).c_str(), plan.wanted_peak_dbtp, plan.peak_limit_dbtp);
    return text + ((plan.steps >= 0 ? "raised " : "changed by ") + format_gain_db(db_of_gain_steps(plan.steps)));
}

}  // namespace sondrel
