/*
 * Reads chapters and titles out of ID3v2 tags through TagLib, and builds the bytes of a new tag
 * that carries a given list of chapters. The readers take a tag as bytes, or load it from the
 * start of a file first, and answer with nothing when it cannot be read or parsed. The writer
 * takes the old chapter frames out of the parsed tag, matches them by title to the wanted
 * chapters, reuses or creates a frame for each, then puts them back with one table of contents and
 * renders. Between taking out and putting back, this code owns those frames, so each must end up
 * either added to the tag or deleted.
 */
#include "formats/chapter_tag.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "formats/parsed_tag.h"
#include "formats/tag_frames.h"
#include "formats/tag_length.h"
#include "stream/file.h"

#include <taglib/chapterframe.h>
#include <taglib/id3v2header.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/textidentificationframe.h>

namespace sondrel {

std::vector<Chapter> read_chapters(const std::vector<std::uint8_t>& tag)
{
    std::vector<Chapter> chapters;
    if (tag.empty())
        return chapters;
    // TagLib reads every frame of a tag; most tags hold no chapter to read.
    bool has_chapter = false;
    // Only a walk that returned true and met no CHAP frame skips the parse; one that returned
    // false settles nothing, so TagLib decides.
    if (walk_tag_frames(tag, [&](const RawTagFrame& f) { has_chapter = has_chapter || std::strcmp(f.id, "CHAP") == 0; }) &&
        !has_chapter)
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
    // The sort is stable, so chapters with equal start times stay in the tag's order.
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter& a, const Chapter& b) { return a.start_ms < b.start_ms; });
    return chapters;
}

namespace {

// A file's leading tag_bytes bytes, when they may be read to be looked into
// (kLargestEditedTag at most); empty otherwise.
std::vector<std::uint8_t> leading_tag(const File& file, std::uint64_t tag_bytes)
{
    // An ID3v2 header alone takes 10 bytes. The upper limit is tested before the buffer is
    // allocated, so a huge stated size costs no memory.
    if (tag_bytes < 10 || tag_bytes > kLargestEditedTag)
        return {};
    std::vector<std::uint8_t> tag(static_cast<std::size_t>(tag_bytes));
    if (!file.read_exact(0, tag.data(), tag.size()))
        return {};
    return tag;
}

}  // namespace

TagTitles read_file_tag_titles(const File& file, std::uint64_t tag_bytes)
{
    const std::vector<std::uint8_t> tag = leading_tag(file, tag_bytes);
    if (tag.empty())
        return {};
    ParsedTag parsed(tag);
    const TagLib::ID3v2::Tag* id3 = parsed.tag();
    if (!id3)
        return {};
    return {id3->title().to8Bit(true), id3->artist().to8Bit(true)};
}

// A tag that could not be loaded arrives as an empty vector, so the caller sees it as no chapters,
// not as an error.
std::vector<Chapter> read_file_chapters(const File& file, std::uint64_t tag_bytes)
{
    return read_chapters(leading_tag(file, tag_bytes));
}

namespace {

// Gives the title exactly as read_chapters does (first TIT2, as UTF-8, or empty), so a title read
// from a tag compares equal when it comes back to be written.
std::string chapter_title(const TagLib::ID3v2::ChapterFrame& chap)
{
    const TagLib::ID3v2::FrameList& titles = chap.embeddedFrameList("TIT2");
    return titles.isEmpty() ? std::string() : titles.front()->toString().to8Bit(true);
}

// The tag's chapters, taken out of it (not deleted) in order of start time,
// and its top-level table of contents likewise; every other table goes.
struct OldChapters {
    std::vector<TagLib::ID3v2::ChapterFrame*> chapters;
    // Runs parallel to chapters: true once a wanted chapter has claimed that frame.
    std::vector<bool> used;
    TagLib::ID3v2::TableOfContentsFrame* toc = nullptr;
};

OldChapters take_chapters(TagLib::ID3v2::Tag& id3)
{
    OldChapters old;
    // Loops over a copy of the list, because removeFrame changes the tag's own list. Passing false
    // leaves the frame alive and hands it to the caller.
    for (TagLib::ID3v2::Frame* frame : TagLib::ID3v2::FrameList(id3.frameList("CHAP")))
        if (auto* chap = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame)) {
            id3.removeFrame(chap, false);
            old.chapters.push_back(chap);
        }
    std::stable_sort(old.chapters.begin(), old.chapters.end(),
                     [](const auto* a, const auto* b) { return a->startTime() < b->startTime(); });
    old.used.assign(old.chapters.size(), false);
    for (TagLib::ID3v2::Frame* frame : TagLib::ID3v2::FrameList(id3.frameList("CTOC"))) {
        auto* toc = dynamic_cast<TagLib::ID3v2::TableOfContentsFrame*>(frame);
        if (toc && toc->isTopLevel() && !old.toc) {
            id3.removeFrame(toc, false);
            old.toc = toc;
        }
    }
    // This deletes what is still in the tag, so the frames to keep must have been taken out before
    // it.
    id3.removeFrames("CHAP");
    id3.removeFrames("CTOC");
    return old;
}

}  // namespace

