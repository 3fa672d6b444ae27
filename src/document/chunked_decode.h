#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/loudness_chunks.h"
#include "document/frame_ref.h"
#include "stream/side_by_side.h"

namespace sondrel {

class CSondrelDoc;

// libmpg123's synthesis turns through 16 buffer positions, one a granule,
// and its sums round by the position: a decoder started a multiple of 16
// frames in rounds every frame as one started at the first.
inline constexpr std::uint64_t kFramesInSynthesisTurn = 16;

struct ChunkedDecodeSettings {
    unsigned chunk_seconds = LoudnessChunkPlan::kDefaultChunkSeconds;
    std::size_t width = side_by_side_width();
    // The list's first frame decodes after the frames a save writes before
    // it, so that it sounds as saved; they are numbered -1 and shift the
    // decoded time as carriers do.
    bool preroll_at_start = false;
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
    // any sample is handed out; every frame holds frame_samples samples.
    std::function<void(const LoudnessChunkPlan& plan, unsigned channels, std::uint32_t frame_samples)> planned;
    // Chunk k's samples, from sample `at` of the range on, in order, on the
    // thread that decodes the chunk; chunks are decoded side by side. Every
    // sample the plan says the chunk needs comes, as one pass decodes it.
    // False: out of memory.
    std::function<bool(std::size_t k, std::uint64_t at, const float* samples, std::size_t frames)> take;
    // On the same thread, after chunk k's last sample.
    std::function<void(std::size_t k)> ended;
    // When given: on that thread before chunk k's first sample, the list
    // index of each frame its decoder gets (-1 for a frame the renderer
    // added), the first being rendered frame first_frame.
    std::function<void(std::size_t k, std::uint64_t first_frame, const std::vector<std::int32_t>& numbers)> numbered;
};

// Decodes frames first..last of the document as a save writes them, on
// settings.width threads: rendered here in order, decoded in the plan's
// chunks, each from enough frames before it that its first frame decodes as
// in one pass. go_on(done) is asked every few hundred frames.
ChunkedDecoding decode_in_chunks(const CSondrelDoc& doc, std::uint32_t first, std::uint32_t last,
                                 const ChunkedDecodeSettings& settings, const ChunkConsumer& consumer,
                                 const std::function<bool(std::uint32_t)>& go_on);
// So for runs of a frame list (a snapshot's, which may be decoded while
// the document is edited).
ChunkedDecoding decode_in_chunks(const FrameList& list, const std::vector<Segment>& runs,
                                 const ChunkedDecodeSettings& settings, const ChunkConsumer& consumer,
                                 const std::function<bool(std::uint32_t)>& go_on);

}  // namespace sondrel
