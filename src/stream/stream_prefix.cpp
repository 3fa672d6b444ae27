/*
 * Works out where the audio begins in a file that may open with an ID3v2 tag. The size in the
 * tag's header is decoded first, and id3v2_tag_size accepts it only when a frame header stands
 * right behind it. id3v2_frames_end walks the tag's own frames instead, with file reads and a test
 * of each id passed in as callbacks. starts_free_format scans raw bytes for frame headers and
 * judges them by their spacing. Nothing is kept between calls, and a failed read gives 0 or false.
 */
#include "stream/stream_prefix.h"

#include <algorithm>
#include <vector>

#include "stream/bit_cursor.h"
#include "stream/byte_order.h"
#include "stream/file.h"
#include "stream/frame_header.h"

namespace sondrel {

namespace {

// Set when a 10-byte footer follows the body. The size field counts neither header nor footer, so
// both size functions below handle the footer on their own.
constexpr std::uint8_t kFooterFlag = 0x10;

// Needs six readable bytes at offset: a file that ends sooner gives false, so a tag with nothing
// behind it is not confirmed.
bool frame_header_at(const File& file, std::uint64_t offset)
{
    std::uint8_t bytes[6] = {};
    if (!file.read_exact(offset, bytes, sizeof bytes))
        return false;
    BitCursor cursor{bytes, sizeof bytes, 0, 0, 0};
    FrameHeader header;
    read_header(cursor, header);
    return could_be_header(header);
}

}  // namespace

// Reads the first five bytes of h, which the caller must supply.
bool names_id3v2(const std::uint8_t* h)
{
    // A later version than 4 is still a tag to step over and keep whole.
    return h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] >= 2 && h[3] != 0xFF && h[4] != 0xFF;
}

// Needs all ten header bytes. Size bytes 00 00 02 01 give a body of 2 * 128 + 1 = 257, so 267 in
// all, or 277 with a footer.
std::uint64_t id3v2_size_in_header(const std::uint8_t* h)
{
    if (!names_id3v2(h))
        return 0;
    std::uint64_t body = 0;
    for (std::size_t k = 6; k < kId3v2HeaderBytes; ++k) {
        if (h[k] & 0x80)
            return 0;
        body = body << 7 | h[k];
    }
    return kId3v2HeaderBytes + body + ((h[5] & kFooterFlag) ? kId3v2HeaderBytes : 0);
}

// The flags byte must be set already, since it decides whether a footer is taken off. tag_bytes
// must cover the header and any footer, or the unsigned subtraction wraps. A total of 267 without
// a footer writes 00 00 02 01; the field holds 28 bits of body.
void set_id3v2_size_in_header(std::uint8_t* h, std::uint64_t tag_bytes)
{
    const std::uint64_t body = tag_bytes - kId3v2HeaderBytes - ((h[5] & kFooterFlag) ? kId3v2HeaderBytes : 0);
    for (std::size_t k = 0; k < 4; ++k)
        h[6 + k] = static_cast<std::uint8_t>((body >> (7 * (3 - k))) & 0x7F);
}

std::uint64_t id3v2_tag_size(const File& file)
{
    std::uint8_t h[kId3v2HeaderBytes] = {};
    if (!file.read_exact(0, h, sizeof h))
        return 0;
    const std::uint64_t size = id3v2_size_in_header(h);
    return size > 0 && frame_header_at(file, size) ? size : 0;
}

Id3v2FrameWalk walk_id3v2_frames(unsigned version, std::uint64_t limit,
                                 const std::function<bool(std::uint64_t, std::uint8_t*, std::size_t)>& read,
                                 const std::function<bool(const char*, std::uint64_t, std::uint64_t)>& visit)
{
    const std::size_t id_bytes = version == 2 ? 3 : 4;
    const std::size_t size_bytes = version == 2 ? 3 : 4;
    const std::size_t head_bytes = version == 2 ? 6 : 10;
    Id3v2FrameWalk walk;
    for (std::uint64_t at = kId3v2HeaderBytes;;) {
        // Set before any check, so every way out leaves the end of the last accepted frame, which
        // is also the start of the one refused.
        walk.end = at;
        std::uint8_t f[10] = {};
        // No room for another frame header and a failed read both leave stop at Stop::end.
        if (at + head_bytes > limit || !read(at, f, head_bytes))
            return walk;
        // No frame id starts with a zero byte, so one here means padding.
        if (f[0] == 0) {
            walk.stop = Id3v2FrameWalk::Stop::padding;
            return walk;
        }
        std::uint64_t size = 0;
        // Version 4 takes 7 bits from each byte, the others 8: 00 00 01 00 is 128 in version 4 and
        // 256 in version 3.
        for (std::size_t k = id_bytes; k < id_bytes + size_bytes; ++k)
            size = version == 4 ? (size << 7 | (f[k] & 0x7Fu)) : (size << 8 | f[k]);
        // Zero-filled, so an id of three or four characters is NUL-terminated.
        char id[5] = {};
        std::copy(f, f + id_bytes, id);
        if (at + head_bytes + size > limit) {
            walk.stop = Id3v2FrameWalk::Stop::past_limit;
            return walk;
        }
        if (!visit(id, at, head_bytes + size)) {
            walk.stop = Id3v2FrameWalk::Stop::visitor;
            return walk;
        }
        // Moves on by at least the frame header, so a frame of size 0 cannot hold the loop in
        // place.
        at += head_bytes + size;
    }
}

