// Wraps an MPEG audio file in an L3-RIFF container with a stored frame
// table ("fmt ", "data", "sync"), to measure opening through a stored table.
// Usage: make_riff IN.mp3 OUT.rif
#include <cstdio>
#include <fstream>
#include <vector>

#include "formats/stream_scanner.h"
#include "scanned_file.h"
#include "stream/file.h"
#include "stream/frame_source.h"

namespace {

// Appends the low bytes of value, least significant first, whatever the host's byte order: 40 in 4
// bytes becomes 28 00 00 00 in hex.
void le(std::vector<char>& out, std::uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_riff IN.mp3 OUT.rif\n");
        return 2;
    }
    sondrel::StreamScanner scanner;
    const sondrel::FrameSource* scanned = scan_file(scanner, argv[1]);
    if (!scanned)
        return 1;
    const sondrel::FrameSource& source = *scanned;
    const auto file = sondrel::File::open_for_reading(argv[1]).take();
    // The input is copied whole and unchanged, so one constant shift turns its positions into
    // positions in the output.
    std::vector<char> audio(file->size());
    if (!file->read_exact(0, audio.data(), audio.size()))
        return 1;
    // | "RIFF" size "WAVE" | "fmt " 40 | "data" size audio | "sync" 20 per frame |
    const std::uint64_t data_start = 12 + 8 + 40 + 8;
    std::vector<char> head;
    std::vector<char> sync;
    for (std::uint32_t k = 0; k < source.frame_count(); ++k) {
        const sondrel::FrameEntry& e = source.entry(k);
        // Positions count bits from the start of the file. The audio begins at byte 68 (12 + 8 +
        // 40 + 8), so a frame at bit 0 of the input is stored as 544. The order and widths of
        // these fields form the 20-byte record.
        le(sync, e.position_bits + data_start * 8, 4);
        le(sync, e.level, 2);
        le(sync, e.sample_rate, 4);
        le(sync, e.channel_mode, 2);
        le(sync, e.bitrate, 2);
        le(sync, e.duration_ms, 2);
        le(sync, e.end_ms, 4);
    }
    // Chunks start at even offsets. The pad byte counts in the RIFF size but not in the data
    // chunk's own size.
    const std::uint64_t pad = audio.size() & 1;
    head.insert(head.end(), {'R', 'I', 'F', 'F'});
    // Covers what follows this field. For 1001 audio bytes and 2 frames: 4 + 48 + 8 + 1001 + 1 + 8
    // + 40 = 1110.
    le(head, 4 + 48 + 8 + audio.size() + pad + 8 + sync.size(), 4);
    head.insert(head.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(head, 40, 4);
    std::vector<char> format(40, 0);
    format[18] = 4;     // fwHeadLayer: Layer III
    format[30] = 0x10;  // fwHeadFlags: MPEG-1
    head.insert(head.end(), format.begin(), format.end());
    head.insert(head.end(), {'d', 'a', 't', 'a'});
    le(head, audio.size(), 4);
    std::ofstream out(argv[2], std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
    if (pad)
        out.put(0);
    out.write("sync", 4);
    std::vector<char> size;
    le(size, sync.size(), 4);
    out.write(size.data(), 4);
    out.write(sync.data(), static_cast<std::streamsize>(sync.size()));
    std::printf("%s: %u frames in a stored table\n", argv[2], source.frame_count());
    // A stream that failed to open stays failed, so this test catches that too.
    return out ? 0 : 1;
}
