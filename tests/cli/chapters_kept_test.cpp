#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

struct ProbedChapter {
    long start_ms = 0;
    std::string title;
    bool operator==(const ProbedChapter&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ProbedChapter& c)
{
    return out << c.title << "@" << c.start_ms;
}

// The chapters as ffprobe reads them.
std::vector<ProbedChapter> probed_chapters(const std::string& path)
{
    int status = -1;
    const std::string text = test::run_command(
        "ffprobe -v error -show_entries chapter=start:chapter_tags=title -of csv=p=0 '" + path + "'", &status);
    EXPECT_EQ(status, 0);
    std::vector<ProbedChapter> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        out.push_back({std::stol(line.substr(0, comma)), line.substr(comma + 1)});
    }
    return out;
}

// The chapters as expected; a time may land a millisecond off
// as the frames' running end times truncate.
void expect_chapters(const std::vector<ProbedChapter>& got, const std::vector<ProbedChapter>& expected)
{
    ASSERT_EQ(got.size(), expected.size()) << ::testing::PrintToString(got);
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].title, expected[k].title) << k;
        EXPECT_LE(std::labs(got[k].start_ms - expected[k].start_ms), 1) << k;
    }
}

TEST(ChaptersKept, EveryCommandCarriesTheChaptersOnTheFramesItKeeps)
{
    test::TempFile work;
    const std::string dir = work.folder();
    const std::string show = dir + "/show.mp3";
    ASSERT_EQ(cli("chapters '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + show +
                  "' --at 0,1,2.5 --names 'Intro,News,Outro'")
                  .status,
              0);
    const std::vector<ProbedChapter> source = probed_chapters(show);
    ASSERT_EQ(source.size(), 3u);
    const long length_ms = 3892;  // 149 frames of 1152 samples at 44.1 kHz
    const long cut_start = 522;   // frame 20, the first to start at 0.5 s or later
    const std::string out = dir + "/out.mp3";
    struct Case {
        std::string command;
        std::vector<ProbedChapter> expected;
    };
    const std::vector<Case> cases = {
        {"cut '" + show + "' -o '" + out + "' --keep 0-", source},
        // What comes before the first chapter kept is a chapter of its own.
        {"cut '" + show + "' -o '" + out + "' --keep 0.5s-3s",
         {{0, "Part 1"}, {source[1].start_ms - cut_start, "News"}, {source[2].start_ms - cut_start, "Outro"}}},
        {"join '" + show + "' '" + show + "' -o '" + out + "'",
         {source[0], source[1], source[2], {length_ms, "Intro"}, {length_ms + source[1].start_ms, "News"},
          {length_ms + source[2].start_ms, "Outro"}}},
        {"gain '" + show + "' -o '" + out + "' --db 3", source},
        {"gain '" + show + "' -o '" + out + "' --fade-in 0s-1s", source},
        {"normalize '" + show + "' -o '" + out + "' --lufs -20", source},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const CliRun run = cli(c.command);
        ASSERT_EQ(run.status, 0) << run.err;
        expect_chapters(probed_chapters(out), c.expected);
    }
    // A chapter on the last frame a range keeps stays.
    const CliRun last = cli("cut '" + show + "' -o '" + out + "' --keep 0-39");
    ASSERT_EQ(last.status, 0) << last.err;
    expect_chapters(probed_chapters(out), {source[0], source[1]});
    // In place, too.
    ASSERT_EQ(cli("cut '" + show + "' -o '" + show + "' --keep 0-").status, 0);
    expect_chapters(probed_chapters(show), source);

    // A split's parts keep the chapters on their frames, timed from their start.
    const CliRun split = cli("split '" + show + "' -o '" + dir + "/part{n}.mp3' --at 2s");
    ASSERT_EQ(split.status, 0) << split.err;
    expect_chapters(probed_chapters(dir + "/part1.mp3"), {source[0], source[1]});
    const long part2_start = 2011;  // frame 77
    expect_chapters(probed_chapters(dir + "/part2.mp3"), {{source[2].start_ms - part2_start, "Outro"}});
}

