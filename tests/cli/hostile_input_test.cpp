#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

TEST(HostileInput, NumbersAndTimesThatMeanNothingAreRefusedAndWriteNothing)
{
    const std::string in = "'" + test::fixture_path("cbr-crc.mp3") + "'";
    test::TempFile work;
    const std::string out = work.folder() + "/out.mp3";
    const std::string o = " -o '" + out + "' ";
    const std::vector<std::string> commands = {
        // Gains no frame can take, or that are no number.
        "gain " + in + o + "--db nan",
        "gain " + in + o + "--db inf",
        "gain " + in + o + "--db 1e300",
        "gain " + in + o + "--db 4e9",
        "gain " + in + o + "--db=-400",
        "gain " + in + o + "--fade-in 0s-1s --floor nan",
        "gain " + in + o + "--fade-in 0s-1s --floor=-1e9",
        // Loudness targets and peak limits out of every meaning.
        "normalize " + in + o + "--lufs 1e10",
        "normalize " + in + o + "--lufs nan",
        "normalize " + in + o + "--peak nan",
        "normalize " + in + o + "--peak=-inf",
        "normalize " + in + o + "--peak=-1e10",
        // Times that wrap, are signed or are not decimal.
        "cut " + in + o + "--keep 307445734561825861:00-",
        "cut " + in + o + "--keep 0:00-307445734561825861:00",
        "cut " + in + o + "--keep 0x10s-",
        "cut " + in + o + "--keep 1e3s-",
        "chapters " + in + o + "--at 307445734561825861:00",
        "chapters " + in + o + "--at +0:01",
        "chapters " + in + o + "--at=-1",
        "chapters " + in + o + "--at 0x10",
        "chapters " + in + o + "--at inf",
        "split " + in + " -o '" + work.folder() + "/p{n}.mp3' --every 0x10",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CliRun run = cli(command, 30);  // a loop without end fails, not hangs
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_FALSE(run.err.empty());
        EXPECT_TRUE(test::folder_entries(work.folder()).empty());
    }
    // A peak limit far below the peak ends at once, the change bounded.
    const CliRun low = cli("normalize " + in + o + "--peak=-70", 30);
    EXPECT_EQ(low.status, 0) << low.err;
}

TEST(HostileInput, CueSheetsOfOtherToolsAreReadAndOfSeveralFilesRefused)
{
    const std::string in = test::fixture_path("cbr-crc.mp3");
    test::TempFile work;
    const std::string out = work.folder() + "/out.mp3";
    const std::string body = "FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:01:00\n";
    std::string cr_only = body;
    for (char& c : cr_only)
        if (c == '\n')
            c = '\r';
    struct Case {
        const char* name;
        std::string sheet;
        int status;
        const char* said;
    };
    const Case cases[] = {
        {"a byte order mark", "\xEF\xBB\xBF" + body, 0, ""},
        {"lone CR line ends", cr_only, 0, ""},
        {"two files", body + "FILE \"y.mp3\" MP3\n  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n", 2, "more than one audio file"},
        {"a signed time", "FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 -1:00:00\n", 2, "not a cue time"},
        {"a time that wraps", "FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 307445734561825861:00:00\n", 2,
         "not a cue time"},
        {"a plus sign", "FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 +0:01:00\n", 2, "not a cue time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFile sheet(std::vector<std::uint8_t>(c.sheet.begin(), c.sheet.end()), "show.cue");
        const CliRun run = cli("chapters '" + in + "' -o '" + out + "' --cue '" + sheet.path() + "'");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        if (c.status == 0) {
            EXPECT_NE(cli("markers '" + out + "'").out.find("\tTwo\n"), std::string::npos);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        std::filesystem::remove(out);
    }
}

}  // namespace
}  // namespace sondrel
