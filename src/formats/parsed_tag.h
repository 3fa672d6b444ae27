#pragma once

#include <cstdint>
#include <vector>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>

namespace sondrel {

// An ID3v2 tag's bytes as TagLib reads them; the stream outlives the file
// that reads from it.
struct ParsedTag {
    explicit ParsedTag(const std::vector<std::uint8_t>& bytes)
        : stream(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()))),
          file(&stream, TagLib::ID3v2::FrameFactory::instance(), false)
    {
    }
    // Null when the bytes hold no tag TagLib can read.
    TagLib::ID3v2::Tag* tag() { return file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr; }

    TagLib::ByteVectorStream stream;
    TagLib::MPEG::File file;
};

}  // namespace sondrel