TEST(ChaptersKept, MoreThanAHundredChaptersAreKept)
{
    // 140 chapters 27 ms apart in a file of 26 ms frames: each on a frame of
    // its own; a cut of the whole file keeps every one.
    test::TempFile work;
    const std::string show = work.folder() + "/show.mp3";
    std::string at;
    for (int k = 0; k < 140; ++k)
        at += (k ? "," : "") + std::to_string(k * 27 / 1000) + "." + std::to_string(1000 + k * 27 % 1000).substr(1);
    const CliRun made = cli("chapters '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + show + "' --at " + at);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<ProbedChapter> source = probed_chapters(show);
    ASSERT_EQ(source.size(), 140u);
    const std::string out = work.folder() + "/out.mp3";
    ASSERT_EQ(cli("cut '" + show + "' -o '" + out + "' --keep 0-").status, 0);
    EXPECT_EQ(probed_chapters(out), source);
}

TEST(ChaptersKept, AFrameHasOneTimeEverywhere)
{
    // Frame 8 of a 44.1 kHz file starts at 8 x 26.1224 = 208.98 ms: the frame
    // table's running end time of frame 7 says 208, and so must the marker
    // list, the chapter and the cue sheet.
    test::TempFile work;
    const std::string show = work.folder() + "/show.mp3";
    ASSERT_EQ(cli("chapters '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + show + "' --at 0,0.2 --names A,B")
                  .status,
              0);
    const CliRun frames = cli("frames '" + show + "'");
    std::istringstream rows(frames.out);
    std::string row;
    for (int k = 0; k <= 8 && std::getline(rows, row);)
        ++k;  // the header, then frames 0..7
    EXPECT_EQ(row.substr(row.rfind('\t') + 1), "208") << row;
    const std::string sheet = work.folder() + "/show.cue";
    const CliRun markers = cli("markers '" + show + "' --cue '" + sheet + "'");
    EXPECT_NE(markers.out.find("2\t8\t00:00.208\tB\n"), std::string::npos) << markers.out;
    EXPECT_EQ(probed_chapters(show)[1], (ProbedChapter{208, "B"}));
    const std::string cue = test::run_command("cat '" + sheet + "'");
    EXPECT_NE(cue.find("INDEX 01 00:00:15"), std::string::npos) << cue;  // 208 ms is 15.6 cue frames
}

TEST(ChaptersKept, NamesCueSheetsAndRefusalsSayWhatTheyMean)
{
    test::TempFile work;
    const std::string dir = work.folder();
    const std::string plain = test::fixture_path("cbr-crc.mp3");
    const std::string show = dir + "/show.mp3";
    // A comma inside a name, and names from a file, one a line, a tab in one.
    ASSERT_EQ(cli("chapters '" + plain + "' -o '" + show + "' --at 0,1 --names 'Intro\\, part one,News'").status, 0);
    EXPECT_NE(cli("markers '" + show + "'").out.find("\tIntro, part one\n"), std::string::npos);
    test::TempFile names(std::vector<std::uint8_t>{'A', '\t', 'B', '\r', '\n', 'C', '\n'}, "names.txt");
    ASSERT_EQ(cli("chapters '" + plain + "' -o '" + show + "' --at 0,1 --names-file '" + names.path() + "'").status, 0);
    const std::string listed = cli("markers '" + show + "'").out;
    EXPECT_NE(listed.find("\tA\\tB\n"), std::string::npos) << listed;  // the tab escaped, one row
    EXPECT_NE(listed.find("\tC\n"), std::string::npos) << listed;
    // Every character that would break a row, and a backslash, escaped.
    ASSERT_EQ(cli("chapters '" + plain + "' -o '" + show + "' --at 0 --names \"$(printf 'a\\\\b\\001c\\177d\\re')\"").status, 0);
    const std::string escaped = cli("markers '" + show + "'").out;
    EXPECT_NE(escaped.find("\ta\\\\b\\x01c\\x7Fd\\re\n"), std::string::npos) << escaped;
    // "\\" is a backslash; a comma at the end ends the list.
    ASSERT_EQ(cli("chapters '" + plain + "' -o '" + show + "' --at 0,1, --names 'a\\\\\\,b,c,'").status, 0);
    const std::string escapes = cli("markers '" + show + "'").out;
    EXPECT_NE(escapes.find("\ta\\\\,b\n"), std::string::npos) << escapes;  // a\,b shown with its backslash escaped
    EXPECT_NE(escapes.find("\tc\n"), std::string::npos) << escapes;
    // A name each, or none.
    const CliRun fewer = cli("chapters '" + plain + "' -o '" + dir + "/x.mp3' --at 0,1,2 --names A,B");
    EXPECT_EQ(fewer.status, 2);
    EXPECT_NE(fewer.err.find("3 times but 2 names"), std::string::npos) << fewer.err;

    // A cue sheet names the audio relative to its own folder.
    std::filesystem::create_directory(dir + "/sheets");
    ASSERT_EQ(cli("markers '" + show + "' --cue '" + dir + "/sheets/show.cue'").status, 0);
    EXPECT_EQ(test::run_command("head -1 '" + dir + "/sheets/show.cue'"), "FILE \"../show.mp3\" MP3\n");

    // The show's own title and artist head the sheet, and cue readers still read it.
    const std::string tagged = dir + "/tagged.mp3";
    ASSERT_EQ(cli("chapters '" + test::fixture_path("id3v2.mp3") + "' -o '" + tagged + "' --at 0,1").status, 0);
    ASSERT_EQ(cli("markers '" + tagged + "' --cue '" + dir + "/tagged.cue'").status, 0);
    EXPECT_EQ(test::run_command("head -3 '" + dir + "/tagged.cue'"),
              "PERFORMER \"Sondrel\"\nTITLE \"Sondrel fixture\"\nFILE \"tagged.mp3\" MP3\n");
    int status = -1;
    const std::string points = test::run_command("cuebreakpoints '" + dir + "/tagged.cue'", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(points.empty());

    // Nothing to write from a file without markers: refused, nothing written.
    const CliRun no_cue = cli("markers '" + plain + "' --cue '" + dir + "/none.cue'");
    EXPECT_EQ(no_cue.status, 1);
    EXPECT_NE(no_cue.err.find("has no markers"), std::string::npos) << no_cue.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.cue"));
    const CliRun no_split = cli("split '" + plain + "' -o '" + dir + "/part{n}.mp3' --at-markers");
    EXPECT_EQ(no_split.status, 1);
    EXPECT_NE(no_split.err.find("has no markers"), std::string::npos) << no_split.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/part1.mp3"));
}

}  // namespace
}  // namespace sondrel
