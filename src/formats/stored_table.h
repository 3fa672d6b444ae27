#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stream/frame_source.h"

namespace sondrel {

class File;

// Checks a stored frame table before it is believed: every entry lies
// inside the data chunk [data_begin, data_end) (bytes), after the end of the
// frame before it, with a frame header of the table's layer at its
// position. Only the headers are read, in large blocks. Empty when the
// table holds; otherwise why not, for the user.
std::string check_stored_table(const File& file, const std::vector<FrameEntry>& entries, std::uint16_t layer,
                               std::uint64_t data_begin, std::uint64_t data_end);

}  // namespace sondrel
