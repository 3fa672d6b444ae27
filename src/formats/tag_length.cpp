#include "formats/tag_length.h"

#include "formats/tag_frames.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <taglib/textidentificationframe.h>

namespace sondrel {

std::vector<std::uint8_t> tag_with_length(const std::vector<std::uint8_t>& tag, std::uint64_t length_ms)
{
    // The frames are walked as they lie in the bytes (TagLib's list renames
    // ID3v2.3 frames, TYER to TDRC, so it cannot say where each one is); only
    // the TLEN frame's own bytes are replaced, every other frame stays as it was.
    std::size_t tlen_at = 0;
    std::size_t tlen_bytes = 0;
    const std::optional<std::size_t> frames_end = walk_tag_frames(tag, [&](const RawTagFrame& frame) {
        if (std::strcmp(frame.id, "TLEN") == 0) {
            tlen_at = frame.at;
            tlen_bytes = frame.bytes;
        }
    });
    if (!frames_end || tlen_bytes == 0)
        return {};
    const std::size_t padding_start = *frames_end;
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
