/*
 * Measures the loudness of a stretch of frames and works out the gain change that brings it to a
 * target. A measurement goes to the chunked decoder first and falls back to a single pass through
 * renderer, decoder and meter when the frames do not share a format. Its result has three
 * outcomes: a failure with a reason, a success holding a loudness, and a success holding nothing,
 * which means cancelled. The planning half is plain arithmetic on the measured figures, and the
 * describing functions put a finished plan into words.
 */
#include "document/loudness_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/float_frame_decoder.h"
#include "audio/loudness_chunks.h"
#include "document/display_text.h"
#include "document/sondrel_doc.h"
#include "stream/gain_step.h"
#include "document/document_render.h"
#include "stream/frame_renderer.h"

namespace sondrel {

namespace {

using Measured = Result<std::optional<Loudness>>;

// Integrated loudness gates blocks of 400 ms; a shorter stretch has none.
std::optional<Measured> unmeasurable(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last)
{
    constexpr std::uint32_t kGatingBlockMs = 400;
    // This comes before the times are read, so last + 1 below is at most the frame count.
    if (first > last || last >= doc.GetFrameCount())
        return Measured::failure("no such frames: " + std::to_string(first) + " to " + std::to_string(last));
    // The start of the frame after the last is the end of the stretch; 399 ms is refused, 400 ms
    // passes.
    if (doc.GetTimeAt(last + 1) - doc.GetTimeAt(first) < kGatingBlockMs)
        return Measured::failure("too short to measure loudness (less than 400 ms)");
    return std::nullopt;
}

const char* const kNoSound = "the frames hold no Layer III sound to measure";

}  // namespace

Result<std::optional<Loudness>> measure_loudness(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                                const std::function<bool(std::uint32_t)>& go_on,
                                                const ChunkedDecodeSettings& settings)
{
    if (auto refused = unmeasurable(doc, first, last))
        return *refused;
    std::vector<ChunkLoudness> chunks;
    ChunkConsumer consumer;
    // planned fills the vector that take and ended index by k, so it has to run before them. Each
    // of those two touches its own element k and leaves the size of the vector alone.
    consumer.planned = [&chunks](const LoudnessChunkPlan& plan, unsigned channels, std::uint32_t) {
        for (std::size_t k = 0; k < plan.count(); ++k)
            chunks.emplace_back(plan, k, channels);
    };
    consumer.take = [&chunks](std::size_t k, std::uint64_t at, const float* samples, std::size_t frames) {
        return chunks[k].add(at, samples, frames);
    };
    consumer.ended = [&chunks](std::size_t k) { chunks[k].finish(); };
    const ChunkedDecoding decoded = decode_in_chunks(doc, first, last, settings, consumer, go_on);
    switch (decoded.end) {
    case ChunkedEnd::done:
        if (std::optional<Loudness> loudness = ChunkLoudness::merge(chunks))
            return Measured(loudness);
        return Measured::failure(kNoSound);
    case ChunkedEnd::cancelled:
        // An empty optional inside a success tells the caller of a cancel, as opposed to a failure
        // with a message.
        return Measured(std::nullopt);
    case ChunkedEnd::failed:
        return Measured::failure(decoded.why);
    // Leaves the switch for the single pass, which decodes the whole range again from first.
    case ChunkedEnd::not_one_format:
        break;
    }
    return measure_loudness_in_one_pass(doc, first, last, go_on);
}

Result<std::optional<Loudness>> measure_loudness_in_one_pass(const CSondrelDoc& doc, std::uint32_t first,
                                                            std::uint32_t last,
                                                            const std::function<bool(std::uint32_t)>& go_on)
{
    if (auto refused = unmeasurable(doc, first, last))
        return *refused;
    Result<std::unique_ptr<FloatFrameDecoder>> decoder = FloatFrameDecoder::create();
    if (!decoder)
        return Measured::failure(decoder.error());
    LoudnessMeter meter;
    // Kept outside the callback because the flush at the end ignores what take returns; the flag
    // is how a meter failure there is still noticed.
    bool meter_failed = false;
    const FloatFrameDecoder::Got got = [&](const float* samples, std::size_t frames, unsigned channels,
                                           unsigned long rate) {
        meter_failed = !meter.add(samples, frames, channels, rate);
        return !meter_failed;
    };
    FloatFrameDecoder& decoding = *decoder.value();
    // A false from here, be it from the decoder or from the meter behind it, ends the rendering as
    // RenderEnd::stopped. Frames of other layers count as handled, so they do not stop the scan.
    FrameRenderer renderer(document_levels(doc), [&](OutputFrame& frame, std::uint16_t) {
        // Other layers are never decoded.
        return !frame.layer3() || decoding.take(frame.bytes.data(), frame.size, got);
    });
    if (!renderer.ok())
        return Measured::failure("out of memory");
    const Result<RenderEnd> end = render_document_range(doc, first, last, renderer, go_on);
    if (!end)
        return Measured::failure(end.error());
    if (end.value() == RenderEnd::cancelled)
        return Measured(std::nullopt);
    if (end.value() == RenderEnd::stopped)
        return Measured::failure("out of memory");
    // A silent frame after the last gets the decoder to give out its sound.
    if (OutputFrame flush; renderer.flush_frame(flush))
        decoding.take(flush.bytes.data(), flush.size, got);
    // The meter is closed only after the flush, so that the last sound the decoder held back is
    // part of the measure.
    std::optional<Loudness> loudness = meter.finish();
    if (meter_failed)
        return Measured::failure("out of memory");
    if (!loudness)
        return Measured::failure(kNoSound);
    return Measured(loudness);
}

std::optional<NormalizePlan> plan_normalize(const Loudness& measured, double target_lufs, double peak_limit_dbtp)
{
    // An infinite or NaN figure cannot be turned into a whole number of steps.
    if (!std::isfinite(measured.integrated_lufs) || !std::isfinite(measured.true_peak_dbtp))
        return std::nullopt;
    NormalizePlan plan;
    plan.wanted_db = target_lufs - measured.integrated_lufs;
    plan.steps = gain_steps_of_db(plan.wanted_db);
    // Worked out before the limit is applied, since describe_held_back reports the peak the full
    // change would have led to.
    plan.wanted_peak_dbtp = measured.true_peak_dbtp + db_of_gain_steps(plan.steps);
    plan.peak_limit_dbtp = peak_limit_dbtp;
    // The most steps the peak limit lets through, worked out, not counted
    // down to (a limit far below the peak would take forever).
    const double room_steps = std::floor((peak_limit_dbtp + 1e-9 - measured.true_peak_dbtp) / kGainStepDb);
    // Taking a step as about 1.5 dB, a peak of -5 dBTP under a limit of -1 has 4 dB of room, which
    // is 2 whole steps; a wish for 4 steps is cut to 2. A peak of 0 gives -0.7, floored to -1, so
    // the stretch is lowered. The 1e-9 keeps a change that lands right on the limit from losing a
    // step to rounding.
    if (std::isfinite(room_steps) && room_steps < plan.steps) {
        // The lower bound is applied while the value is still a double, so a huge negative room
        // fits the int.
        plan.steps = static_cast<int>(std::max(room_steps, -static_cast<double>(kLargestGlobalGain)));
        plan.held_by_peak = true;
    }
    // Figured from the whole steps, so the result can lie beside the target even when the peak did
    // not hold it back.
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
    char text[240];
    const double change = db_of_gain_steps(plan.steps);
    const int length = std::snprintf(text, sizeof text, "wanted %s; the true peak would reach %+.1f dBTP, over the %+.1f dBTP limit; ",
                                     format_gain_db(plan.wanted_db).c_str(), plan.wanted_peak_dbtp, plan.peak_limit_dbtp);
    // snprintf returns the length the full text would have had, which can exceed the buffer, or a
    // negative number on an error. Clamped to the buffer size, at leaves a size of 0 for the next
    // call, which then writes nothing.
    const std::size_t at = length > 0 ? std::min(static_cast<std::size_t>(length), sizeof text) : 0;
    // The wanted change may be upward while the steps go down, so the wording follows the sign of
    // the steps actually taken.
    if (plan.steps < 0)
        std::snprintf(text + at, sizeof text - at, "lowered %.1f dB", -change);
    else if (plan.steps > 0)
        std::snprintf(text + at, sizeof text - at, "raised only %.1f dB", change);
    else
        std::snprintf(text + at, sizeof text - at, "left as it was");
    char limit[64];
    std::snprintf(limit, sizeof limit, " to keep the true peak under %+.1f dBTP", plan.peak_limit_dbtp);
    return std::string(text) + limit;
}

}  // namespace sondrel
