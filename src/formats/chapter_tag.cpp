#include "formats/chapter_tag.h"

#include <algorithm>
#include <memory>

#include "formats/parsed_tag.h"
#include "formats/tag_length.h"
#include "stream/file.h"

#include <taglib/chapterframe.h>
#include <taglib/id3v2header.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>

namespace sondrel {
namespace {

TagLib::ByteVector element_id(std::size_t k)
{
    return TagLib::ByteVector(("chp" + std::to_string(k + 1)).c_str());
}

}  // namespace

std::vector<Chapter> read_chapters(const std::vector<std::uint8_t>& tag)
{
    std::vector<Chapter> chapters;
    if (tag.empty())
        return chapters;
    ParsedTag parsed(tag);
    TagLib::ID3v2::Tag* id3 = parsed.tag();
    if (!id3)
        return chapters;
    for (TagLib::ID3v2::Frame* frame : id3->frameList("CHAP")) {
        const auto* chap = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame);
        if (!chap)
            continue;
        Chapter c{chap->startTime(), chap->endTime(), {}};
        const TagLib::ID3v2::FrameList& titles = chap->embeddedFrameList("TIT2");
        if (!titles.isEmpty())
            c.title = titles.front()->toString().to8Bit(true);
        chapters.push_back(std::move(c));
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start_ms < b.start_ms; });
    return chapters;
}

std::vector<Chapter> read_file_chapters(const File& file, std::uint64_t tag_bytes)
{
    if (tag_bytes < 10 || tag_bytes > kLargestEditedTag)
        return {};
    std::vector<std::uint8_t> tag(static_cast<std::size_t>(tag_bytes));
    if (!file.read_exact(0, tag.data(), tag.size()))
        return {};
    return read_chapters(tag);
}

std::vector<std::uint8_t> tag_with_chapters(const std::vector<std::uint8_t>& tag, const std::vector<Chapter>& chapters,
                                            const PartTags& part)
{
    std::unique_ptr<ParsedTag> parsed;
    std::unique_ptr<TagLib::ID3v2::Tag> fresh;
    TagLib::ID3v2::Tag* id3 = nullptr;
    if (!tag.empty()) {
        parsed = std::make_unique<ParsedTag>(tag);
        id3 = parsed->tag();
        if (!id3)
            return {};
    } else {
        fresh = std::make_unique<TagLib::ID3v2::Tag>();
        id3 = fresh.get();
    }
    const TagLib::ID3v2::Version version =
        !tag.empty() && id3->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    id3->removeFrames("CHAP");
    id3->removeFrames("CTOC");
    const auto set_text = [id3](const char* id, const std::string& text) {
        id3->removeFrames(id);
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
        frame->setText(TagLib::String(text, TagLib::String::UTF8));
        id3->addFrame(frame);
    };
    if (!part.title.empty())
        set_text("TIT2", part.title);
    if (!part.track.empty())
        set_text("TRCK", part.track);
    if (!chapters.empty()) {
        TagLib::ByteVectorList children;
        for (std::size_t k = 0; k < chapters.size(); ++k)
            children.append(element_id(k));
        auto* toc = new TagLib::ID3v2::TableOfContentsFrame(TagLib::ByteVector("toc"), children);
        toc->setIsTopLevel(true);
        toc->setIsOrdered(true);
        id3->addFrame(toc);
        for (std::size_t k = 0; k < chapters.size(); ++k) {
            const Chapter& c = chapters[k];
            // Byte offsets are not given (0xFFFFFFFF), as the times are.
            auto* chap = new TagLib::ID3v2::ChapterFrame(element_id(k), c.start_ms, c.end_ms, 0xFFFFFFFF, 0xFFFFFFFF);
            auto* title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
            title->setText(TagLib::String(c.title, TagLib::String::UTF8));
            chap->addEmbeddedFrame(title);
            id3->addFrame(chap);
        }
    }
    const TagLib::ByteVector rendered = id3->render(version);
    return std::vector<std::uint8_t>(rendered.begin(), rendered.end());
}

}  // namespace sondrel
