#pragma once

#include <vector>

#include <gtest/gtest.h>

namespace sondrel::test {

// Whether two decodes of one frame are the same sound. libmpg123 rounds a
// sample differently now and then depending on how many frames it has
// decoded since it started (its synthesis buffer turns with every 32
// samples), so one LSB in at most 1 % of the samples is all the difference
// allowed; a frame with any of its main data wrong differs all over.
inline ::testing::AssertionResult same_pcm(const std::vector<short>& got, const std::vector<short>& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " samples against " << want.size();
    std::size_t off_by_one = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const int d = got[k] - want[k];
        if (d > 1 || d < -1)
            return ::testing::AssertionFailure() << "sample " << k << ": " << got[k] << " against " << want[k];
        off_by_one += d != 0;
    }
    if (off_by_one * 100 > got.size())
        return ::testing::AssertionFailure() << off_by_one << " samples off by one";
    return ::testing::AssertionSuccess();
}

}  // namespace sondrel::test
