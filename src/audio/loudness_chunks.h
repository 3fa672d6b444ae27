#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "audio/loudness_meter.h"

namespace sondrel {

// A long stretch of one rate cut into chunks that are measured side by side
// and then merged, giving what one pass over the stretch gives. A gating
// block (400 ms) ends every 100 ms of the stretch and a short-term block
// (3 s) every second; each chunk keeps the blocks that end within it. Its
// libebur128 state starts 4 s before the chunk, so the filters have settled
// by its first block, and the blocks are read from the state as they end:
// libebur128's own lists could not leave out the ones of that lead-in. The
// gates (BS.1770-4 for the integrated loudness, EBU Tech 3342 for the
// range) then run over every chunk's blocks as libebur128 runs them over
// its lists. Positions are sample frames from the stretch's first sample.
class LoudnessChunkPlan {
public:
    static constexpr unsigned kDefaultChunkSeconds = 60;
    static constexpr unsigned kShortestChunkSeconds = 5;  // longer than a state's lead-in

    // About estimated_samples at rate Hz (the stretch may run longer: the
    // last chunk takes the rest). chunk_seconds below the shortest is raised.
    LoudnessChunkPlan(unsigned long rate, std::uint64_t estimated_samples,
                      unsigned chunk_seconds = kDefaultChunkSeconds);

    std::size_t count() const { return count_; }
    unsigned long rate() const { return rate_; }
    std::uint64_t start(std::size_t k) const;  // the first sample chunk k owns
    bool last(std::size_t k) const { return k + 1 == count_; }
    // The samples chunk k must be given; needs_to is unbounded for the last.
    std::uint64_t needs_from(std::size_t k) const;
    std::uint64_t needs_to(std::size_t k) const;

    // What libebur128 calls 100 ms at the rate, in sample frames.
    std::uint64_t tenth() const { return tenth_; }

private:
    unsigned long rate_;
    std::uint64_t tenth_;
    std::uint64_t chunk_;
    std::size_t count_;
};

// One chunk's measurement: give it the chunk's samples in order, wherever
// they start; what it does not need it passes over.
class ChunkLoudness {
public:
    ChunkLoudness(const LoudnessChunkPlan& plan, std::size_t k, unsigned channels);
    ~ChunkLoudness();
    ChunkLoudness(ChunkLoudness&&) noexcept;
    ChunkLoudness& operator=(ChunkLoudness&&) noexcept;

    // False when memory ran out, or when samples it needs were skipped.
    bool add(std::uint64_t at, const float* samples, std::size_t frames);
    // No more samples come: the chunk lets its state go and keeps its blocks.
    void finish();

    // The chunks' measurements merged; nothing when a chunk failed or no
    // sample came.
    static std::optional<Loudness> merge(const std::vector<ChunkLoudness>& chunks);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sondrel
