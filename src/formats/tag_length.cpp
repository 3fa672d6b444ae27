#include "formats/tag_length.h"

#include <algorithm>
#include <memory>
#include <string>

#include <taglib/textidentificationframe.h>

namespace sondrel {

namespace {

constexpr std::size_t kHeaderBytes = 10;

}  // namespace

std::vector<std::uint8_t> tag_with_length(const std::vector<std::uint8_t>& tag, std::uint64_t length_ms)
{
    // The frames are walked as they lie in the bytes (TagLib's list renames
    // ID3v2.3 frames, TYER to TDRC, so it cannot say where each one is); only
    // the TLEN frame's own bytes are replaced, every other frame stays as it was.
    if (tag.size() < kHeaderBytes || tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3')
        return {};
    const unsigned version = tag[3];
    constexpr std::uint8_t kUnsynchronisation = 0x80;
    constexpr std::uint8_t kExtendedHeader = 0x40;
    // Where the frames lie is plain only without tag-wide unsynchronisation
    // or an extended header.
    if ((version != 3 && version != 4) || (tag[5] & (kUnsynchronisation | kExtendedHeader)))
        return {};
    constexpr std::size_t kFrameHeaderBytes = 10;
    std::size_t at = kHeaderBytes;
    std::size_t tlen_at = 0;
    std::size_t tlen_bytes = 0;
    while (at + kFrameHeaderBytes <= tag.size() && tag[at] != 0) {
        std::size_t size = 0;
        for (std::size_t k = 4; k < 8; ++k)
            size = version == 4 ? (size << 7 | (tag[at + k] & 0x7Fu)) : (size << 8 | tag[at + k]);
        const std::size_t bytes = kFrameHeaderBytes + size;
        if (at + bytes > tag.size())
            return {};
        if (std::equal(tag.begin() + static_cast<std::ptrdiff_t>(at), tag.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                       "TLEN")) {
            tlen_at = at;
            tlen_bytes = bytes;
        }
        at += bytes;
    }
    if (tlen_bytes == 0)
        return {};
    const std::size_t padding_start = at;
    // The new frame, with the frame header of the tag's version (its size is
    // far below where synchsafe and plain sizes differ).
    TagLib::ID3v2::TextIdentificationFrame tlen("TLEN", TagLib::String::Latin1);
    tlen.setText(std::to_string(length_ms));
    const TagLib::ByteVector rendered = tlen.render();
    std::vector<std::uint8_t> out(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(tlen_at));
    const std::size_t padding = tag.size() - padding_start;
    // Where it does not fit, the frame is left out: no length beats a false one.
    if (rendered.size() <= tlen_bytes + padding)
        out.insert(out.end(), rendered.begin(), rendered.end());
    out.insert(out.end(), tag.begin() + static_cast<std::ptrdiff_t>(tlen_at + tlen_bytes),
               tag.begin() + static_cast<std::ptrdiff_t>(padding_start));
    out.resize(tag.size(), 0);  // the padding takes up the difference
    return out;
}

}  // namespace sondrel
