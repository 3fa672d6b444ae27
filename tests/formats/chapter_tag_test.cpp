/*
 * Builds ID3v2 tags with tag_with_chapters and reads them back through TagLib, so the writer is
 * checked by a parser that shares no code with it. The first test goes from chapters to a fresh
 * tag, then adds them to a real file's tag and removes them again. The second starts from a tag
 * rendered by TagLib itself and checks which parts of its CHAP and CTOC frames survive when the
 * chapters are written anew. read_chapters serves only to count what is there.
 */
#include <gtest/gtest.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/urllinkframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/tbytevectorstream.h>

#include <set>
#include <string>

#include "formats/chapter_tag.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// The tag at the start of bytes, as TagLib reads it.
struct TagLibView {
    // The ByteVector copies the bytes, so the caller's vector need not outlive the view. stream
    // must stay declared before file: file is built on its address, and members are destroyed in
    // reverse order. The last argument turns off reading of audio properties, as the bytes may
    // hold a tag and no audio.
    explicit TagLibView(const std::vector<std::uint8_t>& bytes)
        : stream(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()))),
          file(&stream, TagLib::ID3v2::FrameFactory::instance(), false)
    {
    }
    // TagLib may hand out an ID3v2 tag object even when the bytes hold no tag, so hasID3v2Tag
    // decides. The tag belongs to file, so the pointer is good only while the view lives.
    TagLib::ID3v2::Tag* tag() { return file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr; }
    TagLib::ByteVectorStream stream;
    TagLib::MPEG::File file;
};

TEST(ChapterTag, ChaptersATableAndPartTagsAsTagLibReadsThem)
{
    const std::vector<Chapter> chapters = {{0, 1500, "Intro"}, {1500, 4000, "Über uns"}};
    // The optional third argument carries the part's title and track number, which come back below
    // as the tag's title and its TRCK frame.
    const std::vector<std::uint8_t> fresh = tag_with_chapters({}, chapters, {"Part 2", "2/5"});
    ASSERT_FALSE(fresh.empty());
    TagLibView view(fresh);
    TagLib::ID3v2::Tag* tag = view.tag();
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->header()->majorVersion(), 4u);
    EXPECT_EQ(tag->title().to8Bit(true), "Part 2");
    EXPECT_EQ(tag->frameList("TRCK").front()->toString().to8Bit(true), "2/5");
    // One top-level, ordered table naming the chapters in order.
    const TagLib::ID3v2::FrameList tocs = tag->frameList("CTOC");
    ASSERT_EQ(tocs.size(), 1u);
    const auto* toc = dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame*>(tocs.front());
    ASSERT_NE(toc, nullptr);
    EXPECT_TRUE(toc->isTopLevel());
    EXPECT_TRUE(toc->isOrdered());
    ASSERT_EQ(toc->entryCount(), 2u);
    const TagLib::ID3v2::FrameList chaps = tag->frameList("CHAP");
    ASSERT_EQ(chaps.size(), 2u);
    for (unsigned k = 0; k < 2; ++k) {
        const auto* chap = dynamic_cast<const TagLib::ID3v2::ChapterFrame*>(chaps[k]);
        ASSERT_NE(chap, nullptr);
        // The table refers to chapters by element id alone, so entry k has to equal the id of the
        // k-th CHAP frame or a player would list them in another order.
        EXPECT_EQ(chap->elementID(), toc->childElements()[k]);
        EXPECT_EQ(chap->startTime(), chapters[k].start_ms);
        EXPECT_EQ(chap->endTime(), chapters[k].end_ms);
        EXPECT_EQ(chap->embeddedFrameList("TIT2").front()->toString().to8Bit(true), chapters[k].title);
    }
    EXPECT_EQ(read_chapters(fresh).size(), 2u);

    // Other times: the same size, so the tag can be rewritten in place.
    std::vector<Chapter> later = chapters;
    // Both sides of the boundary move together. The new value has far more digits than 1500, so a
    // size that depended on the digits of a time would show here. The second chapter now ends
    // before it starts, which does not matter as only the size is compared.
    later[1].start_ms = later[0].end_ms = 123456789;
    EXPECT_EQ(tag_with_chapters({}, later, {"Part 2", "2/5"}).size(), fresh.size());

    // A source tag keeps its frames and version; no chapters removes them.
    const std::vector<std::uint8_t> source = test::read_file_bytes(test::fixture_path("id3v2.mp3"));
    TagLibView source_view(source);
    ASSERT_NE(source_view.tag(), nullptr);
    // The complete size includes the tag's own header, so the slice taken below is the whole tag
    // and none of the audio behind it.
    const std::size_t source_size = source_view.tag()->header()->completeTagSize();
    const std::vector<std::uint8_t> source_tag(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(source_size));
    // Without the third argument the title must stay as the source has it, which the comparison
    // with source_view checks.
    const std::vector<std::uint8_t> with = tag_with_chapters(source_tag, chapters);
    TagLibView with_view(with);
    ASSERT_NE(with_view.tag(), nullptr);
    EXPECT_EQ(with_view.tag()->header()->majorVersion(), source_view.tag()->header()->majorVersion());
    EXPECT_EQ(with_view.tag()->artist(), source_view.tag()->artist());
    EXPECT_EQ(with_view.tag()->title(), source_view.tag()->title());
    EXPECT_TRUE(read_chapters(tag_with_chapters(with, {})).empty());
}

