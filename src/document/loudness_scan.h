#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "audio/loudness_meter.h"
#include "document/chunked_decode.h"
#include "stream/result.h"

namespace sondrel {

class CSondrelDoc;

// Decodes frames first..last of the document as a save writes them (every
// gain change applied, joins repacked) and measures them: in chunks side by
// side (LoudnessChunkPlan) where the frames share one format, else in one
// pass. go_on(done) is asked every few hundred frames with the frames
// decoded so far; when it says false the scan stops and gives nothing (a
// cancel). Fails, saying why, for a range not in the document, a source that
// no longer holds its frames or no sound at all.
Result<std::optional<Loudness>> measure_loudness(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                                const std::function<bool(std::uint32_t)>& go_on = {},
                                                const ChunkedDecodeSettings& settings = {});
// The same in one pass on one decoder: where chunks cannot be, and the
// measure chunks are held to.
Result<std::optional<Loudness>> measure_loudness_in_one_pass(const CSondrelDoc& doc, std::uint32_t first,
                                                            std::uint32_t last,
                                                            const std::function<bool(std::uint32_t)>& go_on = {});

inline constexpr double kPodcastLufs = -16;
inline constexpr double kBroadcastLufs = -23;
inline constexpr double kDefaultPeakLimitDbtp = -1;

// The whole steps of global_gain that bring a measured stretch closest to
// target_lufs, fewer where its true peak would pass peak_limit_dbtp, and
// what they lead to.
struct NormalizePlan {
    int steps = 0;
    double lufs = 0;         // after the change
    double peak_dbtp = 0;    // after the change
    bool held_by_peak = false;
    double wanted_db = 0;         // the change the target asks for
    double wanted_peak_dbtp = 0;  // the true peak that change would give
    double peak_limit_dbtp = 0;
};
// Nothing for a stretch that is silent (no loudness to move).
std::optional<NormalizePlan> plan_normalize(const Loudness& measured, double target_lufs, double peak_limit_dbtp);
// "-16.4 LUFS, peak -1.8 dBTP, +6.0 dB"
std::string describe_normalize(const NormalizePlan& plan);
// For a plan the peak limit held back: "wanted +0.7 dB; the true peak would
// reach -0.3 dBTP, over the -1.0 dBTP limit; lowered 1.5 dB to keep the
// true peak under -1.0 dBTP" (or raised only, or left as it was); empty otherwise.
std::string describe_held_back(const NormalizePlan& plan);

}  // namespace sondrel
