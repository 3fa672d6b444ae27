#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "document/chunked_decode.h"
#include "stream/result.h"

namespace sondrel {

class CSondrelDoc;

// The short-term level of a stretch: the RMS of its decoded sound (every
// channel) over windows of about 100 ms, one every 10 ms, in dBFS (a full
// scale square wave is 0). Digital silence is -inf.
inline constexpr unsigned kShortTermWindowMs = 100;

// A window's level from the mean square of its samples; digital silence is -inf.
float dbfs_of_mean_square(double mean_square);

struct ShortTermLevels {
    double hop_ms = 0;     // from one window's start to the next
    double window_ms = 0;  // each window's length
    std::vector<float> dbfs;
};

// Frames first..last of the document decoded as a save writes them, on
// every core. Fails, saying why, for frames of more than one rate or channel
// count, or a source that no longer holds its frames; nothing on a cancel.
Result<std::optional<ShortTermLevels>> short_term_levels(const CSondrelDoc& doc, std::uint32_t first,
                                                        std::uint32_t last,
                                                        const std::function<bool(std::uint32_t)>& go_on = {},
                                                        const ChunkedDecodeSettings& settings = {});

}  // namespace sondrel
