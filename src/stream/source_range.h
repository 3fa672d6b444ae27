#pragma once

#include <cstdint>
#include <memory>

namespace sondrel {

class File;
class FrameSource;

// A run of consecutive entries of one source to read: entries first..last,
// read from entry preroll on so that the frames before prime the reservoir.
// Only the frames the entries name are read; bytes between them are not.
struct SourceRange {
    std::shared_ptr<const File> file;
    const FrameSource* source = nullptr;
    std::uint32_t preroll = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;

    bool valid() const;
    std::uint64_t start_bits() const;
};

// The entry reading starts at for a range whose first frame is entry first
// of a source of the given layer: nine frames before it for Layer III,
// which is as far back as main_data_begin reaches; the frame itself for
// Layer II, which has no reservoir.
std::uint32_t preroll_entry(std::uint16_t layer, std::uint32_t first);

// Entries first..last of source, read from its preroll entry on.
SourceRange source_range(const FrameSource& source, std::uint32_t first, std::uint32_t last);

}  // namespace sondrel
