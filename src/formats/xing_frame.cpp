#include "formats/xing_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "stream/byte_order.h"
#include "stream/encoder_tag_layout.h"

namespace sondrel {

namespace {

// Slicing by sixteen: entries[k][b] is the CRC of byte b followed by k zero
// bytes, so sixteen bytes fold in with sixteen independent lookups.
struct Crc16Table {
    static constexpr int kSlices = 16;
    std::uint16_t entries[kSlices][256];
    Crc16Table()
    {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned crc = b;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
            entries[0][b] = static_cast<std::uint16_t>(crc);
        }
        for (int k = 1; k < kSlices; ++k)
            for (unsigned b = 0; b < 256; ++b)
                entries[k][b] = static_cast<std::uint16_t>((entries[k - 1][b] >> 8) ^ entries[0][entries[k - 1][b] & 0xFF]);
    }
};

std::uint64_t load_le64(const std::uint8_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

}  // namespace

std::uint16_t lame_crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count)
{
    static const Crc16Table table;
    const auto& t = table.entries;
    std::size_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const std::uint64_t a = load_le64(bytes + k) ^ crc;
        const std::uint64_t b = load_le64(bytes + k + 8);
        crc = static_cast<std::uint16_t>(
            t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
            t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
            t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
            t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56]);
    }
    for (; k < count; ++k)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ bytes[k]) & 0xFF]);
    return crc;
}

void SeekTableSampler::add(std::uint64_t offset)
{
    if (frames_++ % stride_ != 0)
        return;
    if (samples_.size() == kMaxSamples) {
        // Every other sample goes; the stride doubles.
        for (std::size_t k = 0; k < kMaxSamples / 2; ++k)
            samples_[k] = samples_[2 * k];
        samples_.resize(kMaxSamples / 2);
        stride_ *= 2;
        if ((frames_ - 1) % stride_ != 0)
            return;
    }
    samples_.push_back(offset);
}

void SeekTableSampler::fill(std::uint64_t total_bytes, XingFields& fields) const
{
    fields.has_bytes = total_bytes <= 0xFFFFFFFFu;
    fields.bytes = fields.has_bytes ? static_cast<std::uint32_t>(total_bytes) : 0;
    fields.toc.fill(0);
    if (samples_.empty() || total_bytes == 0)
        return;
    for (std::size_t k = 0; k < fields.toc.size(); ++k) {
        const std::uint64_t frame = k * frames_ / fields.toc.size();
        const std::uint64_t offset = samples_[std::min<std::uint64_t>(frame / stride_, samples_.size() - 1)];
        fields.toc[k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(255, offset * 256 / total_bytes));
    }
}

void build_xing_frame(const FrameHeader& like, const XingFields& fields, OutputFrame& frame)
{
    FrameHeader h = like;
    h.header_bits = 32;
    const std::size_t tag_at = xing::tag_offset(h);
    make_carrier(like, xing::kTagBytes + lame::kBytes, frame);
    frame.carrier = false;
    std::uint8_t* tag = frame.bytes.data() + tag_at;
    std::memcpy(tag, fields.vbr ? "Xing" : "Info", 4);
    std::uint32_t flags = xing::kHasFrames | xing::kHasToc | xing::kHasQuality;
    if (fields.has_bytes)
        flags |= xing::kHasBytes;
    put_be32(tag + xing::kFlagsAt, flags);
    std::size_t at = xing::kFieldsAt;
    put_be32(tag + at, fields.frames);
    at += 4;
    if (fields.has_bytes) {
        put_be32(tag + at, fields.bytes);
        at += 4;
    }
    std::memcpy(tag + at, fields.toc.data(), fields.toc.size());
    at += fields.toc.size();
    put_be32(tag + at, 0);  // quality
    at += 4;
    if (!fields.lame_tag)
        return;
    std::uint8_t* extension = tag + at;
    std::memcpy(extension, "LAME3.100", 9);
    extension[lame::kMethodAt] = fields.vbr ? 0x04 : 0x01;  // tag revision 0, method: VBR or CBR
    lame::write_delay_padding(extension, fields.encoder_delay, fields.end_padding);
    put_be32(extension + lame::kMusicLengthAt, fields.has_bytes ? fields.bytes : 0);
    put_be16(extension + lame::kMusicCrcAt, fields.music_crc);
    put_be16(extension + lame::kTagCrcAt, lame_crc16(0, frame.bytes.data(), tag_at + at + lame::kTagCrcAt));
}

}  // namespace sondrel
