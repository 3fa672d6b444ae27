#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sondrel {

class File;

// A chapter of an ID3v2 tag (a CHAP frame and its title, TIT2), as podcast
// players show them.
struct Chapter {
    std::uint32_t start_ms = 0;
    std::uint32_t end_ms = 0;
    std::string title;  // UTF-8
};

// The chapters of an ID3v2 tag's bytes, by start time; none when it has
// none or cannot be read.
std::vector<Chapter> read_chapters(const std::vector<std::uint8_t>& tag);
// The chapters of the ID3v2 tag in a file's first tag_bytes bytes.
std::vector<Chapter> read_file_chapters(const File& file, std::uint64_t tag_bytes);

// The tag (empty: a new ID3v2.4 tag) with its chapters replaced: a CHAP
// frame per chapter, "chp1", "chp2"..., and a top-level ordered CTOC table
// naming them; no chapters removes both. Every other frame is kept, in the
// tag's own version (2.3 or 2.4). Empty when the tag cannot be read or
// rendered. Times only change bytes in place: the same chapters with other
// times give a tag of the same size.
// The title (TIT2) and artist (TPE1) of the ID3v2 tag in a file's first
// tag_bytes bytes; empty where it has none or cannot be read.
struct TagTitles {
    std::string title;
    std::string artist;
};
TagTitles read_file_tag_titles(const File& file, std::uint64_t tag_bytes);

// A part of a split show: its own title (TIT2) and track number (TRCK,
// "n/N"); empty ones leave the tag's as they are.
struct PartTags {
    std::string title;
    std::string track;
    bool empty() const { return title.empty() && track.empty(); }
};
std::vector<std::uint8_t> tag_with_chapters(const std::vector<std::uint8_t>& tag, const std::vector<Chapter>& chapters,
                                            const PartTags& part = {});

}  // namespace sondrel
