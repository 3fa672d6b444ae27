#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stream/frame_source.h"
#include "stream/frame_table.h"
#include "stream/gain_step.h"
#include "stream/source_range.h"

namespace sondrel {

// One entry of a document's frame list: a frame of a source. The list it
// is in keeps the source alive.
struct FrameRef {
    FrameSource* source = nullptr;
    std::uint32_t index = 0;     // in the source's table
    // The level the frame is written with: its entry's level until a gain
    // change, which may take it below 0 or above 255 (see apply_target_level).
    std::int16_t level = 0;
    std::uint16_t boundary = 0;  // 1 next to an edit point (for display)

    std::uint16_t source_level() const { return source->level(index); }
    bool gain_changed() const { return level != source_level(); }
    // What a save writes for the frame: kKeepLevel for an unchanged one.
    std::int32_t target_level() const { return gain_changed() ? level : kKeepLevel; }
};
// With the source's 24-byte entry this keeps a document within 64 bytes a frame.
static_assert(sizeof(FrameRef) <= 16);

struct Segment;

// Frames of any sources in order, and a share of every source they name:
// a source lives while any list (a document's, an undo step's, the
// clipboard's) names one of its frames. Owning per list rather than per
// frame keeps edits of a million frames free of reference counting.
class FrameList {
public:
    std::uint32_t count() const { return refs_.count(); }
    bool is_empty() const { return refs_.is_empty(); }
    std::uint32_t last_index() const { return refs_.last_index(); }
    const FrameRef& get(std::uint32_t i) const { return refs_.get(i); }

    void append(const FrameRef& ref)
    {
        hold(ref.source);
        refs_.append(ref);
    }
    void set(std::uint32_t i, const FrameRef& ref)
    {
        hold(ref.source);
        refs_.set(i, ref);
    }
    // The fields that keep the frame's source.
    void set_boundary(std::uint32_t i, bool boundary) { refs_.get(i).boundary = boundary ? 1 : 0; }
    void truncate(std::uint32_t n) { refs_.truncate(n); }
    void clear()
    {
        refs_.truncate(0);
        sources_.clear();
        last_held_ = nullptr;
    }
    // Lets go of the sources that none of runs (the list's runs of frames,
    // which name every source it uses) names any more.
    void drop_unused_sources(const std::vector<Segment>& runs);
    // The sources the list holds, in no order.
    const std::vector<std::shared_ptr<FrameSource>>& sources() const { return sources_; }

private:
    void hold(FrameSource* source);

    FrameTable<FrameRef> refs_;
    std::vector<std::shared_ptr<FrameSource>> sources_;
    const FrameSource* last_held_ = nullptr;
};

// A maximal run of consecutive frames of one source in the frame list.
struct Segment {
    FrameSource* source = nullptr;  // held by the frame list the run is of
    std::uint32_t firstFrame = 0;
    std::uint32_t lastFrame = 0;
    std::uint32_t firstDocIndex = 0;
    std::uint32_t lastDocIndex = 0;
    std::uint32_t count = 0;
};

// A run's source entries, read from their reservoir entry on.
inline SourceRange source_range(const Segment& run)
{
    return source_range(*run.source, run.firstFrame, run.lastFrame);
}

// The parts of runs (a list's runs, in order) that cover list frames first..last.
std::vector<Segment> runs_within(const std::vector<Segment>& runs, std::uint32_t first, std::uint32_t last);

// A list's frames and runs as they stood at one moment: what a job on
// another thread renders while the user edits on. It holds every source it names.
struct FramesSnapshot {
    FrameList frames;
    std::vector<Segment> runs;
};

}  // namespace sondrel
