/*
 * Finds the largest level in a run of frames from rows of ever larger blocks, built once from
 * copied levels. Build must run again when the levels change.
 */
#include "ui/level_overview.h"

#include <algorithm>

namespace sondrel {

void LevelOverview::Build(std::uint32_t count, const std::function<std::uint16_t(std::uint32_t)>& level)
{
    rows_.clear();
    if (count == 0)
        return;
    std::vector<std::uint16_t> row(count);
    for (std::uint32_t i = 0; i < count; ++i)
        row[i] = level(i);
    rows_.push_back(std::move(row));
    while (rows_.back().size() > 1) {
        const std::vector<std::uint16_t>& below = rows_.back();
        // Rounding up keeps an odd last block, which moves up alone: 5 frames give rows of 5, 3, 2
        // and 1.
        std::vector<std::uint16_t> above((below.size() + 1) / 2);
        for (std::size_t i = 0; i < above.size(); ++i) {
            const std::size_t left = 2 * i;
            above[i] = left + 1 < below.size() ? Combine(below[left], below[left + 1]) : below[left];
        }
        rows_.push_back(std::move(above));
    }
}

std::uint16_t LevelOverview::Max(std::uint32_t begin, std::uint32_t end) const
{
    end = std::min(end, Count());
    std::uint16_t result = 0;
    // Climb the rows, taking the blocks that stick out at either end.
    std::size_t a = begin;
    std::size_t b = end;
    for (std::size_t k = 0; a < b && k < rows_.size(); ++k) {
        const std::vector<std::uint16_t>& row = rows_[k];
        // Max(3, 7) takes frames 3 and 6 here, then block 2 of the next row, which is frames 4 and
        // 5.
        if (a & 1)
            result = Combine(result, row[a++]);
        if (b & 1)
            result = Combine(result, row[--b]);
        a >>= 1;
        b >>= 1;
    }
    return result;
}

}  // namespace sondrel
