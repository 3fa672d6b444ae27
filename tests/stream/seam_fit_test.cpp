#include <gtest/gtest.h>

#include <vector>

#include "stream/seam_fit.h"
#include "support/reservoir_stream.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// At 48 kHz and 320 kbit/s every area is 924 bytes. Frame 0 fills its own;
// frame 1 leaves 424 bytes that frame 2 reaches back for, and frame 2 uses
// them and all its area, so nothing after it reaches back, and no frame
// leaves stuffing. A join of frame 0 and frame 2 needs a carrier; one of
// frame 0 and frame 3, which reaches back for nothing, does not.
const test::ReservoirLayout k320_48k{14, 1};

struct Stream {
    test::TempFile file;
    test::ScannedFile scanned;
    explicit Stream(const std::vector<std::size_t>& needs)
        : file(test::reservoir_stream(k320_48k, needs)), scanned(file.path())
    {
    }
    SourceRange range(std::uint32_t first, std::uint32_t last) const
    {
        return source_range(*scanned.source, first, last);
    }
};

std::vector<std::size_t> needs_of_a_full_join()
{
    std::vector<std::size_t> needs(12, 924);
    needs[1] = 500;
    needs[2] = 424 + 924;
    return needs;
}

// Carriers the stream writer puts in when it writes the runs.
std::uint32_t carriers_written(const std::vector<SourceRange>& runs)
{
    test::SegmentWriter writer;
    test::MemorySink sink;
    EXPECT_TRUE(writer.write(runs, sink));
    return writer.join_stats().carriers;
}

TEST(SeamFit, AJoinNeedsACarrierAsTheWriterFindsIt)
{
    const Stream s(needs_of_a_full_join());
    const struct {
        std::uint32_t before_last;
        std::uint32_t after_first;
        bool needs;
    } cases[] = {{0, 2, true}, {0, 3, false}, {0, 1, false}, {1, 2, false}, {4, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.before_last) + " then " + std::to_string(c.after_first));
        const std::vector<SourceRange> runs{s.range(0, c.before_last), s.range(c.after_first, 11)};
        EXPECT_EQ(join_needs_carrier(runs[0], runs[1]), c.needs);
        EXPECT_EQ(carriers_written(runs), c.needs ? 1u : 0u);
    }
}

TEST(SeamFit, AJoinMovesToTheNearestPlacementWithoutACarrier)
{
    const Stream s(needs_of_a_full_join());
    // Starting a frame later frees the join; so would starting one earlier,
    // but later is tried first.
    std::vector<SourceRange> runs{s.range(0, 0), s.range(2, 11), s.range(0, 4), s.range(2, 11)};
    const std::vector<SeamMove> moves = fit_seams(runs);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].join, 1u);
    EXPECT_EQ(moves[0].end_by, 0);
    EXPECT_EQ(moves[0].start_by, 1);
    EXPECT_EQ(runs[1].first, 3u);
    EXPECT_EQ(moves[1].join, 3u);
    EXPECT_EQ(runs[3].first, 3u);
    EXPECT_EQ(carriers_written(runs), 0u);

    // Where frames 1 to 8 reach back 424 bytes, frame 8 takes all of them and
    // none leaves stuffing, no frame's move frees the join after a full
    // frame: it stays.
    const Stream full(std::vector<std::size_t>(3, 924));
    std::vector<std::size_t> reaching(12, 924);
    reaching[0] = 500;
    reaching[8] = 424 + 924;
    const Stream always(reaching);
    std::vector<SourceRange> stuck{full.range(0, 0), always.range(3, 11)};
    SeamMove move;
    EXPECT_FALSE(fitting_move(stuck[0], stuck[1], move));
    EXPECT_TRUE(fit_seams(stuck).empty());
    EXPECT_EQ(stuck[1].first, 3u);
    EXPECT_EQ(carriers_written(stuck), 1u);
}

TEST(SeamFit, AShortRunAfterAJoinNeedsACarrierAsWritten)
{
    const Stream s(needs_of_a_full_join());
    // Frame 2 alone: the prefix still waits when the run ends.
    const std::vector<SourceRange> runs{s.range(0, 0), s.range(2, 2)};
    EXPECT_TRUE(join_needs_carrier(runs[0], runs[1]));
    EXPECT_EQ(carriers_written(runs), 1u);
}

TEST(SeamFit, MovesStayWithinTheSourceAndKeepAFrame)
{
    // The run before ends its source: it cannot end a frame later.
    const Stream full(std::vector<std::size_t>(3, 924));
    std::vector<std::size_t> reaching(12, 924);
    reaching[0] = 500;
    reaching[8] = 424 + 924;
    const Stream always(reaching);
    SeamMove move;
    EXPECT_FALSE(fitting_move(full.range(0, 2), always.range(3, 11), move));
    // A run of two frames may start a frame later, keeping one.
    const Stream s(needs_of_a_full_join());
    std::vector<SourceRange> runs{s.range(0, 0), s.range(2, 3)};
    const std::vector<SeamMove> moves = fit_seams(runs);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].start_by, 1);
    EXPECT_EQ(runs[1].first, 3u);
    EXPECT_EQ(runs[1].last, 3u);
    EXPECT_EQ(carriers_written(runs), 0u);
}

}  // namespace
}  // namespace sondrel
