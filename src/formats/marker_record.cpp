/*
 * Decodes raw marker records into MarkerRecord values and fits new names into their fixed name
 * field. Both functions leave a NUL after the name, so it can be read as a C string.
 */
#include "stream/byte_order.h"
#include "formats/marker_record.h"

#include <algorithm>
#include <cstring>

namespace sondrel {

std::vector<MarkerRecord> parse_marker_records(const std::vector<std::uint8_t>& bytes)
{
    // Whole records only: 250 bytes give 2 markers, and the last 26 bytes are ignored.
    const std::size_t count = std::min(bytes.size() / kMarkerRecordBytes, kMaxMarkers);
    std::vector<MarkerRecord> markers(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* record = bytes.data() + k * kMarkerRecordBytes;
        MarkerRecord& marker = markers[k];
        // | position 4 | kind 4 | number 4 | name 100 |
        marker.position = static_cast<std::int32_t>(le32(record));
        marker.kind = static_cast<std::int32_t>(le32(record + 4));
        marker.number = static_cast<std::int32_t>(le32(record + 8));
        const std::uint8_t* name = record + 12;
        const std::size_t length = std::min<std::size_t>(
            static_cast<std::size_t>(std::find(name, name + sizeof marker.name, 0) - name),
            sizeof marker.name - 1);
        std::memcpy(marker.name, name, length);
        marker.name[length] = '\0';
    }
    return markers;
}

void set_marker_name(MarkerRecord& marker, const std::string& name)
{
    // One byte is kept for the NUL. With a 100-byte name whose last character takes bytes 98 and
    // 99, n starts at 99, finds a continuation byte there and drops to 98.
    std::size_t n = std::min(name.size(), sizeof marker.name - 1);
    // Not inside a character: continuation bytes are 10xxxxxx.
    while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    std::memset(marker.name, 0, sizeof marker.name);
    std::memcpy(marker.name, name.data(), n);
}

}  // namespace sondrel
