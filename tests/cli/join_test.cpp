/*
 * Runs the command-line program's join on fixture files and checks its exit status, its messages
 * and the result as the program's own info command reports it. One test goes from refused joins to
 * a join that needs no permission and then to joins with --allow-mixed, all on one output path, so
 * the order of its steps matters. The other compares frame counts after a join of many inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_run.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

TEST(Join, InputsOfAnotherRateOrChannelCountAreRefusedUnlessAllowed)
{
    const std::string stereo = test::fixture_path("cbr-crc.mp3");      // 44100 Hz joint stereo
    const std::string mono = test::fixture_path("mono-crc.mp3");       // 44100 Hz mono
    const std::string low = test::fixture_path("mpeg2-22k.mp3");       // 22050 Hz joint stereo
    const std::string stereo_vbr = test::fixture_path("vbr-xing.mp3"); // 44100 Hz joint stereo
    test::TempFile work;
    const std::string out = work.folder() + "/joined.mp3";
    struct Case {
        std::string second;
        std::string said;
    };
    for (const Case& c : {Case{mono, "is 44100 Hz mono; '" + stereo + "' is 44100 Hz stereo"},
                          Case{low, "is 22050 Hz stereo; '" + stereo + "' is 44100 Hz stereo"}}) {
        SCOPED_TRACE(c.second);
        const CliRun refused = cli("join '" + stereo + "' '" + c.second + "' -o '" + out + "'");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("'" + c.second + "' " + c.said), std::string::npos) << refused.err;
        // Holds only because the joins that succeed, and leave a file at this path, come after the
        // loop.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Stereo modes mix freely.
    ASSERT_EQ(cli("join '" + stereo + "' '" + stereo_vbr + "' -o '" + out + "'").status, 0);

    // Allowed, the file holds both rates and says so.
    const CliRun mixed = cli("join '" + stereo + "' '" + low + "' --allow-mixed -o '" + out + "'");
    ASSERT_EQ(mixed.status, 0) << mixed.err;
    const CliRun info = cli("info '" + out + "'");
    // The rates are expected in input order: 44100 from the first file, 22050 from the second.
    EXPECT_NE(info.out.find("sample_rate: 44100, 22050\n"), std::string::npos) << info.out;
    const CliRun modes = cli("join '" + mono + "' '" + stereo + "' --allow-mixed -o '" + out + "'");
    ASSERT_EQ(modes.status, 0) << modes.err;
    EXPECT_NE(cli("info '" + out + "'").out.find("channel_mode: mono, joint stereo\n"), std::string::npos);
}

TEST(Join, ThousandsOfPartsNeedFewOpenFiles)
{
    // 300 inputs under a limit of 64 descriptors: each is open only while read.
    const std::string part = test::fixture_path("mono-crc.mp3");
    std::string inputs;
    for (int k = 0; k < 300; ++k)
        inputs += " '" + part + "'";
    test::TempFile work;
    const std::string out = work.folder() + "/all.mp3";
    int status = -1;
    // The limit is set in the shell that starts the program, so the test process keeps its own.
    const std::string said =
        test::run_command("ulimit -n 64; " SONDREL_CLI_PATH " join" + inputs + " -o '" + out + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << said;
    const CliRun one = cli("info '" + part + "'");
    const auto frames_of = [](const std::string& info) {
        const auto at = info.find("frames: ");
        // Skips the 8 characters of the label; stoul then stops at the first character that is no
        // digit.
        return std::stoul(info.substr(at + 8));
    };
    EXPECT_EQ(frames_of(cli("info '" + out + "'").out), 300 * frames_of(one.out));
}

}  // namespace
}  // namespace sondrel
