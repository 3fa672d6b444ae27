#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sondrel {

// A named document position, as stored in a 112-byte 'mark' record.
struct MarkerRecord {
    std::int32_t position = 0;  // document frame index
    std::int32_t kind = 0;      // kept as read
    std::int32_t number = 0;    // kept as read
    char name[100] = {};        // always NUL-terminated
};

inline constexpr std::size_t kMarkerRecordBytes = 112;
inline constexpr std::size_t kMaxMarkers = 100;

// One marker per whole record, at most kMaxMarkers; a remainder is ignored. A
// name without a NUL in its 100 bytes is cut to 99 characters.
std::vector<MarkerRecord> parse_marker_records(const std::vector<std::uint8_t>& bytes);

// Sets a marker's name from UTF-8 text, cut at a character's start to fit.
void set_marker_name(MarkerRecord& marker, const std::string& name);

}  // namespace sondrel
