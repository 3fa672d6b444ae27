// Feeds arbitrary files to the keep-mode writer. The input's last 12 bytes
// pick up to four segments (entry indexes of the scanned file, or raw bit
// positions when its table is empty); the rest is the source file. A
// successful write must rescan as the frames it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "formats/byte_sink.h"
#include "formats/marker_record.h"
#include "formats/stream_scanner.h"
#include "stream/stream_tags.h"
#include "formats/stream_writer.h"
#include "stream/file.h"
#include "stream/frame_source.h"
#include "stream/gain_step.h"

namespace {

constexpr std::size_t kControlBytes = 12;

class MemorySink : public sondrel::ByteSink {
public:
    std::vector<std::uint8_t> bytes;
    bool write(const void* data, std::size_t count) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return true;
    }
    bool write_at(std::uint64_t offset, const void* data, std::size_t count) override
    {
        if (offset + count > bytes.size())
            return false;
        std::memcpy(bytes.data() + offset, data, count);
        return true;
    }
};

class ListWriter : public sondrel::StreamWriter {
public:
    std::deque<sondrel::WriteSegment> rest;
    std::int32_t level = sondrel::kKeepLevel;

protected:
    bool NextSegment(sondrel::WriteSegment& next) override
    {
        if (rest.empty())
            return false;
        next = rest.front();
        rest.pop_front();
        return true;
    }
    std::int32_t GetTargetLevel(std::uint32_t) override { return level; }
    void OnFrameOutput(const sondrel::FrameHeader& header, bool carrier, bool preroll) override
    {
        lead_preroll += preroll && header.layer == sondrel::kLayerCodeIII ? 1 : 0;
        layer3_frames += header.layer == sondrel::kLayerCodeIII ? 1 : 0;
        if (getenv("SONDREL_FUZZ_DUMP"))
            fprintf(stderr, "frame carrier %d layer %u frame_bits %u\n", carrier, header.layer, header.frame_bits);
    }

public:
    std::uint32_t layer3_frames = 0;
    std::uint32_t lead_preroll = 0;
};

int memfd_with(const std::uint8_t* data, std::size_t size)
{
    const int fd = memfd_create("sondrel-writer-fuzz", 0);
    if (fd >= 0 && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string fd_path(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The frames a scan enters, and how many before them it read as lead frames
// (a leading carrier, preroll).
std::pair<std::uint32_t, std::uint32_t> scanned_frames(const std::string& path)
{
    sondrel::StreamScanner scanner;
    std::vector<sondrel::MarkerRecord> markers;
    if (!scanner.open(path, markers))
        return {0, 0};
    scanner.scan();
    const std::uint32_t n = scanner.source()->frame_count();
    return {n, static_cast<std::uint32_t>(scanner.source()->lead_frames().size())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kControlBytes)
        return 0;
    const std::uint8_t* control = data + size - kControlBytes;
    size -= kControlBytes;
    const int fd = memfd_with(data, size);
    if (fd < 0)
        return 0;

    sondrel::StreamScanner scanner;
    std::vector<sondrel::MarkerRecord> markers;
    if (!scanner.open(fd_path(fd), markers)) {
        close(fd);
        return 0;
    }
    scanner.scan();
    sondrel::FrameSource* source = scanner.source().get();
    const std::uint32_t n = source->frame_count();

    std::vector<sondrel::WriteSegment> segments;
    const unsigned count = 1 + control[0] % 4;
    for (unsigned k = 0; k < count; ++k) {
        const std::uint32_t a = control[1 + 2 * k];
        const std::uint32_t b = control[2 + 2 * k];
        // Without frames, a range of a source that has none, which no save may write.
        const std::uint32_t first = n > 0 ? a % n : 0;
        const std::uint32_t last = n > 0 ? std::min(n - 1, first + b % 64) : 0;
        segments.push_back(sondrel::source_range(*source, first, last));
    }
    ListWriter writer;
    writer.rest.assign(segments.begin() + 1, segments.end());
    writer.level = (control[9] & 1) ? sondrel::kKeepLevel : control[10] - 128;
    MemorySink sink;
    const bool ok = writer.WriteAll(sink, segments.front(), nullptr);
    close(fd);

    if (ok && n > 0 && !sink.bytes.empty()) {
        // Every Layer III frame written must be found again by a scan (which
        // enters no Layer II frames), but for the frames the encoder delay
        // covers (a leading carrier, preroll, a silent first frame), which it
        // reads as lead frames.
        const int out = memfd_with(sink.bytes.data(), sink.bytes.size());
        if (out >= 0) {
            const auto [found, lead] = scanned_frames(fd_path(out));
            // Frame bytes at the very end that look like a trailing tag make
            // the file ambiguous; the scan takes them for the tag.
            const auto output = sondrel::File::open_for_reading(fd_path(out)).take();
            const bool ambiguous = output && sondrel::find_stream_tags(*output).trailing_offset < writer.frames_end();
            close(out);
            if (ambiguous)
                return 0;
            const std::uint32_t expected = writer.layer3_frames - lead;
            // A silent first frame of the source's own (or one that lost its
            // reservoir) that the delay covers reads back as a lead frame too.
            const std::size_t written_lead = writer.lead_frames().size();
            if (lead != written_lead && lead != written_lead + 1) {
                if (const char* dump = getenv("SONDREL_FUZZ_DUMP")) {
                    FILE* f = fopen(dump, "wb");
                    fwrite(sink.bytes.data(), 1, sink.bytes.size(), f);
                    fclose(f);
                    fprintf(stderr, "lead frames written %zu, found %u\n", writer.lead_frames().size(), lead);
                }
                __builtin_trap();  // a leading carrier and preroll must read back as lead frames
            }
            if (found != expected) {
                if (const char* dump = getenv("SONDREL_FUZZ_DUMP")) {
                    FILE* f = fopen(dump, "wb");
                    fwrite(sink.bytes.data(), 1, sink.bytes.size(), f);
                    fclose(f);
                    fprintf(stderr, "written %u, found %u\n", writer.layer3_frames, found);
                }
                __builtin_trap();
            }
        }
    }
    return 0;
}