TEST(ChapterTag, KeptChaptersKeepTheirOwnFramesAndTheTableItsTitle)
{
    // A producer's tag: chapters with a subtitle, a link and a picture, one
    // that ends before the next begins, and a titled table of contents.
    TagLib::ID3v2::Tag source;
    // Returns a bare pointer: the chapter or table that the frame is embedded in takes ownership,
    // so nothing here deletes it.
    const auto text = [](const char* id, const char* value) {
        auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
        frame->setText(value);
        return frame;
    };
    // News ends at 1500 and Outro starts at 2500. That gap of 1000 ms is what the retimed tag has
    // to reproduce.
    const struct {
        const char* id;
        const char* title;
        unsigned start, end;
    } old[] = {{"intro", "Intro", 0, 1000}, {"news", "News", 1000, 1500}, {"outro", "Outro", 2500, 4000}};
    TagLib::ByteVectorList ids;
    for (const auto& o : old) {
        // All bits set in the two offsets means that no byte position is given and the times
        // count.
        auto* chap = new TagLib::ID3v2::ChapterFrame(o.id, o.start, o.end, 0xFFFFFFFF, 0xFFFFFFFF);
        chap->addEmbeddedFrame(text("TIT2", o.title));
        chap->addEmbeddedFrame(text("TIT3", (std::string(o.title) + " subtitle").c_str()));
        auto* link = new TagLib::ID3v2::UserUrlLinkFrame();
        link->setUrl(std::string("https://example.org/") + o.id);
        chap->addEmbeddedFrame(link);
        auto* picture = new TagLib::ID3v2::AttachedPictureFrame();
        picture->setMimeType("image/png");
        // Not a real image: only the number of APIC frames is checked later.
        picture->setPicture(TagLib::ByteVector(64, 'p'));
        chap->addEmbeddedFrame(picture);
        // The tag owns the chapter from here on, along with the frames embedded in it.
        source.addFrame(chap);
        ids.append(o.id);
    }
    auto* toc = new TagLib::ID3v2::TableOfContentsFrame("toc-main", ids);
    toc->setIsTopLevel(true);
    toc->addEmbeddedFrame(text("TIT2", "Contents"));
    source.addFrame(toc);
    const TagLib::ByteVector rendered = source.render(TagLib::ID3v2::v4);
    const std::vector<std::uint8_t> tag(rendered.begin(), rendered.end());

    // A cut took the intro away: the rest moved 500 ms forward.
    const std::vector<std::uint8_t> after = tag_with_chapters(tag, {{500, 2000, "News"}, {2000, 3500, "Outro"}});
    TagLibView view(after);
    ASSERT_NE(view.tag(), nullptr);
    const TagLib::ID3v2::FrameList chaps = view.tag()->frameList("CHAP");
    ASSERT_EQ(chaps.size(), 2u);
    const struct {
        const char* id;
        const char* title;
        unsigned start, end;
    } expected[] = {{"news", "News", 500, 1000}, {"outro", "Outro", 2000, 3500}};  // the gap after News kept
    for (unsigned k = 0; k < 2; ++k) {
        SCOPED_TRACE(expected[k].title);
        const auto* chap = dynamic_cast<const TagLib::ID3v2::ChapterFrame*>(chaps[k]);
        ASSERT_NE(chap, nullptr);
        EXPECT_EQ(chap->elementID(), TagLib::ByteVector(expected[k].id));
        EXPECT_EQ(chap->startTime(), expected[k].start);
        EXPECT_EQ(chap->endTime(), expected[k].end);
        ASSERT_FALSE(chap->embeddedFrameList("TIT3").isEmpty());
        EXPECT_EQ(chap->embeddedFrameList("TIT3").front()->toString().to8Bit(true),
                  std::string(expected[k].title) + " subtitle");
        ASSERT_FALSE(chap->embeddedFrameList("WXXX").isEmpty());
        EXPECT_EQ(chap->embeddedFrameList("APIC").size(), 1u);
    }
    const TagLib::ID3v2::FrameList tocs = view.tag()->frameList("CTOC");
    ASSERT_EQ(tocs.size(), 1u);
    const auto* table = dynamic_cast<const TagLib::ID3v2::TableOfContentsFrame*>(tocs.front());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->elementID(), TagLib::ByteVector("toc-main"));
    ASSERT_FALSE(table->embeddedFrameList("TIT2").isEmpty());
    EXPECT_EQ(table->embeddedFrameList("TIT2").front()->toString().to8Bit(true), "Contents");
    // The table had three entries; the intro's must go with its chapter, or the table would name
    // an id that no CHAP frame has.
    ASSERT_EQ(table->entryCount(), 2u);
    EXPECT_EQ(table->childElements()[0], TagLib::ByteVector("news"));
    // Times only: the same size, as a save that times its chapters needs.
    EXPECT_EQ(tag_with_chapters(tag, {{700, 2100, "News"}, {2100, 3600, "Outro"}}).size(), after.size());

    // A new chapter beside kept ones whose ids look like ours gets an id of
    // its own, and a kept chapter no stale byte offsets.
    TagLib::ID3v2::Tag ours;
    // These chapters carry real byte offsets, 1234 and 5678, which would be wrong once the tag is
    // rewritten.
    for (const char* id : {"chp1", "chp2"}) {
        auto* chap = new TagLib::ID3v2::ChapterFrame(id, 0, 10, 1234, 5678);
        chap->addEmbeddedFrame(text("TIT2", id));
        ours.addFrame(chap);
    }
    const TagLib::ByteVector ours_bytes = ours.render(TagLib::ID3v2::v4);
    // The kept chapters are passed in reverse order behind the new one, so an id made from the
    // position in the list could clash with one already in use.
    const std::vector<std::uint8_t> mixed =
        tag_with_chapters({ours_bytes.begin(), ours_bytes.end()}, {{0, 10, "New"}, {10, 20, "chp2"}, {20, 30, "chp1"}});
    TagLibView mixed_view(mixed);
    ASSERT_NE(mixed_view.tag(), nullptr);
    std::set<std::string> element_ids;
    for (const TagLib::ID3v2::Frame* frame : mixed_view.tag()->frameList("CHAP")) {
        const auto* chap = dynamic_cast<const TagLib::ID3v2::ChapterFrame*>(frame);
        ASSERT_NE(chap, nullptr);
        // The size is passed because an element id is a run of bytes, not a C string.
        element_ids.insert(std::string(chap->elementID().data(), chap->elementID().size()));
        EXPECT_EQ(chap->startOffset(), 0xFFFFFFFFu);
        EXPECT_EQ(chap->endOffset(), 0xFFFFFFFFu);
    }
    // A set drops repeats, so two chapters sharing an id would leave fewer than three here.
    EXPECT_EQ(element_ids.size(), 3u);
}

}  // namespace
}  // namespace sondrel
