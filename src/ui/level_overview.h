#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace sondrel {

// The largest level of any run of frames, for the columns of a zoomed-out
// view: a pyramid whose row k holds the levels of aligned blocks of 2^k
// frames (as waveform editors keep an overview), so a column's maximum costs
// a few lookups instead of a walk over the frames it covers. A mark bit is
// carried beside the level: a block has it when any of its frames has it.
class LevelOverview {
public:
    explicit LevelOverview(std::uint16_t mark_bit) : mark_bit_(mark_bit) {}

    // Frames 0..count-1 with the levels level(i) give (mark bit included).
    void Build(std::uint32_t count, const std::function<std::uint16_t(std::uint32_t)>& level);
    void Clear() { rows_.clear(); }
    bool IsBuilt() const { return !rows_.empty(); }
    std::uint32_t Count() const { return rows_.empty() ? 0 : static_cast<std::uint32_t>(rows_[0].size()); }

    // The largest level of frames [begin, end), with the mark bit set when
    // any of them has it; 0 for an empty run.
    std::uint16_t Max(std::uint32_t begin, std::uint32_t end) const;

private:
    std::uint16_t Combine(std::uint16_t a, std::uint16_t b) const
    {
        const auto level = static_cast<std::uint16_t>(~mark_bit_);
        return static_cast<std::uint16_t>(std::max<std::uint16_t>(a & level, b & level) | ((a | b) & mark_bit_));
    }

    std::uint16_t mark_bit_;
    std::vector<std::vector<std::uint16_t>> rows_;
};

}  // namespace sondrel
