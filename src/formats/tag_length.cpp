#include "formats/tag_length.h"

#include <algorithm>
#include <memory>
#include <string>

#include "formats/parsed_tag.h"

#include <taglib/id3v2frame.h>
#include <taglib/id3v2header.h>
#include <taglib/textidentificationframe.h>

namespace sondrel {

namespace {

constexpr std::size_t kHeaderBytes = 10;

}  // namespace

std::vector<std::uint8_t> tag_with_length(const std::vector<std::uint8_t>& tag, std::uint64_t length_ms)
{
    // TagLib reads the tag; only the TLEN frame's own bytes are replaced, so
    // every other frame stays exactly as it was.
    ParsedTag parsed(tag);
    TagLib::ID3v2::Tag* id3 = parsed.tag();
    if (!id3)
        return {};
    const TagLib::ID3v2::Header& header = *id3->header();
    const unsigned version = header.majorVersion();
    // Where the frames lie is plain only without tag-wide unsynchronisation
    // or an extended header.
    if ((version != 3 && version != 4) || header.unsynchronisation() || header.extendedHeader() ||
        header.completeTagSize() != tag.size())
        return {};
    std::size_t at = kHeaderBytes;
    std::size_t tlen_at = 0;
    std::size_t tlen_bytes = 0;
    for (const TagLib::ID3v2::Frame* frame : id3->frameList()) {
        const std::size_t bytes = TagLib::ID3v2::Frame::headerSize(version) + frame->size();
        // Frames TagLib skipped or changed would move the ones after them.
        if (at + bytes > tag.size() || !std::equal(tag.begin() + static_cast<std::ptrdiff_t>(at),
                                                   tag.begin() + static_cast<std::ptrdiff_t>(at) + 4,
                                                   frame->frameID().data()))
            return {};
        if (frame->frameID() == "TLEN") {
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
    if (rendered.size() <= tlen_bytes + padding)
        out.insert(out.end(), rendered.begin(), rendered.end());
    out.insert(out.end(), tag.begin() + static_cast<std::ptrdiff_t>(tlen_at + tlen_bytes),
               tag.begin() + static_cast<std::ptrdiff_t>(padding_start));
    out.resize(tag.size(), 0);  // the padding takes up the difference
    return out;
}

}  // namespace sondrel
