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

// The entry reading starts at for entries first..last of source: as far
// back as the range's first frames' main_data_begin reaches (at 8 kbit/s
// that is dozens of frames); the first frame itself for Layer II, which
// has no reservoir.
std::uint32_t preroll_entry(const FrameSource& source, std::uint32_t first, std::uint32_t last);

// Entries first..last of source, read from its preroll entry on.
SourceRange source_range(const FrameSource& source, std::uint32_t first, std::uint32_t last);

}  // namespace sondrel
