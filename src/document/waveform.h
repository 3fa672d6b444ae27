#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "document/frame_ref.h"

namespace sondrel {

// The decoded sound of one granule of one channel, as a waveform draws it:
// its smallest and largest sample and its RMS, in steps of 1/kWaveUnit of
// full scale (a gain change may take it up to twice full scale). A block
// whose low lies above its high is not known yet.
struct WaveBlock {
    std::int16_t low = 0;
    std::int16_t high = 0;
    std::uint16_t rms = 0;

    bool known() const { return low <= high; }
};
inline constexpr float kWaveUnit = 16384.0f;
inline constexpr WaveBlock kUnknownBlock{32767, -32768, 0};
// A sample this near full scale, either way, has clipped.
inline constexpr float kClipLevel = 0.999f;

// A block from a granule's samples of one channel: their extremes and mean square.
WaveBlock wave_block(float low, float high, double mean_square);

// What a stretch of one channel holds, full scale 1.
struct WaveSpan {
    float low = 0;
    float high = 0;
    float rms = 0;
    bool known = false;  // false: no block of it is known yet
};

// Frames first..last of a list.
struct FrameRun {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const FrameRun&) const = default;
};

// Frames whose sound would reach full scale: how many, and the first.
struct FullScaleReach {
    std::uint32_t frames = 0;
    std::uint32_t first = 0;
};

// A document's waveform: a block for every granule and channel of its
// frames, and above them levels of blocks that each sum up kFan of the
// level below, so a column of any width costs a few lookups. It keeps the
// frames it is of, so that after an edit it can tell which frames still
// sound as they did: those that stand after the same frames, at the same
// levels. Their blocks move with them; every other frame must be decoded
// anew (until then a frame it held shows scaled by its change of level).
class Waveform {
public:
    enum class Known : std::uint8_t { exactly, scaled, not_yet };
    static constexpr unsigned kFan = 4;
    // How many frames before a frame its sound depends on: the one before
    // overlaps into it, and in MPEG-2 (one granule a frame) that one's
    // sound carries the one before it through the synthesis.
    static constexpr std::uint32_t kContextFrames = 2;

    Waveform() = default;
    // For the frames of list, of granules granules and channels channels
    // each; nothing known yet.
    Waveform(const FrameList& frames, unsigned granules, unsigned channels);

    bool empty() const { return known_.empty(); }
    std::uint32_t frame_count() const { return static_cast<std::uint32_t>(known_.size()); }
    unsigned granules() const { return granules_; }
    unsigned channels() const { return channels_; }
    Known known(std::uint32_t frame) const { return known_[frame]; }
    bool all_exact() const;
    // Frame's blocks: granule g of channel c at g * channels() + c. Blocks
    // of different frames may be written from different threads.
    std::span<WaveBlock> blocks_of(std::uint32_t frame);
    std::span<const WaveBlock> blocks_of(std::uint32_t frame) const;
    void mark_exact(std::uint32_t frame) { known_[frame] = Known::exactly; }

    // Whether it is of frames: the same sound at every place.
    bool is_of(const FrameList& frames) const;
    // Brought to frames, the list after an edit (see the class).
    Waveform followed(const FrameList& frames) const;
    void follow(const FrameList& frames)
    {
        if (!is_of(frames))
            *this = followed(frames);
    }
    // For frames, a saved file's, in place of the list it is of: frame by
    // frame the same sound, but for the carriers the save put in before the
    // frames carriers_before names (not known yet).
    Waveform saved_as(const FrameList& frames, const std::vector<std::uint32_t>& carriers_before) const;
    // The frames not known exactly, in runs; runs fewer than gap frames
    // apart are one.
    std::vector<FrameRun> inexact_runs(std::uint32_t gap) const;

    // The levels above the granules, after their blocks changed.
    void build_levels();
    // Channel c over granules [first, end) of the frames, granules counted
    // from the first frame's first.
    WaveSpan span(unsigned c, std::uint64_t first, std::uint64_t end) const;
    // Of frames first..last, those whose decoded peak steps more of gain
    // would take to full scale (where a player's output clips); frames not
    // decoded yet count as far below it.
    FullScaleReach reaching_full_scale(std::uint32_t first, std::uint32_t last, int steps) const;
    // What it holds in memory.
    std::size_t bytes() const;

private:
    FrameList frames_;
    std::vector<Known> known_;
    unsigned granules_ = 0;
    unsigned channels_ = 0;
    // One of the same granules and channels for frames, with these blocks.
    Waveform built_like(const FrameList& frames, std::vector<Known> known, std::vector<WaveBlock> blocks) const;
    // How many known granules block j of level k stands for (one channel's).
    std::uint32_t known_granules(std::size_t k, std::size_t j) const;

    // levels_[0]: every granule's blocks, frame by frame; each level above
    // holds a block per kFan of the one below, channel by channel.
    std::vector<std::vector<WaveBlock>> levels_;
    // For each level above the granules, the known granules under each
    // block: an RMS over a stretch weighs its blocks by them.
    std::vector<std::vector<std::uint32_t>> known_below_;
};

}  // namespace sondrel
