#pragma once

#include <cstdint>
#include <vector>

#include "document/frame_ref.h"
#include "formats/marker_record.h"

namespace sondrel {

enum class UndoKind : std::int32_t {
    FramesRemoved = 1,
    FramesInserted = 2,
    MarkersChanged = 3,
    LevelsChanged = 4,
    // A save that added carrier frames took the saved file's frames in
    // place of the document's: the whole list as it was goes back.
    FramesReplaced = 5,
};

// One edit step: the frames it removed (with a share of their sources), the
// range it inserted, the levels a gain change found in start..start+count-1,
// or none of these (a marker added, renamed or deleted, at start), and the
// marker list as it was before. The document a step gives back is the one
// of state `state`: the document is unmodified when its state is the saved one.
struct UndoRecord {
    UndoKind kind = UndoKind::FramesRemoved;
    std::uint32_t start = 0;
    std::uint32_t count = 0;
    // Undone (and redone) together with the step below it: one edit made
    // of two, as Clear unselected is.
    bool joins_older = false;
    std::uint64_t state = 0;
    std::vector<MarkerRecord> markers;
    FrameList frames;                  // FramesRemoved and FramesReplaced only
    std::vector<std::int16_t> levels;  // LevelsChanged only
};

}  // namespace sondrel
