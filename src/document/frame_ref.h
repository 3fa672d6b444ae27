#pragma once

#include <cstdint>

#include "stream/frame_source.h"
#include "stream/frame_table.h"

namespace sondrel {

// One entry of a document's frame list: a frame of a source. Every FrameRef
// that exists holds one reference on its source.
struct FrameRef {
    FrameSource* source = nullptr;
    std::uint32_t index = 0;     // in the source's table
    std::uint16_t level = 0;     // the entry's level when the reference was made
    std::uint16_t boundary = 0;  // 1 next to an edit point (for display)
};
// With the source's 24-byte entry this keeps a document within 64 bytes a frame.
static_assert(sizeof(FrameRef) <= 16);

using FrameList = FrameTable<FrameRef>;

// A copy of ref that holds a reference of its own.
inline FrameRef retain(const FrameRef& ref)
{
    ref.source->add_references(1);
    return ref;
}

inline void release(const FrameRef& ref)
{
    ref.source->release_references(1);
}

// Releases every entry of the list and empties it.
void release_all(FrameList& list);

// A maximal run of consecutive frames of one source in the frame list.
struct Segment {
    FrameSource* source = nullptr;  // no reference: the run's FrameRefs hold it
    std::uint32_t firstFrame = 0;
    std::uint32_t lastFrame = 0;
    std::uint32_t firstDocIndex = 0;
    std::uint32_t lastDocIndex = 0;
    std::uint32_t count = 0;
};

}  // namespace sondrel
