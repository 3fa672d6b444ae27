/*
 * Cuts sources into segments, runs them through the stream writer and collects the result in
 * memory. The first segment starts a write, and the others wait in a queue that the writer empties
 * through NextSegment. The sink takes each write whole or refuses it.
 */
#include "support/segment_writer.h"

#include <cstring>
#include <stdexcept>

#include "stream/file.h"

namespace sondrel::test {

ScannedFile::ScannedFile(const std::string& file_path) : path(file_path)
{
    RecordingScanner scanner;
    if (!scanner.open_file(file_path))
        throw std::runtime_error("cannot scan " + file_path);
    scanner.scan();
    source = scanner.source();
}

ScannedFile::~ScannedFile() = default;

WriteSegment ScannedFile::segment(std::uint32_t first, std::uint32_t last) const
{
    return source_range(*source, first, last);
}

ListedSource::ListedSource(const std::string& path, const std::vector<std::uint64_t>& positions)
    : source(FrameSource::create())
{
    source->set_path(path);
    source->set_file(File::open_for_reading(path).take());
    for (std::uint64_t at : positions)
        if (!source->add_frame(at, 0, 44100, 1, 128, 26, 0))
            throw std::bad_alloc();
}

ListedSource::~ListedSource() = default;

WriteSegment ListedSource::segment(std::uint32_t first, std::uint32_t last) const
{
    WriteSegment segment;
    segment.file = source->file();
    // A bare pointer: the source must outlive the segment.
    segment.source = source.get();
    // Reading starts at the first entry itself, with no earlier ones for the reservoir.
    segment.first = segment.reservoir_from = first;
    segment.last = last;
    return segment;
}

bool SegmentWriter::write(const std::vector<WriteSegment>& segments, ByteSink& out, FrameSource* target)
{
    // The list needs at least one segment. Assigning also drops whatever an earlier write left
    // queued.
    rest.assign(segments.begin() + 1, segments.end());
    carriers.clear();
    prerolls.clear();
    return WriteAll(out, segments.front(), target);
}

bool SegmentWriter::NextSegment(WriteSegment& next)
{
    if (rest.empty())
        return false;
    next = rest.front();
    rest.pop_front();
    return true;
}

bool MemorySink::write(const void* data, std::size_t count)
{
    // With fail_after 10 and 8 bytes held, 3 more are refused and the 8 stay.
    if (bytes.size() + count > fail_after)
        return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + count);
    return true;
}

bool MemorySink::write_at(std::uint64_t offset, const void* data, std::size_t count)
{
    // Only overwrites bytes already held, and fail_after plays no part.
    if (offset + count > bytes.size())
        return false;
    std::memcpy(bytes.data() + offset, data, count);
    return true;
}

}  // namespace sondrel::test
