#include "formats/tag_frames.h"

#include <cstring>

namespace sondrel {

namespace {

constexpr std::size_t kHeaderBytes = 10;
constexpr std::size_t kFrameHeaderBytes = 10;
constexpr std::uint8_t kUnsynchronisation = 0x80;
constexpr std::uint8_t kExtendedHeader = 0x40;

}  // namespace

std::optional<std::size_t> walk_tag_frames(const std::vector<std::uint8_t>& tag,
                                           const std::function<void(const RawTagFrame&)>& visit)
{
    if (tag.size() < kHeaderBytes || std::memcmp(tag.data(), "ID3", 3) != 0)
        return std::nullopt;
    const unsigned version = tag[3];
    if ((version != 3 && version != 4) || (tag[5] & (kUnsynchronisation | kExtendedHeader)))
        return std::nullopt;
    std::size_t at = kHeaderBytes;
    while (at + kFrameHeaderBytes <= tag.size() && tag[at] != 0) {
        // | id 4 | size 4 (synchsafe in 2.4) | flags 2 |
        std::size_t size = 0;
        for (std::size_t k = 4; k < 8; ++k)
            size = version == 4 ? (size << 7 | (tag[at + k] & 0x7Fu)) : (size << 8 | tag[at + k]);
        RawTagFrame frame;
        std::memcpy(frame.id, tag.data() + at, 4);
        frame.at = at;
        frame.bytes = kFrameHeaderBytes + size;
        if (at + frame.bytes > tag.size())
            return std::nullopt;
        visit(frame);
        at += frame.bytes;
    }
    return at;
}

}  // namespace sondrel
