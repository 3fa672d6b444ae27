/*
 * Checks the gain, loudness and normalize commands against independent tools: mp3gain for the
 * edited bits, mpg123 for the decoded samples and ffmpeg for loudness, true peak and CRC words.
 * The helpers run a tool or the command line and turn its text or PCM into numbers, which the
 * tests then compare within tolerances. Gain moves in whole steps of about 1.5 dB, and many
 * expected figures follow from rounding to such steps. Several tests also rest on measured
 * properties of one speech fixture, cbr-crc.mp3, so replacing it means working those figures out
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/main_data_checker.h"
#include "support/mpg123_decode.h"
#include "support/pcm_compare.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// One step of global gain multiplies the amplitude by the fourth root of two: 20 * log10(2) / 4 =
// 1.50515 dB.
constexpr double kStepDb = 1.5051499783199060;

std::vector<test::CheckedFrame> audio_of(const std::string& path)
{
    return test::audio_frames(test::check_main_data(test::read_file_bytes(path)), false);
}

// ffmpeg's own CRC check: what it says is wrong about a file.
std::string ffmpeg_crc_errors(const std::string& path)
{
    return test::run_command("ffmpeg -v error -err_detect crccheck -i '" + path + "' -f null - 2>&1");
}

double rms(const std::vector<short>& pcm)
{
    double sum = 0;
    for (short s : pcm)
        sum += static_cast<double>(s) * s;
    return pcm.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.size()));
}

double rms_of_all(const test::Decoded& d)
{
    std::vector<short> all;
    for (const auto& f : d.frames)
        all.insert(all.end(), f.begin(), f.end());
    return rms(all);
}

// ffmpeg's EBU R128 summary: I (LUFS) and, with peak=true, the true peak (dBFS).
std::map<std::string, double> ffmpeg_ebur128(const std::string& path)
{
    // sed keeps the text from the Summary line on, because the running log before it uses the same
    // labels.
    const std::string text = test::run_command("ffmpeg -hide_banner -nostats -i '" + path +
                                               "' -af ebur128=peak=true -f null - 2>&1 | sed -n '/Summary/,$p'");
    std::map<std::string, double> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        double value = 0;
        // A line counts only when its second word is a number: "I: -18.2 LUFS" is stored as -18.2,
        // while "Integrated loudness:" is passed over.
        if (words >> key >> value && (key == "I:" || key == "LRA:" || key == "Peak:"))
            values[key] = value;
    }
    return values;
}

// The caller quotes the path in args and may add options. A non-zero status is recorded with
// EXPECT, as ASSERT cannot be used in a function that returns a value.
std::map<std::string, double> our_loudness(const std::string& args)
{
    const CliRun run = cli("loudness " + args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, double> values;
    std::istringstream lines(run.out);
    std::string line;
    // Reads "key: number" lines, splitting at the first colon and space. stod stops at a unit
    // after the number but throws when the value does not start with one.
    while (std::getline(lines, line))
        if (const auto colon = line.find(": "); colon != std::string::npos)
            values[line.substr(0, colon)] = std::stod(line.substr(colon + 2));
    return values;
}

// Every layout of side information: MPEG-1 stereo and mono, MPEG-2, MPEG-2.5,
// with and without CRC words, CBR and VBR.
const char* const kFixtures[] = {"cbr-crc.mp3",    "mono-crc.mp3", "mpeg2-22k-crc.mp3",
                                 "mpeg25-8k-mono.mp3", "vbr-xing.mp3", "id3v2.mp3"};

TEST(Gain, EqualsMp3gainInEveryGlobalGainAndKeepsCrcsValid)
{
    for (const char* name : kFixtures) {
        SCOPED_TRACE(name);
        const std::string source = test::fixture_path(name);
        test::TempFile folder;
        const std::string ours = folder.folder() + "/ours.mp3";
        const std::string theirs = folder.folder() + "/theirs.mp3";
        // Our command gets dB and mp3gain gets steps, so rounding is tested too: 3 / 1.505 = 1.99
        // gives 2 and -4.4 / 1.505 = -2.92 gives -3.
        for (const auto& [db, steps] : {std::pair{"3", "2"}, std::pair{"-4.4", "-3"}}) {
            SCOPED_TRACE(db);
            const CliRun run = cli("gain '" + source + "' -o '" + ours + "' --db " + db);
            ASSERT_EQ(run.status, 0) << run.err;
            // mp3gain edits in place, so it works on a copy, made afresh for each pair.
            std::filesystem::copy_file(source, theirs, std::filesystem::copy_options::overwrite_existing);
            int status = -1;
            test::run_command("mp3gain -q -c -g " + std::string(steps) + " '" + theirs + "' >/dev/null 2>&1", &status);
            ASSERT_EQ(status, 0);
            // The side information (gains included) and main data of every
            // frame are mp3gain's; only main_data_begin, zeroed here, may differ.
            const auto a = audio_of(ours);
            const auto b = audio_of(theirs);
            ASSERT_EQ(a.size(), b.size());
            // Guards the loop below: two empty lists would be equal and prove nothing.
            ASSERT_GT(a.size(), 50u);
            for (std::size_t k = 0; k < a.size(); ++k) {
                ASSERT_EQ(a[k].side, b[k].side) << "frame " << k;
                ASSERT_EQ(a[k].main, b[k].main) << "frame " << k;
            }
            EXPECT_EQ(ffmpeg_crc_errors(ours), "");
            const test::Decoded da = test::decode_with_mpg123(ours);
            const test::Decoded db_ = test::decode_with_mpg123(theirs);
            ASSERT_TRUE(da.ok && db_.ok);
            ASSERT_EQ(da.frames.size(), db_.frames.size());
            for (std::size_t k = 0; k < da.frames.size(); ++k)
                ASSERT_TRUE(test::same_pcm(da.frames[k], db_.frames[k])) << "frame " << k;
        }
    }
}

TEST(Gain, AStepScalesTheSamplesByTheFourthRootOfTwo)
{
    const std::string source = test::fixture_path("cbr-crc.mp3");
    const double before = rms_of_all(test::decode_with_mpg123(source));
    // The fixture peaks at -2.2 dBFS: one step up does not clip.
    for (int steps : {-4, 1}) {
        SCOPED_TRACE(steps);
        test::TempFile out;
        const CliRun run = cli("gain '" + source + "' -o '" + out.path() + "' --db " +
                               std::to_string(steps * kStepDb));
        ASSERT_EQ(run.status, 0) << run.err;
        const double after = rms_of_all(test::decode_with_mpg123(out.path()));
        EXPECT_NEAR(20 * std::log10(after / before), steps * kStepDb, 0.1);
    }
}

TEST(Gain, AFadeInFollowsItsRampFrameByFrame)
{
    const std::string source = test::fixture_path("cbr-crc.mp3");
    test::TempFile out;
    // Frames 10..109 fade in from -30 dB (20 steps).
    const CliRun run = cli("gain '" + source + "' -o '" + out.path() + "' --fade-in 10-109");
    ASSERT_EQ(run.status, 0) << run.err;
    const test::Decoded a = test::decode_with_mpg123(source);
    const test::Decoded b = test::decode_with_mpg123(out.path());
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    // Decoded frame k also holds the tail of the granules before it: judge
    // the frames whose two neighbours before have the same step.
    auto ramp = [](int k) { return k < 10 ? -20 : k > 109 ? 0 : static_cast<int>(std::lround(-20.0 * (1.0 - (k - 10) / 99.0))); };
    // The decoded frames lag the stream's by the Info frame, which decodes to nothing.
    int judged = 0;
    // Starting at 12 keeps k - 2 inside the fade. The 20 steps are spread over 99 intervals, so a
    // step lasts about five frames and its first two are skipped. Frame 60 expects lround(-9.9) =
    // -10 steps.
    for (int k = 12; k < static_cast<int>(a.frames.size()); ++k) {
        if (ramp(k) != ramp(k - 1) || ramp(k) != ramp(k - 2) || k < 10)
            continue;
        const double was = rms(a.frames[static_cast<std::size_t>(k)]);
        // At the deepest step, 1/32 of the amplitude, 300 falls to about 9, where rounding to
        // whole samples already shows.
        if (was < 300)
            continue;  // a pause of the speech: nothing to measure
        const double now = rms(b.frames[static_cast<std::size_t>(k)]);
        EXPECT_NEAR(20 * std::log10(now / was), ramp(k) * kStepDb, 0.3) << "frame " << k;
        ++judged;
    }
    // Makes sure the skips left enough frames to judge; those after frame 109 count too, with an
    // expected change of 0 dB.
    EXPECT_GT(judged, 40);
    // Before the fade the sound is as it was.
    for (std::size_t k = 0; k < 10; ++k)
        EXPECT_TRUE(test::same_pcm(b.frames[k], a.frames[k])) << "frame " << k;
}

TEST(Loudness, AgreesWithFfmpegsEbur128)
{
    for (const char* name : {"cbr-crc.mp3", "mono-crc.mp3", "mpeg2-22k-crc.mp3", "vbr-xing.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = test::fixture_path(name);
        const auto ours = our_loudness("'" + path + "'");
        const auto theirs = ffmpeg_ebur128(path);
        ASSERT_TRUE(theirs.count("I:") && theirs.count("Peak:"));
        EXPECT_NEAR(ours.at("integrated_lufs"), theirs.at("I:"), 0.2);
        EXPECT_NEAR(ours.at("true_peak_dbtp"), theirs.at("Peak:"), 0.5);
        EXPECT_GE(ours.at("range_lu"), 0);
    }
}

TEST(Loudness, NormalizeReachesItsTargetAsFfmpegMeasuresIt)
{
    const std::string source = test::fixture_path("cbr-crc.mp3");
    const double measured = ffmpeg_ebur128(source).at("I:");
    struct Case {
        double lufs;
        double peak;
        bool held;
    };
    // The speech fixture is -18.2 LUFS with its true peak at -2.2 dBTP: -16
    // is within reach only with the limit raised, -23 always; -8 passes the
    // limit (+1 dBTP here) and stops below it.
    for (const Case& c : {Case{-16, 3, false}, Case{-23, -1, false}, Case{-8, 1, true}}) {
        // Worked through: -16 wants 2.2 dB, rounded to one step; -23 wants -4.8 dB, three steps
        // down; -8 wants 10.2 dB, but only two steps (3.0 dB) keep the peak of -2.2 under +1.
        SCOPED_TRACE(c.lufs);
        test::TempFile out;
        const CliRun run = cli("normalize '" + source + "' -o '" + out.path() + "' --lufs " + std::to_string(c.lufs) +
                               " --peak " + std::to_string(c.peak));
        ASSERT_EQ(run.status, 0) << run.err;
        // Held back, it says so, and by how much.
        const auto said = run.out.find("not at the target: wanted ");
        EXPECT_EQ(said != std::string::npos, c.held) << run.out;
        if (said != std::string::npos) {
            // 26 is the length of the phrase just found, so stod starts at the number; a changed
            // phrase needs a changed offset.
            const double wanted = std::stod(run.out.substr(said + 26));
            EXPECT_NEAR(wanted, c.lufs - measured, 0.2) << run.out;
            const auto peak = run.out.find("the true peak would reach ");
            // Without this check npos + 26 would wrap round to 25 and parse unrelated text.
            ASSERT_NE(peak, std::string::npos) << run.out;
            EXPECT_GT(std::stod(run.out.substr(peak + 26)), c.peak) << run.out;
        }
        const auto after = ffmpeg_ebur128(out.path());
        if (!c.held) {
            // Gain comes in whole steps, so even the nearest one may miss the target by half a
            // step, 0.75 dB.
            EXPECT_NEAR(after.at("I:"), c.lufs, kStepDb / 2 + 0.05);
        } else {
            // Held back, the file still ends louder than it was. The peak gets 0.3 dB of slack
            // because ffmpeg's meter need not agree exactly with ours.
            EXPECT_LT(after.at("I:"), c.lufs);
            EXPECT_GT(after.at("I:"), measured);
            EXPECT_LE(after.at("Peak:"), c.peak + 0.3);
        }
        EXPECT_EQ(ffmpeg_crc_errors(out.path()), "");
    }
}

TEST(Loudness, ARangeIsMeasuredAlone)
{
    const std::string source = test::fixture_path("cbr-crc.mp3");
    test::TempFile quiet;
    // The first second made 12 dB softer changes the whole file's loudness
    // but not that of the rest.
    ASSERT_EQ(cli("gain '" + source + "' -o '" + quiet.path() + "' --db -12 --range 0:00-0:01").status, 0);
    const auto whole_before = our_loudness("'" + source + "'");
    const auto whole_after = our_loudness("'" + quiet.path() + "'");
    EXPECT_LT(whole_after.at("integrated_lufs"), whole_before.at("integrated_lufs") - 0.3);
    const auto rest_before = our_loudness("'" + source + "' --range 0:01.5-");
    const auto rest_after = our_loudness("'" + quiet.path() + "' --range 0:01.5-");
    EXPECT_NEAR(rest_after.at("integrated_lufs"), rest_before.at("integrated_lufs"), 0.05);
}

TEST(Gain, UsageErrorsWriteNothing)
{
    const std::string source = test::fixture_path("cbr-crc.mp3");
    test::TempFile out;
    // In turn: no gain or fade asked for, a range that starts past the end, a fade of a single
    // frame, a floor above 0 dB, and a value that is not a number.
    for (const std::string args : {"--range 0-10", "--db 3 --range 9:00-", "--fade-in 5-5", "--fade-out 0-20 --floor 2",
                                   "--db loud"}) {
        SCOPED_TRACE(args);
        const CliRun run = cli("gain '" + source + "' -o '" + out.path() + "' " + args);
        EXPECT_EQ(run.status, 2) << run.out;
        EXPECT_FALSE(run.err.empty());
        EXPECT_FALSE(std::filesystem::exists(out.path()));
    }
    const CliRun silent = cli("loudness '" + test::fixture_path("layer2.mp2") + "'");
    EXPECT_NE(silent.status, 0);
}

TEST(Gain, MessagesSayWhatHappened)
{
    const std::string source = test::fixture_path("cbr-crc.mp3");
    test::TempFile out;
    // -0.5 dB is a third of a step and rounds to none. The smallest floor that gives one step is
    // half a step, 0.75 dB, printed as 0.8.
    const CliRun floor = cli("gain '" + source + "' -o '" + out.path() + "' --fade-in 0s-1s --floor -0.5");
    EXPECT_EQ(floor.status, 2);
    EXPECT_NE(floor.err.find("-0.8 dB or lower"), std::string::npos) << floor.err;
    const CliRun fades = cli("gain '" + source + "' -o '" + out.path() + "' --fade-in 0s-1s --fade-out 2s-");
    ASSERT_EQ(fades.status, 0) << fades.err;
    // A second holds 38.3 frames of 26.12 ms, and the frame that is partly covered counts, giving
    // 39.
    EXPECT_NE(fades.out.find("fade in: 39 frames, from -30"), std::string::npos) << fades.out;
    EXPECT_NE(fades.out.find("fade out: 72 frames, to -30"), std::string::npos) << fades.out;
    // A frame is not silence, only too short for a gating block.
    const std::string one = out.folder() + "/one.mp3";
    ASSERT_EQ(cli("cut '" + source + "' -o '" + one + "' --keep 40-40").status, 0);
    for (const std::string& command : {"loudness '" + one + "'", "normalize '" + one + "' -o '" + out.path() + "'"}) {
        const CliRun run = cli(command);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("too short to measure loudness (less than 400 ms)"), std::string::npos) << run.err;
    }
    // A step is one step.
    const CliRun step = cli("gain '" + source + "' -o '" + out.path() + "' --db 1.5 --range 10-10");
    ASSERT_EQ(step.status, 0) << step.err;
    EXPECT_NE(step.out.find("gain: 1 step (+1.5 dB) on 1 frame\n"), std::string::npos) << step.out;
    // A limit under the file's own true peak (-2.2 dBTP) lowers it, and says so.
    const CliRun lowered = cli("normalize '" + source + "' -o '" + out.path() + "' --lufs -16 --peak -3");
    ASSERT_EQ(lowered.status, 0) << lowered.err;
    EXPECT_NE(lowered.out.find("; lowered 1.5 dB to keep the true peak under -3.0 dBTP\n"), std::string::npos)
        << lowered.out;
    EXPECT_LT(ffmpeg_ebur128(out.path()).at("I:"), ffmpeg_ebur128(source).at("I:") - 1.4);
    // Two steps put the peak at about +0.8 dBTP; a third would take it to +2.3, past the limit.
    const CliRun raised = cli("normalize '" + source + "' -o '" + out.path() + "' --lufs -8 --peak 1");
    EXPECT_NE(raised.out.find("; raised only 3.0 dB to keep the true peak under +1.0 dBTP\n"), std::string::npos)
        << raised.out;
    // 15 frames are 392 ms, 16 are 418 ms: the first too short, the second measured.
    for (const auto& [last, measured] : {std::pair{54, false}, std::pair{55, true}}) {
        // Ranges include both ends: 40-54 is 15 frames and 40-55 is 16.
        ASSERT_EQ(cli("cut '" + source + "' -o '" + one + "' --keep 40-" + std::to_string(last)).status, 0);
        EXPECT_EQ(cli("loudness '" + one + "'").status, measured ? 0 : 1) << last;
    }
}

}  // namespace
}  // namespace sondrel
