/*
 * Runs the command-line program on malformed, extreme or conflicting input and checks the exit
 * status, the text on standard error and what is left on disk. Command lines are built as strings
 * and run against a temporary folder, whose listing then shows stray files. Here status 2 goes
 * with refused arguments and cue sheets, 1 with a save that failed, 0 with success. The signal and
 * file size checks call the program through a shell command of their own, because they need
 * environment variables, ulimit and the shell's view of how the program ended.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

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
    // Negative values are joined with an equals sign, so they cannot stand as a word of their own.
    // The long minute count is chosen to wrap: 307445734561825861 * 60 is 18446744073709551660, 44
    // more than 2^64, so unchecked 64-bit arithmetic would take it for a plausible 0:44.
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
    // The commands share one folder, so a file left by one of them also fails those after it.
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CliRun run = cli(command, 30);  // a loop without end fails, not hangs
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_FALSE(run.err.empty());
        EXPECT_TRUE(test::folder_entries(work.folder()).empty());
    }
    // A peak limit far below the peak ends at once, the change bounded.
    const CliRun low = cli("normalize " + in + o + "--peak=-70", 30);
    // Must come after the loop: this run succeeds and writes out.mp3, which would break the check
    // for an empty folder.
    EXPECT_EQ(low.status, 0) << low.err;
}

TEST(HostileInput, CueSheetsOfOtherToolsAreReadAndOfSeveralFilesRefused)
{
    const std::string in = test::fixture_path("cbr-crc.mp3");
    test::TempFile work;
    const std::string out = work.folder() + "/out.mp3";
    // Cue times are minutes:seconds:frames, so track two starts one second in, inside the fixture.
    const std::string body = "FILE \"x.mp3\" MP3\n  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:01:00\n";
    // No LF is left in this copy, so a reader that splits at LF alone would see a single line.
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
    // The rows with a bad time hold one track each, so its INDEX is the only thing to refuse.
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
            // The second title is looked for because it is found only if the sheet was split into
            // its lines and both tracks were read.
            EXPECT_NE(cli("markers '" + out + "'").out.find("\tTwo\n"), std::string::npos);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out));
        }
        // Otherwise the output of a good sheet would still exist when the next refused one is
        // checked. Removing a file that does not exist is no error.
        std::filesystem::remove(out);
    }
}

TEST(HostileInput, NoSecondOutputReplacesTheInputOrAPart)
{
    test::TempFile work;
    const std::string dir = work.folder();
    const std::string show = dir + "/show.mp3";
    ASSERT_EQ(cli("chapters '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + show + "' --at 0,1,2").status, 0);
    // The link's target is relative and resolves from the link's own folder, so it names the show
    // beside it.
    std::filesystem::create_symlink("show.mp3", dir + "/link.mp3");
    const std::vector<std::uint8_t> before = test::read_file_bytes(show);
    // The first three commands reach the input by its own path, by a symlink and by leaving the
    // folder and coming back, as in /tmp/ab/../ab/show.mp3; comparing path strings would catch
    // only the first. The last names p2.mp3, a part that does not exist yet, so the clash must be
    // found from the names the split is going to give.
    const std::vector<std::string> commands = {
        "markers '" + show + "' --cue '" + show + "'",
        "markers '" + show + "' --cue '" + dir + "/link.mp3'",
        "markers '" + show + "' --cue '" + dir + "/../" + std::filesystem::path(dir).filename().string() + "/show.mp3'",
        "split '" + show + "' -o '" + dir + "/p{n}.mp3' --every 1s --cue '" + show + "'",
        "split '" + show + "' -o '" + dir + "/p{n}.mp3' --every 1s --cue '" + dir + "/p2.mp3'",
    };
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const CliRun run = cli(command);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_NE(run.err.find("would replace"), std::string::npos) << run.err;
        EXPECT_EQ(test::read_file_bytes(show), before);
        EXPECT_EQ(test::folder_entries(dir), (std::vector<std::string>{"link.mp3", "show.mp3"}));
    }
}

TEST(HostileInput, PartNamesStayOnePortableFileNameEach)
{
    test::TempFile work;
    const std::string dir = work.folder();
    const std::string plain = test::fixture_path("cbr-crc.mp3");
    // A chapter named "..": its part stays inside out/.
    const std::string dots = dir + "/dots.mp3";
    ASSERT_EQ(cli("chapters '" + plain + "' -o '" + dots + "' --at 0 --names ..").status, 0);
    std::filesystem::create_directory(dir + "/out");
    const CliRun outside = cli("split '" + dots + "' -o '" + dir + "/out/{name}/{n}.mp3' --at-markers");
    EXPECT_EQ(outside.status, 1);  // out/_ is no folder
    // Had the name been used as it is, out/../1.mp3 would have put 1.mp3 into this listing.
    EXPECT_EQ(test::folder_entries(dir), (std::vector<std::string>{"dots.mp3", "out"}));
    std::filesystem::create_directory(dir + "/out/_");
    ASSERT_EQ(cli("split '" + dots + "' -o '" + dir + "/out/{name}/{n}.mp3' --at-markers").status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/out/_/1.mp3"));

    // Characters FAT and NTFS forbid, "." and a name longer than a file name.
    const std::string show = dir + "/out/show.mp3";
    const std::string long_name(300, 'x');
    // Commas separate the names, which gives three: the one with forbidden characters, a single
    // dot and the 300 letters. The single quotes keep the shell from acting on the characters
    // inside.
    ASSERT_EQ(cli("chapters '" + plain + "' -o '" + show + "' --at 0,1,2 --names 'a:b*c?d\"e<f>g|h\\i,.," +
                  long_name + "'")
                  .status,
              0);
    std::filesystem::create_directory(dir + "/parts");
    // A marker's name holds 99 bytes; with a long pattern it still must fit.
    const std::string prefix(200, 'p');
    // The prefix forces the cut: one digit, 200 letters and the four bytes of .mp3 leave 255 - 205
    // = 50 for the name, less than the 99 a marker can hold.
    const CliRun run = cli("split '" + show + "' -o '" + dir + "/parts/{n}" + prefix + "{name}.mp3' --at-markers");
    ASSERT_EQ(run.status, 0) << run.err;
    // The long name is cut so that the file name with its extension fits.
    EXPECT_EQ(test::folder_entries(dir + "/parts"),
              (std::vector<std::string>{"1" + prefix + "a-b-c-d-e-f-g-h-i.mp3", "2" + prefix + "_.mp3",
                                        "3" + prefix + std::string(255 - 1 - 200 - 4, 'x') + ".mp3"}));
}

TEST(HostileInput, ATargetOfTheLongestLegalNameIsWritten)
{
    // 255 bytes: the temporary file beside it needs a name of its own.
    test::TempFile work;
    // A temporary name made by adding to this one would pass the 255 bytes that common Linux file
    // systems allow.
    const std::string out = work.folder() + "/" + std::string(251, 'y') + ".mp3";
    const CliRun run = cli("cut '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + out + "' --keep 0-9");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::folder_entries(work.folder()).size(), 1u);
}

TEST(HostileInput, ASignalDuringASaveLeavesNoTemporaryFile)
{
    // The signal comes as the save's temporary file is complete, before it
    // replaces the target: the target stays, the temporary file goes, and
    // the program ends by that signal.
    test::TempFile work;
    const std::string dir = work.folder();
    const std::string out = dir + "/out.mp3";
    const std::vector<std::uint8_t> old_bytes = {'o', 'l', 'd'};
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        SCOPED_TRACE(signal_number);
        {
            // The unnamed stream closes at the end of the statement, so the bytes are in the file
            // before the program starts. Each signal begins with a fresh target.
            std::ofstream(out, std::ios::binary) << "old";
        }
        int status = -1;
        // LD_PRELOAD brings the interrupting library into the program, and SONDREL_TEST_SIGNAL
        // tells it which signal to use. AddressSanitizer stops at startup when another library is
        // loaded ahead of its runtime, hence verify_asan_link_order=0. The program's own output is
        // discarded, so the text returned is just the status that echo prints.
        const std::string said = test::run_command(
            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD='" SONDREL_SAVE_INTERRUPTER
            "' SONDREL_TEST_SIGNAL=" + std::to_string(signal_number) + " " SONDREL_CLI_PATH " cut '" +
                test::fixture_path("cbr-crc.mp3") + "' -o '" + out + "' --keep 0-99 >/dev/null 2>&1; echo $?",
            &status);
        // A shell reports death by a signal as 128 plus its number, so SIGINT, which is 2, gives
        // 130.
        EXPECT_EQ(said, std::to_string(128 + signal_number) + "\n");
        EXPECT_EQ(test::folder_entries(dir), std::vector<std::string>{"out.mp3"});
        EXPECT_EQ(test::read_file_bytes(out), old_bytes);
    }
    // Past the file size limit a write fails and says so, rather than the
    // program being killed without a word.
    const CliRun limited =
        cli("cut '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + dir + "/big.mp3' --keep 0-99", 0);
    // The same cut works without a limit, so the failure below is due to the limit alone.
    ASSERT_EQ(limited.status, 0);
    std::filesystem::remove(dir + "/big.mp3");
    int status = -1;
    // Eight blocks are 4 or 8 KB depending on the shell, well below what this cut writes. Passing
    // the limit raises SIGXFSZ, which kills by default; a program that ignores it gets the error
    // EFBIG from the write instead, whose text is looked for here.
    const std::string said = test::run_command("ulimit -f 8; " SONDREL_CLI_PATH " cut '" +
                                                   test::fixture_path("cbr-crc.mp3") + "' -o '" + dir +
                                                   "/big.mp3' --keep 0-99 2>&1; echo $?",
                                               &status);
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    // A whole line holding 1 is an ordinary failure exit; a killed program would give 128 or more.
    EXPECT_NE(said.find("\n1\n"), std::string::npos) << said;
    EXPECT_EQ(test::folder_entries(dir), std::vector<std::string>{"out.mp3"});
}

TEST(HostileInput, AReadOnlyFileIsReplacedOnlyWhenForced)
{
    // Also for root, who may write anything: the owner's bits say read-only.
    test::TempFile work;
    const std::string target = work.folder() + "/kept.mp3";
    {
        std::ofstream(target, std::ios::binary) << "old";
    }
    ::chmod(target.c_str(), 0444);
    const std::string cut = "cut '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + target + "' --keep 0-9";
    const CliRun refused = cli(cut);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("read-only"), std::string::npos) << refused.err;
    EXPECT_EQ(test::read_file_bytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    const CliRun forced = cli(cut + " --force");
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_GT(std::filesystem::file_size(target), 3u);
    // The replacement has to carry over the mode 0444 of the file it replaced, even when forced.
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                  std::filesystem::perms::others_read);
    EXPECT_EQ(test::folder_entries(work.folder()), std::vector<std::string>{"kept.mp3"});
}

}  // namespace
}  // namespace sondrel
