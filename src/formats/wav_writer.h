#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "formats/byte_sink.h"

namespace sondrel {

// A 16-bit stereo PCM WAV file written as the samples come, through a
// FileSink (so the target is replaced only by a complete file), with its
// sizes and rate filled in at the end. Memory stays bounded whatever the length.
class WavWriter {
public:
    static constexpr std::size_t kHeaderBytes = 44;
    // The most sound a WAV file's 32-bit sizes can describe.
    static constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

    // Fails, saying why, when the target cannot be replaced.
    static Result<std::unique_ptr<WavWriter>> create(const std::string& target);

    // Interleaved stereo samples; false once a write has failed or the
    // file would pass the 4 GiB that its sizes can describe.
    bool write(const std::int16_t* samples, std::size_t count);
    // Completes the header and replaces the target.
    bool finish(unsigned rate);
    std::string error() const;
    std::uint64_t samples_written() const { return data_bytes_ / 2; }

private:
    explicit WavWriter(std::unique_ptr<FileSink> sink) : sink_(std::move(sink)) {}
    std::unique_ptr<FileSink> sink_;
    std::uint64_t data_bytes_ = 0;
    std::string error_;
};

}  // namespace sondrel
