/*
 * Runs walk_id3v2_frames over a tag already in memory: one callback copies bytes out of the
 * vector, the other hands each frame's id, position and size to visit.
 */
#include "formats/tag_frames.h"

#include <cstring>

#include "stream/stream_prefix.h"

namespace sondrel {

std::optional<std::size_t> walk_tag_frames(const std::vector<std::uint8_t>& tag,
                                           const std::function<void(const RawTagFrame&)>& visit)
{
    if (tag.size() < kId3v2HeaderBytes || std::memcmp(tag.data(), "ID3", 3) != 0)
        return std::nullopt;
    const unsigned version = tag[3];
    if ((version != 3 && version != 4) || (tag[5] & (kId3v2Unsynchronisation | kId3v2ExtendedHeader)))
        return std::nullopt;
    const Id3v2FrameWalk walk = walk_id3v2_frames(
        version, tag.size(),
        [&tag](std::uint64_t at, std::uint8_t* out, std::size_t n) {
            std::memcpy(out, tag.data() + at, n);
            return true;
        },
        [&visit](const char* id, std::uint64_t at, std::uint64_t bytes) {
            visit({id, static_cast<std::size_t>(at), static_cast<std::size_t>(bytes)});
            return true;
        });
    // Frames ahead of the overrunning one may already have been visited, so a caller drops what it
    // gathered when nothing is returned.
    if (walk.stop == Id3v2FrameWalk::Stop::past_limit)
        return std::nullopt;
    return static_cast<std::size_t>(walk.end);
}

}  // namespace sondrel
