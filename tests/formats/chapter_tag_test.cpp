#include <gtest/gtest.h>

#include <taglib/chapterframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tableofcontentsframe.h>
#include <taglib/tbytevectorstream.h>

#include "formats/chapter_tag.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// The tag at the start of bytes, as TagLib reads it.
struct TagLibView {
    explicit TagLibView(const std::vector<std::uint8_t>& bytes)
        : stream(TagLib::ByteVector(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()))),
          file(&stream, TagLib::ID3v2::FrameFactory::instance(), false)
    {
    }
    TagLib::ID3v2::Tag* tag() { return file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr; }
    TagLib::ByteVectorStream stream;
    TagLib::MPEG::File file;
};

TEST(ChapterTag, ChaptersATableAndPartTagsAsTagLibReadsThem)
{
    const std::vector<Chapter> chapters = {{0, 1500, "Intro"}, {1500, 4000, "Über uns"}};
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
        EXPECT_EQ(chap->elementID(), toc->childElements()[k]);
        EXPECT_EQ(chap->startTime(), chapters[k].start_ms);
        EXPECT_EQ(chap->endTime(), chapters[k].end_ms);
        EXPECT_EQ(chap->embeddedFrameList("TIT2").front()->toString().to8Bit(true), chapters[k].title);
    }
    EXPECT_EQ(read_chapters(fresh).size(), 2u);

    // Other times: the same size, so the tag can be rewritten in place.
    std::vector<Chapter> later = chapters;
    later[1].start_ms = later[0].end_ms = 123456789;
    EXPECT_EQ(tag_with_chapters({}, later, {"Part 2", "2/5"}).size(), fresh.size());

    // A source tag keeps its frames and version; no chapters removes them.
    const std::vector<std::uint8_t> source = test::read_file_bytes(test::fixture_path("id3v2.mp3"));
    TagLibView source_view(source);
    ASSERT_NE(source_view.tag(), nullptr);
    const std::size_t source_size = source_view.tag()->header()->completeTagSize();
    const std::vector<std::uint8_t> source_tag(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(source_size));
    const std::vector<std::uint8_t> with = tag_with_chapters(source_tag, chapters);
    TagLibView with_view(with);
    ASSERT_NE(with_view.tag(), nullptr);
    EXPECT_EQ(with_view.tag()->header()->majorVersion(), source_view.tag()->header()->majorVersion());
    EXPECT_EQ(with_view.tag()->artist(), source_view.tag()->artist());
    EXPECT_EQ(with_view.tag()->title(), source_view.tag()->title());
    EXPECT_TRUE(read_chapters(tag_with_chapters(with, {})).empty());
}

}  // namespace
}  // namespace sondrel