// Lower-case letters fail. An empty id would pass, but the walk takes a zero first byte for
// padding and never hands one over.
bool names_id3v2_frame(const char* id)
{
    for (; *id; ++id)
        if (!((*id >= 'A' && *id <= 'Z') || (*id >= '0' && *id <= '9')))
            return false;
    return true;
}

std::uint64_t id3v2_frames_end(const File& file)
{
    std::uint8_t h[kId3v2HeaderBytes] = {};
    if (!file.read_exact(0, h, sizeof h) || !names_id3v2(h))
        return 0;
    // An extended header lies where the walk expects the first frame, so the answer stops at the
    // end of the main header.
    if (h[5] & kId3v2ExtendedHeader)
        return kId3v2HeaderBytes;
    const std::uint64_t declared = id3v2_size_in_header(h);
    // An unreadable size leaves the file's end as the limit, and a declared size beyond the file
    // is cut to it.
    const std::uint64_t limit = declared > 0 ? std::min(declared, file.size()) : file.size();
    // The walk ends at the first bytes that are no frame.
    const Id3v2FrameWalk walk = walk_id3v2_frames(
        h[3], limit, [&file](std::uint64_t at, std::uint8_t* out, std::size_t n) { return file.read_exact(at, out, n); },
        [](const char* id, std::uint64_t, std::uint64_t) { return names_id3v2_frame(id); });
    // Padding fills the rest of a tag that declares its size.
    return walk.stop == Id3v2FrameWalk::Stop::padding && declared > 0 ? limit : walk.end;
}

namespace {

// The 32 header bits at p, when they look like a frame header of some
// format whatever the bitrate index says.
bool header_like(const std::uint8_t* p, std::uint32_t& word)
{
    // Written even when the answer is false; the callers use it only after true.
    word = be32(p);
    // Version 01 (version_ext 0, ID 1), layer 00, bitrate 1111 and sampling
    // 11 are reserved or bad.
    const auto field = [word](std::uint16_t FrameHeader::*f) { return header_word_field(word, f); };
    return field(&FrameHeader::syncword) == kSyncWord &&
           !(field(&FrameHeader::version_ext) == 0 && field(&FrameHeader::ID) == 1) &&
           field(&FrameHeader::layer) != 0 && field(&FrameHeader::bitrate_index) != 15 &&
           field(&FrameHeader::sampling_frequency) != 3;
}

// Same version, layer and sampling frequency, and bitrate index 0.
bool free_format_like(std::uint32_t a, std::uint32_t b)
{
    for (auto f : {&FrameHeader::version_ext, &FrameHeader::ID, &FrameHeader::layer, &FrameHeader::sampling_frequency})
        if (header_word_field(a, f) != header_word_field(b, f))
            return false;
    // Only b's index is tested: the caller has to know already that a's is 0.
    return header_word_field(b, &FrameHeader::bitrate_index) == 0;
}

}  // namespace

// The first header-like word in the 64 KiB looked at decides: once it is found, no later one is
// tried as the first.
bool starts_free_format(const File& file, std::uint64_t offset)
{
    constexpr std::size_t kLook = 64 * 1024;
    std::vector<std::uint8_t> bytes(kLook + 4, 0);
    const std::int64_t got = file.read_at(offset, bytes.data(), kLook);
    // Fewer than 8 bytes cannot hold even two headers.
    if (got < 8)
        return false;
    const auto n = static_cast<std::size_t>(got);
    for (std::size_t at = 0; at + 4 <= n; ++at) {
        std::uint32_t first = 0;
        if (!header_like(bytes.data() + at, first))
            continue;
        // Bits 12 to 15 of the header word are the bitrate index.
        if (((first >> 12) & 15) != 0)
            return false;  // the stream's frames carry their bitrate
        // A free-format frame is no longer than the longest frame of any format.
        for (std::size_t next = at + 4; next + 4 <= n && next - at <= kMaxFrameBytes; ++next) {
            std::uint32_t second = 0;
            if (!header_like(bytes.data() + next, second) || !free_format_like(first, second))
                continue;
            const std::size_t distance = next - at;
            // A padding byte can make neighbouring frames differ by one, so with headers at 0 and
            // 417 the third is looked for at 833, 834 and 835.
            for (std::size_t third = next + distance - 1; third <= next + distance + 1 && third + 4 <= n; ++third) {
                std::uint32_t word = 0;
                if (header_like(bytes.data() + third, word) && free_format_like(first, word))
                    return true;
            }
        }
        return false;
    }
    return false;
}

}  // namespace sondrel
