#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "audio/loudness_chunks.h"
#include "stream/side_by_side.h"

namespace sondrel {

class CSondrelDoc;

struct ChunkedDecodeSettings {
    unsigned chunk_seconds = LoudnessChunkPlan::kDefaultChunkSeconds;
    std::size_t width = side_by_side_width();
};

enum class ChunkedEnd {
    done,
    cancelled,
    not_one_format,  // more than one rate, channel count or layer: decode in one pass
    failed,          // why says
};
struct ChunkedDecoding {
    ChunkedEnd end = ChunkedEnd::done;
    std::string why;
};

// Where the samples go.
struct ChunkConsumer {
    // On the caller's thread once the first frame has told the rate, before
    // any sample is handed out.
    std::function<void(const LoudnessChunkPlan& plan, unsigned channels)> planned;
    // Chunk k's samples, from sample `at` of the range on, in order, on the
    // thread that decodes the chunk; chunks are decoded side by side. Every
    // sample the plan says the chunk needs comes, as one pass decodes it.
    // False: out of memory.
    std::function<bool(std::size_t k, std::uint64_t at, const float* samples, std::size_t frames)> take;
    // On the same thread, after chunk k's last sample.
    std::function<void(std::size_t k)> ended;
};

// Decodes frames first..last of the document as a save writes them, on
// settings.width threads: rendered here in order, decoded in the plan's
// chunks, each from enough frames before it that its first frame decodes as
// in one pass. go_on(done) is asked every few hundred frames.
ChunkedDecoding decode_in_chunks(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                 const ChunkedDecodeSettings& settings, const ChunkConsumer& consumer,
                                 const std::function<bool(std::uint32_t)>& go_on);

}  // namespace sondrel