// Returns an empty vector when a given tag cannot be parsed. With no chapters, the result has
// neither chapter frames nor a table; empty fields of part leave the tag's own text alone.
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
    // A version 3 tag stays version 3; a new tag or one of any other version is written as version
    // 4.
    const TagLib::ID3v2::Version version =
        !tag.empty() && id3->header()->majorVersion() == 3 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4;
    OldChapters old = take_chapters(*id3);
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

    // A chapter the tag had (the next of its title, in order) keeps its own
    // frame: its element id, pictures, links and subtitles; and where it
    // ended before the next began, its length.
    std::vector<TagLib::ID3v2::ChapterFrame*> kept(chapters.size(), nullptr);
    // Each old frame is claimed once, so repeated titles pair up in order: old A, A, B against
    // wanted A, B, A gives old frames 0, 2, 1.
    for (std::size_t k = 0; k < chapters.size(); ++k)
        for (std::size_t i = 0; i < old.chapters.size(); ++i)
            if (!old.used[i] && chapter_title(*old.chapters[i]) == chapters[k].title) {
                old.used[i] = true;
                kept[k] = old.chapters[i];
                break;
            }
    // Kept ids are gathered before any new one is made: if a kept frame has chp1, the first new
    // chapter gets chp2.
    std::set<std::string> ids;
    for (const auto* chap : kept)
        if (chap)
            ids.insert(std::string(chap->elementID().data(), chap->elementID().size()));
    std::size_t next_id = 0;
    const auto unused_id = [&]() {
        std::string id;
        do
            id = "chp" + std::to_string(++next_id);
        while (ids.count(id));
        ids.insert(id);
        return TagLib::ByteVector(id.c_str());
    };

    TagLib::ByteVectorList children;
    std::vector<TagLib::ID3v2::ChapterFrame*> written;
    for (std::size_t k = 0; k < chapters.size(); ++k) {
        const Chapter& c = chapters[k];
        TagLib::ID3v2::ChapterFrame* chap = kept[k];
        if (chap) {
            const auto at = std::find(old.chapters.begin(), old.chapters.end(), chap) - old.chapters.begin();
            const bool gap = static_cast<std::size_t>(at) + 1 < old.chapters.size() &&
                             chap->endTime() < old.chapters[static_cast<std::size_t>(at) + 1]->startTime() &&
                             chap->endTime() >= chap->startTime();
            // Taken before the setters below overwrite both times. An old chapter of 0 to 4000 ms
            // followed by one at 5000 has a gap, so moved to 10000 with a wanted end of 20000 it
            // ends at 14000; without a gap it would end at 20000.
            const std::uint32_t length = chap->endTime() - chap->startTime();
            chap->setStartTime(c.start_ms);
            chap->setEndTime(gap ? std::min(c.end_ms, c.start_ms + length) : c.end_ms);
            chap->setStartOffset(0xFFFFFFFF);
            chap->setEndOffset(0xFFFFFFFF);
        } else {
            // Byte offsets are not given (0xFFFFFFFF), as the times are.
            chap = new TagLib::ID3v2::ChapterFrame(unused_id(), c.start_ms, c.end_ms, 0xFFFFFFFF, 0xFFFFFFFF);
            auto* title = new TagLib::ID3v2::TextIdentificationFrame("TIT2", TagLib::String::UTF8);
            title->setText(TagLib::String(c.title, TagLib::String::UTF8));
            chap->addEmbeddedFrame(title);
        }
        children.append(chap->elementID());
        written.push_back(chap);
    }
    // Waits until the loop above is done, since its gap test may still read the start time of an
    // unclaimed frame.
    for (std::size_t i = 0; i < old.chapters.size(); ++i)
        if (!old.used[i])
            delete old.chapters[i];
    if (!chapters.empty()) {
        // The table keeps its own id and title where the tag had one.
        TagLib::ID3v2::TableOfContentsFrame* toc = old.toc;
        // addFrame gives the table to the tag, so the pointer is cleared to keep the delete below
        // from freeing it a second time. With no chapters, that delete frees the old table.
        old.toc = nullptr;
        if (toc)
            toc->setChildElements(children);
        else
            toc = new TagLib::ID3v2::TableOfContentsFrame(TagLib::ByteVector("toc"), children);
        toc->setIsTopLevel(true);
        toc->setIsOrdered(true);
        id3->addFrame(toc);
        for (TagLib::ID3v2::ChapterFrame* chap : written)
            id3->addFrame(chap);
    }
    delete old.toc;
    const TagLib::ByteVector rendered = id3->render(version);
    return std::vector<std::uint8_t>(rendered.begin(), rendered.end());
}

}  // namespace sondrel
