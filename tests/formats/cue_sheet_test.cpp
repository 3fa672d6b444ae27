/*
 * Checks the cue sheet writer and reader, first the time format alone, then a sheet written and
 * read back, then sheets from elsewhere. Times in milliseconds become minutes, seconds and frames
 * of 1/75 s, rounded down when written and up when read. The reader returns a Result, so each test
 * checks it before it uses the tracks, and broken sheets are judged by the error text.
 */
#include <gtest/gtest.h>

#include "formats/cue_sheet.h"

namespace sondrel {
namespace {

TEST(CueSheet, TimesRoundDownToTheirCueFrame)
{
    // The cases sit at the edges of a frame, which lasts 13.33 ms: 13 ms is 0.975 frames and gives
    // 0, 14 ms is 1.05 and gives 1. In 1512 the 512 ms make 38.4 frames, so 38. The last case
    // shows that minutes run past 59, as there is no field for hours.
    const struct {
        std::uint64_t ms;
        const char* text;
    } cases[] = {{0, "00:00:00"}, {13, "00:00:00"}, {14, "00:00:01"}, {1512, "00:01:38"},
                 {59999, "00:59:74"}, {3723004, "62:03:00"}};
    for (const auto& c : cases)
        EXPECT_EQ(cue_time(c.ms), c.text) << c.ms;
}

TEST(CueSheet, WrittenAndReadBack)
{
    // A double quote would end the quoted title early, so the writer puts a single quote in its
    // place and the title comes back changed.
    const std::vector<CueTrack> tracks = {{0, "Intro"}, {1512, "The \"news\""}, {3723004, "Über uns"}};
    const std::string sheet = write_cue_sheet("show.mp3", tracks);
    EXPECT_EQ(sheet,
              "FILE \"show.mp3\" MP3\n"
              "  TRACK 01 AUDIO\n    TITLE \"Intro\"\n    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n    TITLE \"The 'news'\"\n    INDEX 01 00:01:38\n"
              "  TRACK 03 AUDIO\n    TITLE \"Über uns\"\n    INDEX 01 62:03:00\n");
    const Result<std::vector<CueTrack>> read = read_cue_sheet(sheet);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read.value().size(), 3u);
    // Back within a cue frame, never after the time written.
    for (std::size_t k = 0; k < 3; ++k) {
        // 1512 ms is written as frame 38, which is 506.67 ms and reads back as 1507. Rounding up
        // on reading keeps a second writing at frame 38; 1506 would fall to frame 37.
        EXPECT_LE(read.value()[k].start_ms, tracks[k].start_ms);
        EXPECT_GT(read.value()[k].start_ms + 14, tracks[k].start_ms);
    }
    EXPECT_EQ(read.value()[1].title, "The 'news'");
}

TEST(CueSheet, OtherWritersSheetsAndBrokenOnes)
{
    // What other programs write: remarks, performers, pregaps, CRLF lines,
    // keywords in lower case, a track title without quotes.
    const std::string theirs =
        "REM GENRE Talk\r\nPERFORMER \"Radio\"\r\nTITLE \"Show\"\r\nFILE \"show.mp3\" MP3\r\n"
        "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    title News\r\n    INDEX 00 00:58:00\r\n    index 01 01:00:37\r\n"
        "  TRACK 03 AUDIO\r\n    INDEX 1 02:00:00\r\n";
    const Result<std::vector<CueTrack>> read = read_cue_sheet(theirs);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read.value().size(), 3u);
    EXPECT_EQ(read.value()[2].start_ms, 120000u);  // "INDEX 1" is INDEX 01
    // The sheet's own TITLE "Show" stands before the first TRACK and must not end up as a track's
    // title.
    EXPECT_EQ(read.value()[0].title, "Opening");
    EXPECT_EQ(read.value()[1].title, "News");
    // INDEX 00 at 58 seconds marks the pregap; the track starts at INDEX 01.
    EXPECT_EQ(read.value()[1].start_ms, 60000u + 494u);  // 37 frames of 1/75 s, rounded up

    const struct {
        const char* sheet;
        const char* why;
    } broken[] = {
        {"FILE \"a.mp3\" MP3\n", "no TRACK"},
        {"TRACK 01 AUDIO\nTITLE \"x\"\n", "track 1 has no INDEX 01"},
        {"TRACK 01 AUDIO\nINDEX 01 00:61:00\n", "line 2: not a cue time: '00:61:00'"},
        {"TRACK 01 AUDIO\nINDEX 01 00:00:75\n", "line 2: not a cue time"},
        {"TRACK 01 AUDIO\nINDEX 01 00:60:00\n", "line 2: not a cue time"},
        {"TRACK 01 AUDIO\nINDEX 01 00:01:00x\n", "line 2: not a cue time"},
    };
    for (const auto& b : broken) {
        const Result<std::vector<CueTrack>> r = read_cue_sheet(b.sheet);
        ASSERT_FALSE(r) << b.sheet;
        // Only part of the message is compared, so the shorter entries may leave out the quoted
        // time.
        EXPECT_NE(r.error().find(b.why), std::string::npos) << r.error();
    }
}

TEST(CueSheet, AWindowsSheetGivesItsAccentedTitles)
{
    // Windows-1252, as most cue tools on Windows write it; UTF-8 stays as it is.
    const struct {
        // The literal for the first case is split before the 5 because a hex escape takes in every
        // hex digit that follows. Byte 81 has no character in Windows-1252 and becomes U+FFFD.
        std::string title_bytes;
        std::string title;
    } cases[] = {
        {"Caf\xE9 \x96 \x80" "5\x81", "Caf\u00e9 \u2013 \u20ac" "5\ufffd"},
        {"Caf\u00e9 \u2013 \u20ac" "5", "Caf\u00e9 \u2013 \u20ac" "5"},
    };
    for (const auto& c : cases) {
        const std::string sheet = "FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"" + c.title_bytes +
                                  "\"\n    INDEX 01 00:01:00\n";
        const Result<std::vector<CueTrack>> read = read_cue_sheet(sheet);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(read.value()[0].title, c.title);
    }
}

}  // namespace
}  // namespace sondrel
