/*
 * Streams 16-bit stereo PCM into a WAV file whose length and rate are known only at the end.
 * create puts a zeroed header in the sink to hold its place, write appends samples and counts
 * their bytes, and finish goes back over the header with the real numbers. The first failure is
 * kept in error_, and from then on write and finish refuse.
 */
#include "formats/wav_writer.h"

#include <array>
#include <bit>
#include <vector>

#include "stream/byte_order.h"

namespace sondrel {

namespace {


// | "RIFF" size "WAVE" | "fmt " 16: PCM, 2 channels, rate, 4 * rate, 4, 16 | "data" size |
std::array<std::uint8_t, WavWriter::kHeaderBytes> wav_header(unsigned rate, std::uint32_t data_bytes)
{
    std::array<std::uint8_t, WavWriter::kHeaderBytes> h{};
    auto text = [&h](std::size_t at, const char* four) {
        for (std::size_t k = 0; k < 4; ++k)
            h[at + k] = static_cast<std::uint8_t>(four[k]);
    };
    text(0, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 44 header bytes less 8 is 36, so 4000 data bytes
    // give 4036.
    put_le32(&h[4], 36 + data_bytes);
    text(8, "WAVE");
    text(12, "fmt ");
    put_le32(&h[16], 16);
    put_le16(&h[20], 1);
    put_le16(&h[22], 2);
    put_le32(&h[24], rate);
    put_le32(&h[28], rate * 4);
    put_le16(&h[32], 4);
    put_le16(&h[34], 16);
    text(36, "data");
    put_le32(&h[40], data_bytes);
    return h;
}

}  // namespace

Result<std::unique_ptr<WavWriter>> WavWriter::create(const std::string& target)
{
    using Created = Result<std::unique_ptr<WavWriter>>;
    Result<std::unique_ptr<FileSink>> sink = FileSink::create(target);
    if (!sink)
        return Created::failure_of(sink);
    const auto placeholder = wav_header(0, 0);
    if (!sink.value()->write(placeholder.data(), placeholder.size()))
        return Created::failure(sink.value()->error());
    return {std::unique_ptr<WavWriter>(new WavWriter(sink.take()))};
}

bool WavWriter::write(const std::int16_t* samples, std::size_t count)
{
    if (!error_.empty())
        return false;
    // count is of single values, not stereo pairs: 1000 pairs are count 2000 and 4000 bytes.
    // Checked before writing, so a refused block adds nothing to the file.
    if (data_bytes_ + count * 2 > kMaxDataBytes) {
        error_ = "the sound is longer than a WAV file holds (4 GiB)";
        return false;
    }
    bool ok = true;
    // WAV samples are little-endian, so such a machine's memory goes out as it is; others swap
    // into a copy.
    if constexpr (std::endian::native == std::endian::little) {
        ok = sink_->write(samples, count * 2);
    } else {
        std::vector<std::uint8_t> bytes(count * 2);
        for (std::size_t k = 0; k < count; ++k)
            put_le16(&bytes[2 * k], static_cast<std::uint16_t>(samples[k]));
        ok = sink_->write(bytes.data(), bytes.size());
    }
    if (!ok) {
        error_ = sink_->error();
        return false;
    }
    data_bytes_ += count * 2;
    return true;
}

bool WavWriter::finish(unsigned rate)
{
    if (!error_.empty())
        return false;
    const auto header = wav_header(rate, static_cast<std::uint32_t>(data_bytes_));
    // The header must be in place before the sink is finished.
    if (!sink_->write_at(0, header.data(), header.size()) || !sink_->finish()) {
        error_ = sink_->error();
        return false;
    }
    return true;
}

std::string WavWriter::error() const
{
    return error_;
}

}  // namespace sondrel
