#pragma once

#include <cstdint>
#include <memory>

#include "stream/side_info.h"

namespace sondrel {

class File;
class FrameSource;

// A run of consecutive entries of one source to read: entries first..last,
// after preroll frames written before them, read from entry reservoir_from
// on so that the frames before prime the reservoir. Only the frames the
// entries name are read; bytes between them are not.
struct SourceRange {
    std::shared_ptr<const File> file;
    const FrameSource* source = nullptr;
    std::uint32_t reservoir_from = 0;
    // Frames written before first only so that it decodes as in its source
    // (see with_preroll): the entries before it and, before entry 0, the
    // source's own lead frames.
    std::uint32_t preroll = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    bool valid() const;
    // Where the first frame written starts (a preroll frame's, or first's).
    std::uint64_t start_bits() const;
    // Entry number of the first frame written: below 0 for a lead frame.
    std::int64_t written_from() const { return std::int64_t{first} - preroll; }
};

// The entry reading starts at for entries first..last of source: as far
// back as the range's first frames' main_data_begin reaches (at 8 kbit/s
// that is dozens of frames); the first frame itself for Layer II, which
// has no reservoir.
std::uint32_t reservoir_entry(const FrameSource& source, std::uint32_t first, std::uint32_t last);

// Entries first..last of source, read from its reservoir entry on.
SourceRange source_range(const FrameSource& source, std::uint32_t first, std::uint32_t last);

// The range with as many frames before its first written ahead as a
// decoder needs for that frame to sound as in its source, as far as the
// source has them: the synthesis overlaps each granule with the one before
// and its filter bank reaches back another (two granules: one MPEG-1 frame,
// two MPEG-2 frames). Only for a first frame its source plays whole: a
// written delay then ends exactly where the preroll does, which is how a
// scan knows it (frames_before_entries). Layer II gets none.
SourceRange with_preroll(const SourceRange& range);

// The samples a decoder needs decoded before a frame for it to sound as in its source.
inline constexpr unsigned kPrerollSamples = 2 * SideInfoLayout::kGranuleSamples;

}  // namespace sondrel
