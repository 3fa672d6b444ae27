#include "formats/stored_table.h"

#include <algorithm>

#include "stream/bit_reader.h"
#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/gain_step.h"
#include "stream/page_aligned.h"

namespace sondrel {

namespace {

constexpr std::size_t kBlockBytes = 1 << 20;
// A header at any bit offset, and the slack BitReader reads past it.
constexpr std::size_t kHeaderBytes = 7 + 8;

// Reads the headers at ascending positions through one block of the file.
class HeaderReader {
public:
    explicit HeaderReader(const File& file) : file_(file), block_(kBlockBytes + kHeaderBytes, 0) {}

    // The frame length in bits of the header at position, 0 when there is
    // no valid header of the layer there.
    unsigned frame_bits_at(std::uint64_t position_bits, std::uint16_t layer)
    {
        const std::uint64_t byte = position_bits / 8;
        const bool inside = has_ && byte >= at_ && byte + 8 <= at_ + filled_;
        if (!inside) {
            const std::int64_t got = file_.read_at(byte, block_.data(), kBlockBytes);
            if (got < 5)
                return 0;
            at_ = byte;
            filled_ = static_cast<std::size_t>(got);
            has_ = true;
            // What lies past the file's end reads as zeros.
            std::fill(block_.begin() + static_cast<std::ptrdiff_t>(filled_), block_.end(), std::uint8_t{0});
        }
        BitReader reader(block_.data() + (byte - at_), static_cast<unsigned>(position_bits % 8));
        read_header(reader, fields_);
        if (header_.syncword != kSyncWord || header_.layer != layer)
            return 0;
        return compute_frame_bits(header_);
    }

private:
    FrameHeader header_;
    HeaderFields fields_{header_};
    const File& file_;
    std::vector<std::uint8_t, PageAlignedAllocator<std::uint8_t>> block_;
    std::uint64_t at_ = 0;
    std::size_t filled_ = 0;
    bool has_ = false;
};

}  // namespace

std::string check_stored_table(const File& file, const std::vector<FrameEntry>& entries, std::uint16_t layer,
                               std::uint64_t data_begin, std::uint64_t data_end)
{
    if (data_end <= data_begin)
        return "the file has no data chunk";
    HeaderReader headers(file);
    std::uint64_t previous_end = data_begin * 8;
    auto entry = [](std::size_t k) { return "entry " + std::to_string(k); };
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const std::uint64_t at = entries[k].position_bits;
        if (at < data_begin * 8 || at >= data_end * 8)
            return entry(k) + " lies outside the data chunk";
        if (at < previous_end)
            return entry(k) + " overlaps the frame before";
        if (entries[k].level > kLargestGlobalGain)
            return entry(k) + " gives a level above " + std::to_string(kLargestGlobalGain);
        const unsigned bits = headers.frame_bits_at(at, layer);
        if (bits == 0)
            return entry(k) + " holds no frame header";
        if (at + bits > data_end * 8)
            return entry(k) + " runs past the data chunk";
        previous_end = at + bits;
    }
    return {};
}

}  // namespace sondrel
