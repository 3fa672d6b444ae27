#pragma once

#include <cstddef>
#include <vector>

#include "stream/source_range.h"

namespace sondrel {

// Whether writing after's frames right after before's last frame needs a
// carrier frame at the join (no free tail, growth or stuffing down after
// takes the reservoir bytes after's first frame reaches back for). earlier,
// the run written before before, if any: a short before is read after it,
// as its own join leaves it.
bool join_needs_carrier(const SourceRange& before, const SourceRange& after, const SourceRange* earlier = nullptr);

// How one join of kept runs moved: the run before it now ends end_by frames
// later (below 0: earlier), the run after it starts start_by frames later.
struct SeamMove {
    std::size_t join = 0;  // between runs join - 1 and join
    int end_by = 0;
    int start_by = 0;
};

// For a join that needs a carrier, the nearest placement with the run
// before it ending and the run after it starting up to one frame either way
// that needs none (one side before both, a later start before an earlier
// one, then the end), each run keeping a frame and staying within its
// source; false when there is none. join is left 0.
bool fitting_move(const SourceRange& before, const SourceRange& after, SeamMove& move,
                  const SourceRange* earlier = nullptr);

// Moves each join of runs that needs a carrier so (see fitting_move), in
// order, then takes back each move that the runs, rendered as a save writes
// them, still give a carrier. Returns the moves made; a join where nothing
// fits stays as it was.
std::vector<SeamMove> fit_seams(std::vector<SourceRange>& runs);

}  // namespace sondrel
