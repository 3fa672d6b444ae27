// Feeds arbitrary files to the stream scanner. An odd first byte wraps the
// rest as an L3-RIFF file with a stored table and markers (the stored-table
// path); otherwise the bytes are scanned as they are (RIFF seeds reach the
// chunk walk this way). Bit 1 of the first byte picks the smallest ring, so
// frames run around its end often. A parsed file is read again in slices
// side by side, which must give the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "formats/marker_record.h"
#include "stream/frame_source.h"
#include "formats/stream_scanner.h"

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* id, const std::uint8_t* data, std::size_t size)
{
    out.insert(out.end(), id, id + 4);
    put32(out, static_cast<std::uint32_t>(size));
    out.insert(out.end(), data, data + size);
    if (size % 2)
        out.push_back(0);
}

std::vector<std::uint8_t> as_l3riff(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> body{'W', 'A', 'V', 'E'};
    std::vector<std::uint8_t> format(40, 0);
    for (std::size_t k = 0; k < size && k < format.size(); ++k)
        format[k] = data[k];
    put_chunk(body, "fmt ", format.data(), format.size());
    const std::size_t half = size / 2;
    put_chunk(body, "sync", data, half);
    put_chunk(body, "mark", data + half, size - half);
    std::vector<std::uint8_t> file{'R', 'I', 'F', 'F'};
    put32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("sondrel-fuzz", 0);
    if (fd < 0 || size == 0)
        return 0;
    std::vector<std::uint8_t> file;
    if (data[0] & 1)
        file = as_l3riff(data + 1, size - 1);
    else
        file.assign(data, data + size);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        return 0;

    sondrel::StreamScanner scanner;
    std::vector<sondrel::MarkerRecord> markers;
    const std::size_t ring = (data[0] & 2) ? 8000 : 32000;
    if (!scanner.open("/proc/self/fd/" + std::to_string(fd), markers, ring))
        return 0;
    scanner.scan();
    const sondrel::FrameSource* source = scanner.source().get();
    std::uint64_t last = 0;
    for (std::uint32_t k = 0; k < source->frame_count(); ++k) {
        // Entries of a parsed file lie inside it, in order.
        if (!scanner.uses_stored_table() && (source->position_bits(k) >= file.size() * 8 ||
                                             (k > 0 && source->position_bits(k) <= last)))
            __builtin_trap();
        last = source->position_bits(k);
    }
    if (markers.size() > sondrel::kMaxMarkers)
        __builtin_trap();

    // Read in slices side by side, a parsed file gives the same entries.
    if (!scanner.uses_stored_table()) {
        sondrel::StreamScanner sliced;
        sliced.set_slices(4, 256);
        std::vector<sondrel::MarkerRecord> sliced_markers;
        if (!sliced.open("/proc/self/fd/" + std::to_string(fd), sliced_markers, ring))
            __builtin_trap();
        sliced.scan();
        const sondrel::FrameSource* other = sliced.source().get();
        if (other->frame_count() != source->frame_count() || sliced.scan_error() != scanner.scan_error() ||
            other->id3v2_size() != source->id3v2_size() ||
            other->lead_frames() != source->lead_frames())
            __builtin_trap();
        for (std::uint32_t k = 0; k < source->frame_count(); ++k) {
            const sondrel::FrameEntry& a = source->entry(k);
            const sondrel::FrameEntry& b = other->entry(k);
            if (a.position_bits != b.position_bits || a.level != b.level || a.end_ms != b.end_ms ||
                a.bitrate != b.bitrate || a.sample_rate != b.sample_rate || a.channel_mode != b.channel_mode)
                __builtin_trap();
        }
    }
    return 0;
}
