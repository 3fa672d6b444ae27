/*
 * Turns the hooks of a StreamScanner into plain data that a test can inspect after the scan.
 * open_file passes the object's own marker list to the inherited open, and the overrides then
 * append to the vectors or count. Nothing is cleared between scans, so a second one on the same
 * object adds to the first.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/marker_record.h"
#include "stream/frame_source.h"
#include "formats/stream_scanner.h"

namespace sondrel::test {

struct ScannedCall {
    std::uint32_t frame_number;
    std::uint16_t level;
    std::uint64_t position_bits;
    std::uint32_t sample_rate;
    std::uint16_t channel_mode;
    std::uint16_t bitrate;
    std::uint16_t duration_ms;
    std::uint32_t end_ms;
};

// Records every hook call of a scan.
class RecordingScanner : public StreamScanner {
public:
    std::vector<ScannedCall> calls;
    int finished = 0;
    std::vector<unsigned> breathes;
    std::vector<MarkerRecord> markers;


    bool open_file(const std::string& path) { return open(path, markers); }

protected:
    // The source pointer is dropped, so the recorded calls stay valid after the source is gone.
    void frame_scanned(FrameSource*, std::uint32_t frame_number, std::uint16_t level, std::uint64_t position_bits,
                       std::uint32_t sample_rate, std::uint16_t channel_mode, std::uint16_t bitrate,
                       std::uint16_t duration_ms, std::uint32_t end_ms) override
    {
        calls.push_back({frame_number, level, position_bits, sample_rate, channel_mode, bitrate, duration_ms, end_ms});
    }
    void scan_finished() override { ++finished; }
    void let_ui_breathe(unsigned ms) override { breathes.push_back(ms); }
};

}  // namespace sondrel::test
