#pragma once

#include <cstdint>
#include <vector>

#include "document/frame_ref.h"
#include "formats/marker_record.h"

namespace sondrel {

enum class UndoKind : std::int32_t { FramesRemoved = 1, FramesInserted = 2, MarkersChanged = 3, LevelsChanged = 4 };

// One edit step: the frames it removed (with a share of their sources), the
// range it inserted, the levels a gain change found in start..start+count-1,
// or none of these (a marker added, renamed or deleted, at start), and the
// marker list as it was before.
struct UndoRecord {
    UndoKind kind = UndoKind::FramesRemoved;
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    // Undone (and redone) together with the step below it: one edit made
    // of two, as Clear unselected is.
    bool joins_older = false;
    std::vector<MarkerRecord> markers;
    FrameList frames;                  // FramesRemoved only
    std::vector<std::int16_t> levels;  // LevelsChanged only
};

}  // namespace sondrel
