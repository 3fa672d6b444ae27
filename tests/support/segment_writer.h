#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/byte_sink.h"
#include "formats/stream_writer.h"
#include "stream/frame_source.h"
#include "stream/gain_step.h"
#include "support/recording_scanner.h"

namespace sondrel::test {

// A scanned file whose frames the tests cut into segments.
struct ScannedFile {
    explicit ScannedFile(const std::string& path);
    ~ScannedFile();
    ScannedFile(const ScannedFile&) = delete;
    ScannedFile& operator=(const ScannedFile&) = delete;
    std::shared_ptr<FrameSource> source;
    std::string path;
    // Frames first..last (entry indexes), read from nine frames before.
    WriteSegment segment(std::uint32_t first, std::uint32_t last) const;
};

// A source whose entries sit at the given positions of a file, as a stored
// table lists them, whether or not frames start there.
struct ListedSource {
    ListedSource(const std::string& path, const std::vector<std::uint64_t>& positions);
    ~ListedSource();
    ListedSource(const ListedSource&) = delete;
    ListedSource& operator=(const ListedSource&) = delete;
    std::shared_ptr<FrameSource> source;
    // Entries first..last, read from the first on.
    WriteSegment segment(std::uint32_t first, std::uint32_t last) const;
};

// Writes a list of segments, recording what leaves the writer.
class SegmentWriter : public StreamWriter {
public:
    std::deque<WriteSegment> rest;
    std::int32_t target_level = kKeepLevel;
    std::function<std::int32_t(std::uint32_t)> level_of;  // when set, by frame instead
    std::vector<bool> carriers;  // per written frame, in order
    std::vector<bool> prerolls;

    // Without preroll, as the join tests follow the frames one to one.
    SegmentWriter() { set_preroll(false); }

    bool write(const std::vector<WriteSegment>& segments, ByteSink& out, FrameSource* target = nullptr);

protected:
    bool NextSegment(WriteSegment& next) override;
    std::int32_t GetTargetLevel(std::uint32_t frame) override { return level_of ? level_of(frame) : target_level; }
    void OnFrameOutput(const FrameHeader&, bool carrier, bool preroll) override
    {
        carriers.push_back(carrier);
        prerolls.push_back(preroll);
    }
};

// Collects the bytes in memory; can be told to fail after some bytes.
class MemorySink : public ByteSink {
public:
    std::vector<std::uint8_t> bytes;
    std::size_t fail_after = SIZE_MAX;
    bool write(const void* data, std::size_t count) override;
    bool write_at(std::uint64_t offset, const void* data, std::size_t count) override;
};

}  // namespace sondrel::test
