#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/sondrel_doc.h"

namespace sondrel {

// "added 1 frame at 12:34.567: no room for the reservoir at 320 kbit/s"
// (without the bitrate when kbps is 0).
std::string added_frame_text(std::uint32_t ms, std::uint32_t kbps);
// A line for each frame the document's last save had to add, where it lies
// in the written file (the document is the saved file's frames now).
std::vector<std::string> added_frame_notes(const CSondrelDoc& saved);
// "moved the join at 00:01.071: the part after it starts 1 frame later (no
// frame added)", the join at ms.
std::string moved_join_text(const SeamMove& move, std::uint32_t ms);

}  // namespace sondrel
