/*
 * Runs the command line program as a separate process and judges it by its exit status, its
 * printed text and the bytes of the files it writes. Arguments are one shell string with paths in
 * single quotes; what comes back on stdout is taken apart by small parsers for key lines, TSV rows
 * and cue breakpoints. Written MP3 files are walked frame by frame and compared with their
 * sources, with or without allowance for preroll and carrier frames. Outside programs such as
 * ffprobe, ffmpeg, sox, lame, mp3splt and cuebreakpoints make inputs or give a second opinion, so
 * they must be installed. Tests share no state: what they write goes into temporary folders, and
 * order matters only within a test, where one command reads what an earlier one wrote.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/gapless_playback.h"
#include "support/main_data_checker.h"
#include "support/mpg123_decode.h"
#include "support/riff_builder.h"
#include "support/synthetic_frames.h"
#include "document/display_text.h"
#include "support/test_files.h"
#include "cli/cli_run.h"

namespace sondrel {
namespace {

// Keeps the printed order and any repeated key, which the order test needs and a map would lose. A
// line that ends in a bare colon becomes a key with an empty value; a line with no colon of either
// kind is dropped.
std::vector<std::pair<std::string, std::string>> key_values(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The first ": " splits the line, so a value that holds one itself stays whole: "file: /a:
        // b.mp3" gives the key "file" and the value "/a: b.mp3".
        const auto colon = line.find(": ");
        if (colon != std::string::npos)
            rows.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        else if (!line.empty() && line.back() == ':')
            rows.emplace_back(line.substr(0, line.size() - 1), "");
    }
    return rows;
}

// The same rows by key; of a repeated key the last value wins. Callers look keys up with [], so a
// key that was not printed reads as an empty string: a text comparison then fails, and std::stoi
// or std::stoul throws, which fails the test too.
std::map<std::string, std::string> info_values(const std::string& text)
{
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : key_values(text))
        values[key] = value;
    return values;
}

// Checks the leading keys by position and the values by key. The order is part of what scripts may
// read, so a new key belongs after the ones listed here or in the list itself.
TEST(Cli, InfoPrintsTheKeysInOrder)
{
    const std::string path = test::fixture_path("vbr-xing.mp3");
    const CliRun run = cli("info '" + path + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = key_values(run.out);
    const std::vector<std::string> keys = {"file",        "container",       "stored_table",       "layer",
                                           "version",     "frames",          "duration",           "duration_ms",
                                           "frames_duration", "frames_duration_ms", "sample_rate", "channel_mode",
                                           "bitrate_min", "bitrate_max",     "markers"};
    // At least this many rows, not exactly: further lines may follow the listed keys. The
    // assertion also keeps rows[k] below in range when the program prints less.
    ASSERT_GE(rows.size(), keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k)
        EXPECT_EQ(rows[k].first, keys[k]);
    std::map<std::string, std::string> values = info_values(run.out);
    EXPECT_EQ(values["file"], path);
    EXPECT_EQ(values["container"], "mpeg");
    EXPECT_EQ(values["stored_table"], "no");
    EXPECT_EQ(values["layer"], "3");
    EXPECT_EQ(values["version"], "1");
    EXPECT_EQ(values["frames"], "149");
    // The playing length is what a gapless decoder gives out: the frames'
    // 149 x 1152 samples less the encoder's delay and padding.
    const test::Decoded played = test::decode_with_mpg123(path, true);
    ASSERT_TRUE(played.ok);
    // Samples to milliseconds at the fixture's 44100 Hz, rounded to the nearest. The frames' own
    // length is the longer one: 149 x 1152 = 171648 samples, or 3892.2 ms, against the 3842 ms
    // that play.
    const auto played_ms = static_cast<long>(std::lround(static_cast<double>(played.samples()) * 1000.0 / 44100));
    EXPECT_EQ(values["duration_ms"], std::to_string(played_ms));
    EXPECT_EQ(values["duration"], "00:03.842");
    EXPECT_EQ(values["frames_duration"], "00:03.892");
    EXPECT_EQ(values["frames_duration_ms"], "3892");
    EXPECT_EQ(values["sample_rate"], "44100");
    EXPECT_EQ(values["channel_mode"], "joint stereo");
    EXPECT_EQ(values["markers"], "0");
    // Proves the fixture really varies its bitrate, and that both values are numbers, as std::stoi
    // throws on anything else.
    EXPECT_LT(std::stoi(values["bitrate_min"]), std::stoi(values["bitrate_max"]));
}

// The values expected below must agree with both the two frames and the two table records, so a
// change to one means a change to the other.
TEST(Cli, InfoOfAStoredTable)
{
    // Two MPEG-2 single-channel frames of 208 bytes after a "fmt " chunk.
    test::BitWriter w;
    for (int k = 0; k < 2; ++k) {
        test::SynthFrame f = test::mpeg2_frame();
        // Channel mode 3 is single channel in an MPEG header. The records below carry the same 3,
        // and info has to print it as mono.
        f.mode = 3;
        write_synth_frame(w, f);
    }
    // The first frame's position in bits from the start of the file: 12 bytes of RIFF header, 48
    // for the whole "fmt " chunk and 8 for the "data" chunk's header make 68 bytes, so 544 bits. A
    // chunk added before "data" would shift it.
    const std::uint32_t data = (12 + 48 + 8) * 8;
    // The second record lies 208 x 8 = 1664 bits after the first. Its last number is the running
    // end time, 26 + 26 = 52 ms, which is what duration_ms has to show.
    std::vector<test::SyncRecord> records = {{data, 1, 22050, 3, 64, 26, 26}, {data + 1664, 2, 22050, 3, 64, 26, 52}};
    std::vector<std::uint8_t> marks = test::mark_record(1, 0, 0, "here");
    test::TempFile file(test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(4, 0), {}},
                                                  {"data", w.bytes(), {}},
                                                  {"sync", test::sync_chunk_data(records), {}},
                                                  {"mark", marks, {}}}),
                        "stored.rif");
    const CliRun run = cli("info '" + file.path() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> values = info_values(run.out);
    EXPECT_EQ(values["container"], "riff-wave");
    EXPECT_EQ(values["stored_table"], "yes");
    EXPECT_EQ(values["version"], "2");
    EXPECT_EQ(values["channel_mode"], "mono");
    EXPECT_EQ(values["frames"], "2");
    EXPECT_EQ(values["duration_ms"], "52");
    EXPECT_EQ(values["markers"], "1");
}

// Compares the whole output as one string, so column names, tabs, row order and the final newline
// are all fixed by it.
TEST(Cli, FramesPrintsOneRowPerEntry)
{
    test::BitWriter w;
    // Three stray bits put every frame off the byte grid. That is why the first position is 3, and
    // it shows that positions are counted in bits.
    w.put_junk(3);
    for (int k = 0; k < 4; ++k) {
        test::SynthFrame f;
        // A different gain for each frame, 200 to 203, so the level column shows whether a row
        // belongs to its frame.
        f.global_gain[0][0] = 200 + static_cast<unsigned>(k);
        f.part2_3_length[0][0] = 8;
        write_synth_frame(w, f);
    }
    test::TempFile file(w.bytes());
    const CliRun run = cli("frames '" + file.path() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // The positions step by 3336 bits, which is 417 bytes: 144 x 128000 / 44100 = 417.96, cut to
    // whole bytes. The end times are running sums of 26.12 ms cut to whole milliseconds, so the
    // fourth is 104 (104.49).
    EXPECT_EQ(run.out,
              "index\tposition_bits\tlevel\tsample_rate\tchannel_mode\tbitrate\tduration_ms\tend_ms\n"
              "0\t3\t200\t44100\t1\t128\t26\t26\n"
              "1\t3339\t201\t44100\t1\t128\t26\t52\n"
              "2\t6675\t202\t44100\t1\t128\t26\t78\n"
              "3\t10011\t203\t44100\t1\t128\t26\t104\n");
}

// The convention the other tests rely on: 0 for success and for help, 1 when a file cannot be
// used, 2 when the command line itself is wrong.
TEST(Cli, ExitCodes)
{
    test::TempFile folder;
    const struct {
        std::string args;
        int status;
        const char* in_err;
    } cases[] = {
        {"info '" + folder.path() + "'", 1, "cannot open"},
        {"frames '" + folder.folder() + "'", 1, "is a directory"},
        {"", 2, ""},
        {"info", 2, "FILE"},
        {"bogus x", 2, ""},
        {"info --help", 0, ""},
        {"--help", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // An empty in_err is found at position 0 of any text, so those cases check the status
        // alone.
        EXPECT_NE(run.err.find(c.in_err), std::string::npos) << run.err;
        // Both cases with status 1 use a path inside the temporary folder or the folder itself, so
        // the folder's name has to appear in the message.
        if (c.status == 1) {
            EXPECT_NE(run.err.find(folder.folder()), std::string::npos) << "the message names the path";
        }
    }
    EXPECT_NE(cli("--help").out.find("frames"), std::string::npos);
    EXPECT_NE(cli("frames --help").out.find("FILE"), std::string::npos);
}

// The output's frames are the given source frames in order, each with its
// own main data, after the frames before the first in its source (its
// preroll: one MPEG-1 frame, two MPEG-2 frames); silent carrier frames may
// stand between them.
void expect_frames_of(const std::string& out, const std::vector<std::pair<std::string, std::pair<int, int>>>& pieces)
{
    // Walks the file's frames and gathers each one's main data from the reservoir, so two frames
    // compare equal by content even where their data begins at different distances back.
    const auto written = test::audio_frames(test::check_main_data(test::read_file_bytes(out)), false);
    // Runs through the written frames across all the pieces and is not set back between them, so
    // the pieces have to follow one another in the file.
    std::size_t k = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const auto& [file, range] = pieces[p];
        const auto source = test::audio_frames(test::check_main_data(test::read_file_bytes(file)), false);
        int from = range.first;
        // Only the first piece has a preroll in the file. A later piece follows other frames
        // directly, so its first expected frame is range.first itself.
        if (p == 0 && from > 0) {
            // The two version bits of an MPEG header, 20 and 19, are both set for MPEG-1. The min
            // keeps the start at frame 0 or later: an MPEG-2 range from frame 1 has just one frame
            // before it.
            const bool mpeg1 = ((source.at(static_cast<std::size_t>(from)).header_fixed >> 19) & 3) == 3;
            from -= std::min(from, mpeg1 ? 1 : 2);
        }
        for (int i = from; i <= range.second; ++i, ++k) {
            // Steps over carriers only. A silent frame whose main data is the one expected is the
            // source's own silence and has to be matched, not skipped.
            while (k < written.size() && written[k].silent && written[k].main != source[static_cast<std::size_t>(i)].main)
                ++k;
            // An ASSERT here leaves this helper, not the test that called it, so the caller goes
            // on with its next lines after a failure.
            ASSERT_LT(k, written.size());
            ASSERT_TRUE(written[k].reservoir_ok) << file << " frame " << i;
            ASSERT_EQ(written[k].main, source[static_cast<std::size_t>(i)].main) << file << " frame " << i;
            ASSERT_EQ(written[k].side, source[static_cast<std::size_t>(i)].side) << file << " frame " << i;
        }
    }
    // Nothing may follow the last expected frame. A carrier at the very end counts as left over
    // too, since skipping happens only on the way to an expected frame.
    EXPECT_EQ(k, written.size());
    EXPECT_TRUE(test::decode_with_mpg123(out).ok);
}

// Three things have to hold together: info says why the table was dropped, the frame count comes
// from the scan, and a cut made from the scan holds the right frames.
TEST(Cli, AStoredTableThatLiesIsIgnored)
{
    // A real file in an L3-RIFF container whose table has entry 10 eight
    // bits off: the data is scanned instead, and a cut writes what it keeps.
    const std::vector<std::uint8_t> show = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    // The same show without its container serves as the reference, since the frames written must
    // equal it and not anything the table said.
    test::TempFile plain(show, "plain.mp3");
    test::TempFile file(test::l3riff_of_mp3(show, 10), "lying.rif");
    // A table that is ignored is a warning on stderr and a reason on stdout; the status stays 0.
    const CliRun info = cli("info '" + file.path() + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info_values(info.out)["stored_table"], "ignored (entry 10 holds no frame header)");
    EXPECT_EQ(info_values(info.out)["frames"], "149");
    EXPECT_NE(info.err.find("stored frame table ignored"), std::string::npos) << info.err;
    test::TempFile folder;
    const std::string out = folder.folder() + "/out.mp3";
    ASSERT_EQ(cli("cut '" + file.path() + "' -o '" + out + "' --keep 10-20").status, 0);
    // The count is 11 for frames 10 to 20, although the file also starts with frame 9 as preroll:
    // info leaves the preroll out, while expect_frames_of below looks for it.
    EXPECT_EQ(info_values(cli("info '" + out + "'").out)["frames"], "11");
    expect_frames_of(out, {{plain.path(), {10, 20}}});
}

// Refusals have to quote the range as it was typed, so that with several ranges the user can tell
// which one is meant.
TEST(Cli, RangesTheWrongWayRoundAndOverlapsAreSaid)
{
    const std::string in = test::fixture_path("vbr-xing.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/out.mp3";
    struct Refused {
        std::string args;
        std::string said;
    };
    const Refused refused[] = {
        {"cut '" + in + "' -o '" + out + "' --keep 00:03-00:01", "'00:03-00:01': the end lies before the start"},
        {"cut '" + in + "' -o '" + out + "' --keep 60-20", "'60-20': the end lies before the start"},
        {"cut '" + in + "' -o '" + out + "' --keep 1s-1s", "'1s-1s': the end is the start: the range holds nothing"},
        {"cut '" + in + "' -o '" + out + "' --keep soon", "'soon': not a range"},
        {"gain '" + in + "' -o '" + out + "' --db 3 --range 2s-1s", "'2s-1s': the end lies before the start"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.args);
        const CliRun run = cli(r.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(r.said), std::string::npos) << run.err;
        // The cases share one output path, so a file created by any of them would fail this check
        // in the later ones as well.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // Overlapping ranges are cut as asked, and the overlap named.
    const CliRun overlap = cli("cut '" + in + "' -o '" + out + "' --keep 0s-2.5s --keep 1.5s-3.5s --keep 140-148");
    // An overlap is only a warning: the status is 0 and both stretches are written.
    ASSERT_EQ(overlap.status, 0) << overlap.err;
    // Frames start every 26.12 ms: 1.5 s is frame 58's start (1515 ms), 2.5 s frame 96's (2507 ms).
    EXPECT_NE(overlap.err.find("warning: '0s-2.5s' and '1.5s-3.5s' overlap from 00:01.515 to 00:02.507: that "
                               "stretch is kept twice"),
              std::string::npos)
        << overlap.err;
    // The third range overlaps neither of the others, as 3.5 s ends the second at frame 133, so
    // the warning must not name it.
    EXPECT_EQ(overlap.err.find("'140-148'"), std::string::npos) << overlap.err;
    // Times are half open: a range takes the frames that start at or after its start and before
    // its end. Frame 133 starts at 3474 ms and is the last before 3.5 s; frame 134 starts at
    // 3500.4 ms and stays out.
    expect_frames_of(out, {{in, {0, 95}}, {in, {58, 133}}, {in, {140, 148}}});
}

TEST(Cli, ACutSaysWhereItHadToAddAFrame)
{
    // At 320 kbit/s some joins find no room for the reservoir the next
    // range's first frame needs: each frame added is said, with its time in
    // the written file, and the file holds that many frames more.
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/out.mp3";
    const CliRun run = cli("cut '" + in + "' -o '" + out + "' --keep 5-25 --keep 70-90 --keep 100-120");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> added;
    std::istringstream lines(run.out);
    // rfind with position 0 matches only at the start of the line, so it works as a test for a
    // prefix.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("added 1 frame at ", 0) == 0)
            added.push_back(line);
    const int written = std::stoi(info_values(cli("info '" + out + "'").out)["frames"]);
    ASSERT_GT(added.size(), 0u) << run.out;
    // Three ranges of 21 frames make 63. Carriers are counted by info and the preroll is not, so
    // the difference is exactly the number of lines printed.
    EXPECT_EQ(written, 63 + static_cast<int>(added.size())) << run.out;
    // The first seam is after 21 frames of 26.12 ms; a frame's move spares it.
    EXPECT_EQ(added[0], "added 1 frame at 00:00.548: no room for the reservoir at 320 kbit/s; --fit-seams moves the "
                        "cut by one frame instead");
    // At 128 kbit/s the same cut adds none.
    const CliRun plain = cli("cut '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + out +
                             "' --keep 5-25 --keep 70-90 --keep 100-120");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("added 1 frame"), std::string::npos) << plain.out;
}

// Ranges are written in the order of the command line, not sorted by time. Numbers include both
// ends and times leave the end out, which the expected frames below pin for each notation.
TEST(Cli, CutKeepsRangesInTheirOrder)
{
    const std::string in = test::fixture_path("vbr-xing.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/out.mp3";
    // Frames start every 26.12 ms: [1 s, 1.5 s) is frames 39..57, 0:02-0:02.5 frames 77..95.
    const CliRun run = cli("cut '" + in + "' -o '" + out + "' --keep 100-120 --keep 1s-1.5s --keep 0:02.000-0:02.500");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("wrote " + out), std::string::npos);
    expect_frames_of(out, {{in, {100, 120}}, {in, {39, 57}}, {in, {77, 95}}});

    // Open ends: from the start, to the end, by time or by frame.
    const int count = std::stoi(info_values(cli("info '" + in + "'").out)["frames"]);
    // The equals sign ties a value that begins with a dash to its option. With an open start, -1s
    // keeps frames 0 to 38: frame 38 starts at 992.6 ms and frame 39 at 1018.8 ms.
    const CliRun open = cli("cut '" + in + "' -o '" + out + "' --keep=-1s --keep 0:03.000- --keep 140-");
    ASSERT_EQ(open.status, 0) << open.err;
    expect_frames_of(out, {{in, {0, 38}}, {in, {115, count - 1}}, {in, {140, count - 1}}});
    // A dash with neither end given is refused instead of being read as the whole file.
    EXPECT_EQ(cli("cut '" + in + "' -o '" + out + "' --keep -").status, 2);
}

// Rows of a TSV text, the header first.
std::vector<std::vector<std::string>> tsv_rows(const std::string& text)
{
    // Splits at each tab without undoing escapes. An empty cell at the end of a line is not
    // returned by getline, so such a row comes out one cell short; an empty line gives an empty
    // row.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// The breakpoints cuetools reads from a cue sheet (its tracks after the
// first), in ms.
std::vector<double> cue_breakpoints_ms(const std::string& sheet)
{
    // The status of the tool is not looked at, so where it is missing the list comes back empty.
    // Callers therefore check the number of points before they index it.
    std::vector<double> points;
    std::istringstream lines(test::run_command("cuebreakpoints '" + sheet + "'"));
    for (std::string line; std::getline(lines, line);) {
        unsigned m = 0, sec = 0, f = 0;
        // A line in another form is reported and left out, so the test fails with the line's text
        // and not just with a wrong count.
        if (std::sscanf(line.c_str(), "%u:%u.%u", &m, &sec, &f) != 3) {
            ADD_FAILURE() << "cuebreakpoints wrote '" << line << "'";
            continue;
        }
        // The last field counts cue frames, 75 to a second, and not hundredths: 0:01.15 is 1000 +
        // 15 x 1000 / 75 = 1200 ms.
        points.push_back((m * 60 + sec) * 1000.0 + f * 1000.0 / 75);
    }
    return points;
}

// Every frame of written is the source's, its own main data and side
// information in place.
void expect_frames_of_source(const std::string& source_path, const std::string& written_path)
{
    // Stricter than expect_frames_of: the frame counts must be equal and headers are compared as
    // well, so one preroll or carrier frame too many fails it. Meant for files that should be the
    // source again.
    const auto source = test::audio_frames(test::check_main_data(test::read_file_bytes(source_path)), false);
    const auto written = test::audio_frames(test::check_main_data(test::read_file_bytes(written_path)), false);
    ASSERT_EQ(written.size(), source.size());
    for (std::size_t k = 0; k < source.size(); ++k) {
        ASSERT_TRUE(written[k].reservoir_ok) << k;
        ASSERT_EQ(written[k].header_fixed, source[k].header_fixed) << k;
        ASSERT_EQ(written[k].side, source[k].side) << k;
        ASSERT_EQ(written[k].main, source[k].main) << k;
    }
}

// What `pauses OPTIONS SHOW` should list: each pause's start and end in ms.
struct PauseCase {
    // Pasted into the shell command as it stands, so a value with a space in it has to bring its
    // own quotes.
    std::string options;
    std::vector<std::pair<double, double>> pauses;
};

// Runs each case and checks its TSV: the header, numbered rows, each start
// and end within tolerance_ms of the truth, and its length end - start.
void expect_pauses(const std::string& show, const std::vector<PauseCase>& cases, double tolerance_ms)
{
    // Turns a printed time back into a number with the program's own parser, so the comparison
    // does not depend on how the time is laid out.
    auto ms_of = [](const std::string& text) { return static_cast<double>(*parse_time_ms(text)); };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.options);
        const CliRun run = cli("pauses " + c.options + " '" + show + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        const auto rows = tsv_rows(run.out);
        // One row more than there are pauses, for the header. Being an assertion, it also keeps
        // rows[k + 1] below in range.
        ASSERT_EQ(rows.size(), c.pauses.size() + 1) << run.out;
        EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "start", "end", "length"}));
        for (std::size_t k = 0; k < c.pauses.size(); ++k) {
            const auto& row = rows[k + 1];
            ASSERT_EQ(row.size(), 4u);
            EXPECT_EQ(row[0], std::to_string(k + 1));
            EXPECT_NEAR(ms_of(row[1]), c.pauses[k].first, tolerance_ms) << run.out;
            EXPECT_NEAR(ms_of(row[2]), c.pauses[k].second, tolerance_ms) << run.out;
            // Exact, unlike the two checks above: the length must be the difference of the start
            // and end as printed, so the three columns of a row add up.
            EXPECT_EQ(ms_of(row[3]), ms_of(row[2]) - ms_of(row[1]));
        }
    }
}

// The pieces are joined as 3 s noise, 4 s silence, 2 s noise, 2.5 s room noise, 2 s noise, 1 s gap
// and 2 s noise. The expected times are the running sums, so a changed length moves every later
// pause.
TEST(Cli, PausesAreFoundWhereTheShowHasThem)
{
    // Speech-like noise with a pause of digital silence (0:03-0:07), one of
    // room noise 40 dB down (0:09-0:11.5) and a gap too short to count
    // (1 s at 0:13.5), encoded by lame: the times are known because the test
    // made them.
    test::TempFile work;
    const std::string dir = work.folder();
    int status = -1;
    // In sox, -R makes the generated noise the same on each run and -D turns dithering off,
    // without which the silent stretches would carry faint noise. The room noise is 0.004 against
    // 0.4 in volume, a factor of 100 or 40 dB.
    test::run_command("cd '" + dir +
                          "' && talk() { sox -R -D -n -r 44100 -c 2 -b 16 $1 synth $2 pinknoise tremolo 2.5 70 vol 0.4; }"
                          " && talk a.wav 3 && talk b.wav 2 && talk c.wav 2 && talk d.wav 2"
                          " && sox -D -n -r 44100 -c 2 -b 16 silence.wav trim 0 4"
                          " && sox -R -D -n -r 44100 -c 2 -b 16 room.wav synth 2.5 pinknoise vol 0.004"
                          " && sox -D -n -r 44100 -c 2 -b 16 gap.wav trim 0 1"
                          " && sox -D a.wav silence.wav b.wav room.wav c.wav gap.wav d.wav show.wav"
                          " && lame --quiet -b 128 show.wav show.mp3",
                      &status);
    ASSERT_EQ(status, 0) << "sox and lame are needed";
    const std::string show = dir + "/show.mp3";
    // Within two frames of the truth (lame's delay is one).
    expect_pauses(show,
                  {
                      {"", {{3000, 7000}, {9000, 11500}}},
                      {"--min 0.8", {{3000, 7000}, {9000, 11500}, {13500, 14500}}},
                      {"--min 3s", {{3000, 7000}}},
                      {"--below 120", {{3000, 7000}}},  // the room noise is louder than that
                  },
                  60);
    // Split at the pauses, the parts start at their middles (0:05 and 0:10.25).
    const std::string sheet = dir + "/parts.cue";
    ASSERT_EQ(cli("split '" + show + "' -o '" + dir + "/part-{n}.mp3' --at-pauses --cue '" + sheet + "'").status, 0);
    const std::vector<double> starts = cue_breakpoints_ms(sheet);
    // Each part starts in the middle of a pause, (3000 + 7000) / 2 and (9000 + 11500) / 2 ms. The
    // first part starts at zero and is no breakpoint, so three parts give two points.
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], 5000, 60);
    EXPECT_NEAR(starts[1], 10250, 60);
    // A length that cannot be read and a level out of range are errors of the command line, status
    // 2; the missing file in the last check is status 1.
    EXPECT_EQ(cli("pauses --min soon '" + show + "'").status, 2);
    EXPECT_EQ(cli("pauses --below 300 '" + show + "'").status, 2);
    EXPECT_EQ(cli("pauses /nonexistent.mp3").status, 1);
}

TEST(Cli, PausesAreFoundByTheirLoudnessUnderTheProgramme)
{
    // Speech-like noise at -20 dBFS RMS with 3 s gaps of digital silence and
    // of pink noise at -90, -70 and -50 dBFS, and a 4 s music bed at -30
    // dBFS, which is no pause. Levels are set by sox's own RMS measure.
    test::TempFile work;
    const std::string dir = work.folder();
    int status = -1;
    // The shell function at measures a file's RMS level and applies the difference to the target
    // as gain: a file at -14 dB meant for -20 gets -6. sox prints its stats on stderr, hence the
    // 2>&1 before awk. The work files are 32-bit float, and only the final mix goes to 16 bits.
    test::run_command(
        "cd '" + dir +
            "' && at() { r=$(sox \"$1\" -n stats 2>&1 | awk '/^RMS lev dB/ {print $4}');"
            " sox \"$1\" \"$3\" gain $(awk -v t=\"$2\" -v r=\"$r\" 'BEGIN {print t - r}'); }"
            " && sox -R -D -n -r 44100 -c 2 -b 32 -e float talk0.wav synth 3 pinknoise tremolo 2.5 70"
            " && at talk0.wav -20 talk.wav"
            " && sox -R -D -n -r 44100 -c 2 -b 32 -e float pink0.wav synth 3 pinknoise"
            " && at pink0.wav -90 p90.wav && at pink0.wav -70 p70.wav && at pink0.wav -50 p50.wav"
            " && sox -D -n -r 44100 -c 2 -b 32 -e float silence.wav trim 0 3"
            " && sox -R -D -n -r 44100 -c 2 -b 32 -e float bed0.wav synth 4 sine 220 sine 330 tremolo 0.5 30"
            " && at bed0.wav -30 bed.wav"
            " && sox -D talk.wav silence.wav talk.wav p90.wav talk.wav p70.wav talk.wav p50.wav talk.wav bed.wav"
            " talk.wav -b 16 show.wav && lame --quiet -b 128 show.wav show.mp3",
        &status);
    ASSERT_EQ(status, 0) << "sox and lame are needed";
    const std::string show = dir + "/show.mp3";
    // Within 100 ms of the truth (lame's delay is a frame).
    expect_pauses(show,
                  {
                      {"", {{3000, 6000}, {9000, 12000}, {15000, 18000}, {21000, 24000}}},
                      {"--below -60dB", {{3000, 6000}, {9000, 12000}, {15000, 18000}}},
                      {"--below '-80 dBFS' --min 2.5", {{3000, 6000}, {9000, 12000}}},
                  },
                  100);
    // Chapters and split take the same rule.
    const std::string sheet = dir + "/parts.cue";
    ASSERT_EQ(cli("split '" + show + "' -o '" + dir + "/part-{n}.mp3' --at-pauses --below -60dB --cue '" + sheet + "'")
                  .status,
              0);
    const std::vector<double> starts = cue_breakpoints_ms(sheet);
    // Under -60 dB three pauses count, so there are three cuts. The first is at (3000 + 6000) / 2
    // = 4500 ms and the third at (15000 + 18000) / 2 = 16500 ms.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 4500, 100);
    EXPECT_NEAR(starts[2], 16500, 100);
    const std::string chaptered = dir + "/chaptered.mp3";
    ASSERT_EQ(cli("chapters '" + show + "' -o '" + chaptered + "' --at-pauses --min 2.5s").status, 0);
    const CliRun markers = cli("markers '" + chaptered + "'");
    EXPECT_EQ(tsv_rows(markers.out).size(), 5u) << markers.out;  // the header and four
    // A threshold is a level in dB at most 0, or a frame level; each only with the pauses.
    for (const char* wrong : {"--below -45", "--below 5dB", "--below loud", "--below -45dBFSx"})
        EXPECT_EQ(cli(std::string("pauses ") + wrong + " '" + show + "'").status, 2) << wrong;
    // --below describes pauses, so together with fixed times from --at it is refused and not
    // silently ignored.
    EXPECT_EQ(cli("chapters '" + show + "' -o '" + chaptered + "' --at 0:01 --below -45dB").status, 2);
}

// Three views of the same chapters have to agree: the program's own marker list, ffprobe's reading
// and the source's frame table. One name holds a character outside ASCII to cover the text
// encoding.
TEST(Cli, ChaptersAreWrittenForOtherReadersAndListedAsMarkers)
{
    // An ID3v2.3 tag (lame's), an ID3v2.4 tag (ffmpeg's) and no tag at all.
    for (const char* name : {"id3v2.mp3", "ffmpeg-id3.mp3", "cbr-crc.mp3"}) {
        SCOPED_TRACE(name);
        const std::string in = test::fixture_path(name);
        test::TempFile folder;
        const std::string out = folder.folder() + "/out.mp3";
        const CliRun run = cli("chapters '" + in + "' -o '" + out + "' --at 0,1.5,0:03 --names 'Intro,Über uns,Chapter 3'");
        ASSERT_EQ(run.status, 0) << run.err;

        // The markers the command line lists are the chapters ffprobe reads.
        const auto markers = tsv_rows(cli("markers '" + out + "'").out);
        ASSERT_EQ(markers.size(), 4u);
        EXPECT_EQ(markers[0], (std::vector<std::string>{"index", "frame", "time", "name"}));
        const std::vector<std::string> names = {"Intro", "Über uns", "Chapter 3"};
        std::vector<std::vector<std::string>> probed;  // start, title
        std::istringstream probe(test::run_command(
            "ffprobe -v error -show_entries chapter=start_time:chapter_tags=title -of csv=p=0 '" + out + "'"));
        // The title is what follows the first comma of the line, so the split holds for titles
        // with commas in them.
        for (std::string line; std::getline(probe, line);)
            probed.push_back({line.substr(0, line.find(',')), line.substr(line.find(',') + 1)});
        ASSERT_EQ(probed.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(markers[k + 1][3], names[k]);
            EXPECT_EQ(probed[k][1], names[k]);
            // ffprobe prints seconds and the marker list a clock time; half a millisecond of
            // tolerance covers the conversion and nothing more.
            EXPECT_NEAR(std::stod(probed[k][0]) * 1000, static_cast<double>(*parse_time_ms(markers[k + 1][2])), 0.5);
        }
        // Each starts at the first frame that starts at its time.
        const auto frames = tsv_rows(cli("frames '" + in + "'").out);
        EXPECT_GE(static_cast<double>(*parse_time_ms(markers[2][2])), 1500.0);
        // Row 0 of the table is its header, so the row with the marker's frame number holds the
        // frame before it. That frame's end less one frame length is its start: for frame 58 the
        // row says 1515, and 1515 - 26.2 = 1488.8 lies before 1500, so no earlier frame would have
        // done.
        EXPECT_LT(std::stod(frames[std::stoul(markers[2][1])][7]) - 26.2, 1500.0);

        // The frames are the source's: libmpg123 hears the same; the other
        // tags are still there.
        EXPECT_EQ(test::decode_with_mpg123(out).frames, test::decode_with_mpg123(in).frames);
        const std::string tags = "ffprobe -v error -show_entries format_tags=title,artist -of csv=p=0 '";
        EXPECT_EQ(test::run_command(tags + out + "'"), test::run_command(tags + in + "'"));
        // The tag keeps its version (lame writes 2.3, ffmpeg 2.4; a new one is 2.4).
        const auto source_bytes = test::read_file_bytes(in);
        const auto written_bytes = test::read_file_bytes(out);
        // Byte 3 of an ID3v2 tag is its major version, read here straight from the file. A source
        // without a tag is expected to get a new one of version 4.
        const bool tagged = source_bytes.size() > 3 && std::memcmp(source_bytes.data(), "ID3", 3) == 0;
        EXPECT_EQ(written_bytes[3], tagged ? source_bytes[3] : 4);
    }
    // Times that cannot be chapters.
    const std::string in = test::fixture_path("cbr-crc.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/out.mp3";
    // A time past the end of the file, a time that cannot be read, two names for one time, and no
    // times at all. Each is refused before the output is created.
    EXPECT_EQ(cli("chapters '" + in + "' -o '" + out + "' --at 9:00").status, 2);
    EXPECT_EQ(cli("chapters '" + in + "' -o '" + out + "' --at soon").status, 2);
    EXPECT_EQ(cli("chapters '" + in + "' -o '" + out + "' --at 1s --names a,b").status, 2);
    EXPECT_EQ(cli("chapters '" + in + "' -o '" + out + "'").status, 2);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The sheet has to survive three readers: cuetools, mp3splt and the program itself. Times in a cue
// sheet are coarser than frame starts, so what matters is which way they are rounded.
TEST(Cli, CueSheetsGoBothWaysAndCueReadersAgree)
{
    const std::string in = test::fixture_path("cbr-crc.mp3");
    test::TempFile folder;
    const std::string marked = folder.folder() + "/marked.mp3";
    const std::string sheet = folder.folder() + "/marked.cue";
    ASSERT_EQ(cli("chapters '" + in + "' -o '" + marked + "' --at 0,1.2,2.75 --names 'One,Two,Three'").status, 0);
    const CliRun listed = cli("markers '" + marked + "' --cue '" + sheet + "'");
    ASSERT_EQ(listed.status, 0) << listed.err;
    const auto markers = tsv_rows(listed.out);
    ASSERT_EQ(markers.size(), 4u);

    // cuetools' reader gives the breakpoints (the tracks after the first)
    // at the markers' times, to the cue frame below them.
    const std::vector<double> breaks = cue_breakpoints_ms(sheet);
    ASSERT_EQ(breaks.size(), 2u) << "cuetools is needed";
    for (std::size_t k = 0; k < 2; ++k) {
        const double at = breaks[k];
        // Index k + 2 skips the header and the first marker, which is no breakpoint. The cue time
        // is at or below the marker and less than one cue frame, 13.3 ms, away: a marker on frame
        // 46 at 1201.6 ms is written as 90 cue frames, which is 1200 ms.
        const double marker = static_cast<double>(*parse_time_ms(markers[k + 2][2]));
        EXPECT_LE(at, marker);
        EXPECT_GT(at + 1000.0 / 75, marker);
    }
    // mp3splt's cue reader splits it into the three tracks, by their titles.
    const std::string parts = folder.folder() + "/parts";
    int status = -1;
    test::run_command("mp3splt -q -c '" + sheet + "' -d '" + parts + "' -o @t '" + marked + "'", &status);
    EXPECT_EQ(status, 0);
    // The entries are listed by name, so Three comes before Two.
    EXPECT_EQ(test::folder_entries(parts), (std::vector<std::string>{"One.mp3", "Three.mp3", "Two.mp3"}));

    // Read back, the sheet's tracks become chapters at the same frames.
    const std::string again = folder.folder() + "/again.mp3";
    // Works because cue times are rounded down and a time picks the first frame that starts at or
    // after it: 1200 ms leads to frame 46 at 1201.6 ms again. A time rounded up past the frame's
    // start would land on frame 47.
    ASSERT_EQ(cli("chapters '" + in + "' -o '" + again + "' --cue '" + sheet + "'").status, 0);
    EXPECT_EQ(tsv_rows(cli("markers '" + again + "'").out), markers);

    // A broken sheet says where.
    const std::string bad = folder.folder() + "/bad.cue";
    std::ofstream(bad) << "TRACK 01 AUDIO\nINDEX 01 1:2\n";
    const CliRun refused = cli("chapters '" + in + "' -o '" + folder.folder() + "/x.mp3' --cue '" + bad + "'");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("line 2: not a cue time"), std::string::npos) << refused.err;
}

// A file's tags as ffprobe reads them.
std::map<std::string, std::string> probed_tags(const std::string& path)
{
    // ffprobe writes each tag as TAG:key=value; the 4 is the length of that prefix. The first
    // equals sign splits the line, so a value may hold more of them.
    std::map<std::string, std::string> tags;
    std::istringstream lines(test::run_command("ffprobe -v error -show_entries format_tags -of default=nw=1 '" + path + "'"));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (line.rfind("TAG:", 0) == 0 && eq != std::string::npos)
            tags[line.substr(4, eq - 4)] = line.substr(eq + 1);
    }
    return tags;
}

// Goes round in a full circle: split, check each part by itself, then join the parts and compare
// with the source. Parts are joined in the order of their names, which {n:02} keeps equal to their
// order in the show.
TEST(Cli, SplitPartsJoinBackIntoTheSourcesFrames)
{
    const struct {
        const char* file;
        std::string how;
        std::vector<std::string> names;  // the parts' file names
    } cases[] = {
        {"id3v2.mp3", "--at 1,2.5", {"01 - Part 1.mp3", "02 - Part 2.mp3", "03 - Part 3.mp3"}},
        {"vbr-xing.mp3", "--every 1.5", {"01 - Part 1.mp3", "02 - Part 2.mp3", "03 - Part 3.mp3"}},
        {"ffmpeg-id3.mp3", "--at 0:02", {"01 - Part 1.mp3", "02 - Part 2.mp3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.how);
        const std::string in = test::fixture_path(c.file);
        test::TempFile folder;
        const std::string dir = folder.folder() + "/parts";
        std::filesystem::create_directory(dir);
        const CliRun run = cli("split '" + in + "' -o '" + dir + "/{n:02} - {name}.mp3' " + c.how);
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(test::folder_entries(dir), c.names);
        std::string join = "join";
        std::size_t part_frames = 0;
        for (std::size_t k = 0; k < c.names.size(); ++k) {
            const std::string part = dir + "/" + c.names[k];
            join += " '" + part + "'";
            // Each part plays clean and says which it is; the source's other tags stay.
            int status = -1;
            // Errors go to stderr, which the command folds into its output, so an empty string
            // means that ffmpeg had nothing to complain about.
            EXPECT_EQ(test::run_command("ffmpeg -v error -i '" + part + "' -f null - 2>&1", &status), "");
            std::map<std::string, std::string> tags = probed_tags(part);
            EXPECT_EQ(tags["title"], "Part " + std::to_string(k + 1));
            EXPECT_EQ(tags["track"], std::to_string(k + 1) + "/" + std::to_string(c.names.size()));
            std::map<std::string, std::string> theirs = probed_tags(in);
            // A part has its own title, track and length, so these go from both maps before the
            // rest is compared.
            for (auto* own : {&tags, &theirs})
                for (const char* key : {"title", "track", "TLEN"})
                    own->erase(key);
            EXPECT_EQ(tags, theirs);
            // No part holds a frame the source did not give it; each after
            // the first starts with the MPEG-1 frame before it, which it
            // does not count.
            const std::size_t counted = std::stoul(info_values(cli("info '" + part + "'").out)["frames"]);
            EXPECT_EQ(test::audio_frames(test::check_main_data(test::read_file_bytes(part)), false).size(),
                      counted + (k > 0 ? 1 : 0));
            part_frames += counted;
        }
        // The counted frames add up to the source's exactly, so none is lost or doubled at a cut
        // and no carrier was added in these cases.
        EXPECT_EQ(part_frames, test::audio_frames(test::check_main_data(test::read_file_bytes(in)), false).size());
        const std::string joined = folder.folder() + "/joined.mp3";
        ASSERT_EQ(cli(join + " -o '" + joined + "'").status, 0);
        // This strict check also shows that join leaves out the preroll with which the later parts
        // begin; otherwise the file would hold one frame more at each seam.
        expect_frames_of_source(in, joined);
    }
}

// The bytes after a file's ID3v2 tag.
std::vector<std::uint8_t> after_id3v2(const std::vector<std::uint8_t>& bytes)
{
    // The tag's size is stored in four bytes of seven bits each and does not count the 10 header
    // bytes: 0, 0, 3, 4 is 3 x 128 + 4 = 388, so the audio starts at 398. Without a tag the whole
    // file is returned, and a size beyond the end gives nothing.
    std::size_t at = 0;
    if (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
        at = 10 + (std::size_t{bytes[6]} << 21 | std::size_t{bytes[7]} << 14 | std::size_t{bytes[8]} << 7 | bytes[9]);
    return {bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size())), bytes.end()};
}

TEST(Cli, SplitPartsPlayBackToBackAsTheWholeFile)
{
    // Each part after the first leads in with the frame(s) before it, which
    // its LAME header's delay skips; each ends where the next begins. At
    // 320 kbit/s some parts start after a carrier frame as well.
    const char* const files[] = {"cbr-crc.mp3", "cbr-320.mp3", "vbr-v2.mp3", "mpeg2-22k.mp3"};
    const char* const ways[] = {"--every 0.9", "--at-markers"};
    for (const char* file : files) {
        test::TempFile folder;
        const std::string marked = folder.folder() + "/show.mp3";
        // One marked copy per fixture is used for both ways of splitting, so --every runs on a
        // file with chapters too.
        ASSERT_EQ(cli("chapters '" + test::fixture_path(file) + "' -o '" + marked + "' --at 0,0.7,1.3,2.05,3.1").status, 0);
        for (const char* how : ways) {
            SCOPED_TRACE(std::string(file) + " " + how);
            // The third character tells --every from --at-markers and names a folder for each, so
            // the parts of one way do not mix with those of the other.
            const std::string dir = folder.folder() + "/" + (how[2] == 'e' ? "every" : "markers");
            std::filesystem::create_directory(dir);
            const CliRun run = cli("split '" + marked + "' -o '" + dir + "/{n:02}.mp3' " + how);
            ASSERT_EQ(run.status, 0) << run.err;
            std::vector<std::string> parts;
            // Names padded to two digits come back in playing order, which play_as_whole is given.
            for (const std::string& name : test::folder_entries(dir))
                parts.push_back(dir + "/" + name);
            // Guards the use of parts[2] below as well as the number of cuts.
            ASSERT_GE(parts.size(), 4u);
            EXPECT_TRUE(test::play_as_whole(marked, parts));
            // A part saved again whole holds the same frames (its tag says
            // other things): its preroll and carrier are read as such, and
            // written again as they were.
            const std::string again = folder.folder() + "/again.mp3";
            ASSERT_EQ(cli("cut '" + parts[2] + "' -o '" + again + "' --keep 0-").status, 0);
            // The tags are taken off first, as they may differ; after them every byte has to be
            // the same. A preroll counted as an ordinary frame would give the copy a longer start.
            EXPECT_EQ(after_id3v2(test::read_file_bytes(again)), after_id3v2(test::read_file_bytes(parts[2])));
        }
    }
}

TEST(Cli, FitSeamsMovesAJoinByAFrameInsteadOfAddingOne)
{
    // At 320 kbit/s frame 110 reaches back for more than frame 40 has free
    // and no stuffing follows it: the join takes a carrier frame, unless
    // the second range starts a frame later. Markers stay on their frames.
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string marked = folder.folder() + "/marked.mp3";
    ASSERT_EQ(cli("chapters '" + in + "' -o '" + marked + "' --at 0,3.14").status, 0);
    // Frame 121 is the first to start at 3.14 s or later, at 3160.8 ms. Row 0 is the header and
    // row 1 the marker at zero, so the second marker is row 2, and column 1 is its frame.
    ASSERT_EQ(tsv_rows(cli("markers '" + marked + "'").out).at(2).at(1), "121");
    const std::string out = folder.folder() + "/cut.mp3";

    const CliRun added = cli("cut '" + marked + "' -o '" + out + "' --keep 0-40 --keep 110-148");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.out.find("added 1 frame at 00:01.071: no room for the reservoir at 320 kbit/s; --fit-seams "
                             "moves the cut by one frame instead\n"),
              std::string::npos)
        << added.out;
    // 41 frames come before the seam and the marker is 121 - 110 = 11 frames into the second
    // range, which makes 52, and the carrier makes it 53.
    EXPECT_EQ(tsv_rows(cli("markers '" + out + "'").out).at(2).at(1), "53");  // after the carrier

    const CliRun moved = cli("cut '" + marked + "' -o '" + out + "' --keep 0-40 --keep 110-148 --fit-seams");
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_NE(moved.out.find("moved the join at 00:01.071: the part after it starts 1 frame later (no frame added)\n"),
              std::string::npos)
        << moved.out;
    EXPECT_EQ(moved.out.find("added 1 frame"), std::string::npos) << moved.out;
    expect_frames_of(out, {{marked, {0, 40}}, {marked, {111, 148}}});
    // The second range now starts at 111, so the marker is 10 frames into it and 41 + 10 = 51. It
    // is on the same source frame as before, only its number in the file has changed.
    EXPECT_EQ(tsv_rows(cli("markers '" + out + "'").out).at(2).at(1), "51");

    // A join of whole files where nothing needs moving says nothing of it.
    const CliRun join = cli("join '" + in + "' '" + in + "' -o '" + out + "' --fit-seams");
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(join.out.find("moved"), std::string::npos) << join.out;
}

// Names come from the markers, so characters that mean something in a path must not pass through,
// and a pattern that cannot work has to be refused before the first part is written.
TEST(Cli, SplitAtMarkersNamesThePartsAndFailsWhole)
{
    const std::string in = test::fixture_path("cbr-crc.mp3");
    test::TempFile folder;
    const std::string marked = folder.folder() + "/show.mp3";
    ASSERT_EQ(cli("chapters '" + in + "' -o '" + marked + "' --at 0,1.2,2.75 --names 'Intro,News/Weather,Outro'").status, 0);
    const std::string dir = folder.folder() + "/parts";
    std::filesystem::create_directory(dir);
    const std::string sheet = dir + "/show.cue";
    const CliRun run = cli("split '" + marked + "' -o '" + dir + "/{n} {name}.mp3' --at-markers --cue '" + sheet + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // A name cannot reach into another folder.
    EXPECT_EQ(test::folder_entries(dir),
              (std::vector<std::string>{"1 Intro.mp3", "2 News-Weather.mp3", "3 Outro.mp3", "show.cue"}));
    // The parts' cue sheet is the source's markers.
    EXPECT_EQ(cue_breakpoints_ms(sheet).size(), 2u);
    // Each part keeps the chapters on its frames, timed from its start.
    const auto intro = tsv_rows(cli("markers '" + dir + "/1 Intro.mp3'").out);
    ASSERT_EQ(intro.size(), 2u);
    EXPECT_EQ(intro[1], (std::vector<std::string>{"1", "0", "00:00.000", "Intro"}));

    // Refused before anything is written.
    EXPECT_EQ(cli("split '" + marked + "' -o '" + dir + "/same.mp3' --at-markers").status, 2);
    EXPECT_EQ(cli("split '" + marked + "' -o '" + dir + "/{x}.mp3' --at-markers").status, 2);
    EXPECT_EQ(cli("split '" + marked + "' -o '" + dir + "/{n}.mp3'").status, 2);
    EXPECT_EQ(cli("split '" + marked + "' -o '" + folder.folder() + "/show.mp{N}' --at 2").status, 2);
    EXPECT_FALSE(std::filesystem::exists(dir + "/same.mp3"));
    // A part that cannot be written is named, and nothing half-written stays.
    const CliRun failed = cli("split '" + marked + "' -o '" + folder.folder() + "/{n}/part.mp3' --at-markers");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("part 1 ("), std::string::npos) << failed.err;
}

// The frame count the CLI reports for a file.
unsigned frame_count_of(const std::string& path)
{
    // Counts frames as info does, so a preroll is left out and carriers are included. If info
    // fails, the value is empty and std::stoul throws, which fails the test.
    return static_cast<unsigned>(std::stoul(info_values(cli("info '" + path + "'").out)["frames"]));
}

// Here the parts come from two cuts and not from split, so cut has to write a start that join can
// recognise and take off again.
TEST(Cli, SplitThenJoinGivesTheOriginalFrames)
{
    // Real files of every kind, split at frames whose reservoir reaches back.
    const std::pair<const char*, unsigned> cases[] = {
        {"cbr-crc.mp3", 60},     {"vbr-xing.mp3", 75},  {"id3v2.mp3", 40},       {"ffmpeg-id3.mp3", 90},
        {"mpeg2-22k.mp3", 70},  {"mono-crc.mp3", 33},  {"mpeg25-8k-mono.mp3", 20}, {"cbr-32k-32.mp3", 50},
        {"cbr-256.mp3", 80},    {"cbr-320.mp3", 41},   {"cbr-320.mp3", 100},
    };
    for (const auto& [name, at] : cases) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(at));
        const std::string in = test::fixture_path(name);
        test::TempFile folder;
        const std::string a = folder.folder() + "/a.mp3";
        const std::string b = folder.folder() + "/b.mp3";
        const std::string joined = folder.folder() + "/joined.mp3";
        const unsigned frames = frame_count_of(in);
        // Ranges by number include both ends, so the first part stops at at - 1 and the second
        // starts at at. For 149 frames cut at 60 the parts hold 60 and 89 frames.
        ASSERT_EQ(cli("cut '" + in + "' -o '" + a + "' --keep 0-" + std::to_string(at - 1)).status, 0);
        ASSERT_EQ(cli("cut '" + in + "' -o '" + b + "' --keep " + std::to_string(at) + "-" +
                      std::to_string(frames - 1)).status, 0);
        // Each part holds exactly the frames it was given.
        EXPECT_EQ(frame_count_of(a), at);
        EXPECT_EQ(frame_count_of(b), frames - at);
        // The second part begins with frames written to feed the reservoir. If they counted, or
        // were coded at a lower rate, they would show up as a lower minimum.
        EXPECT_EQ(info_values(cli("info '" + b + "'").out)["bitrate_min"],
                  info_values(cli("info '" + in + "'").out)["bitrate_min"]);
        ASSERT_EQ(cli("join '" + a + "' '" + b + "' -o '" + joined + "'").status, 0);
        EXPECT_EQ(frame_count_of(joined), frames);
        expect_frames_of_source(in, joined);
    }
}

TEST(Cli, ATagWithAWrongSizeIsKeptWithItsTrueSize)
{
    const std::vector<std::uint8_t> show = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    // The tag says 388 bytes of body for its 100: it reaches 288 bytes into
    // the show, into lame's Info frame.
    std::vector<std::uint8_t> bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x03, 0x04};
    bytes.resize(10 + 100, 'x');
    bytes.insert(bytes.end(), show.begin(), show.end());
    test::TempFile in(bytes, "in.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/out.mp3";
    ASSERT_EQ(cli("cut '" + in.path() + "' -o '" + out + "' --keep 0-148").status, 0);
    const std::vector<std::uint8_t> written = test::read_file_bytes(out);
    // The tag says 100 bytes of body now, and everything after it decodes.
    ASSERT_GT(written.size(), 110u);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.begin() + 110),
              [&] {
                  // The expected tag is the one put in, with only the size changed: 100 fits into
                  // the last seven-bit group, so byte 8 becomes 0 and byte 9 becomes 100.
                  std::vector<std::uint8_t> tag(bytes.begin(), bytes.begin() + 110);
                  tag[8] = 0;
                  tag[9] = 100;
                  return tag;
              }());
    const test::Decoded decoded = test::decode_with_mpg123(out);
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(frame_count_of(out), 149u);
}

// A WAV file has one sample rate and 32-bit sizes. Both limits have to be found before the file is
// created, as no output may remain.
TEST(Cli, PlayToWavRefusesWhatAWavCannotHold)
{
    // Two files end to end: 44.1 kHz frames, then 22.05 kHz ones.
    std::vector<std::uint8_t> mixed = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    const std::vector<std::uint8_t> low = test::read_file_bytes(test::fixture_path("mpeg2-22k.mp3"));
    mixed.insert(mixed.end(), low.begin(), low.end());
    test::TempFile in(mixed, "mixed.mp3");
    test::TempFile folder;
    const std::string wav = folder.folder() + "/out.wav";
    CliRun run = cli("play '" + in.path() + "' --wav '" + wav + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("22050, 44100 Hz"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(wav));
    // One rate of it plays.
    run = cli("play '" + in.path() + "' --range 0-148 --wav '" + wav + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    // Seven hours of sound at 44.1 kHz are more than 4 GiB.
    run = cli("play '" + test::fixture_path("cbr-crc.mp3") + "' --loop 7000 --wav '" + folder.folder() + "/long.wav'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("4 GiB"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder.folder() + "/long.wav"));
}

// An ID3v2.3 frame: id, size, no flags, the text with its encoding byte.
std::vector<std::uint8_t> text_frame(const std::string& id, const std::string& text)
{
    // The id must have four characters, as nothing pads or checks it.
    std::vector<std::uint8_t> frame(id.begin(), id.end());
    const std::size_t size = text.size() + 1;
    // The size counts the encoding byte and the text but not the 10-byte header: "Sondrel" gives
    // 8, in a frame of 18 bytes. Only the two low size bytes are filled in, so the text must stay
    // below 65535 bytes. The last zero is the encoding byte, not a flag.
    frame.insert(frame.end(), {0, 0, static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size), 0, 0, 0});
    frame.insert(frame.end(), text.begin(), text.end());
    return frame;
}

// Puts finished frames into an ID3v2.3 tag with the given number of zero bytes after them. The
// frames are copied as they are, so each has to bring its own header and size.
std::vector<std::uint8_t> id3v23_tag(const std::vector<std::vector<std::uint8_t>>& frames, std::size_t padding)
{
    std::vector<std::uint8_t> body;
    for (const auto& f : frames)
        body.insert(body.end(), f.begin(), f.end());
    body.resize(body.size() + padding, 0);
    std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0};
    // Unlike a frame's size in this version, the tag's is written in seven-bit groups: a body of
    // 200 bytes becomes 0, 0, 1, 72. It includes the padding and leaves out the 10 header bytes.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<std::uint8_t>((body.size() >> shift) & 0x7F));
    tag.insert(tag.end(), body.begin(), body.end());
    return tag;
}

// The tag is edited within its old size, so whether a new length fits depends on the old one's
// digits and on the padding. The cut keeps 50 frames, about 1306 ms, so four digits are needed:
// they fit over 3892 but not over 5.
TEST(Cli, ACutSetsTheTagsLengthAndKeepsTheRest)
{
    const std::vector<std::uint8_t> show = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    const auto title = text_frame("TIT2", "Sondrel");
    const auto artist = text_frame("TPE1", "Karvo");
    struct Case {
        const char* name;
        std::string old_length;
        std::size_t padding;
        bool kept;  // the new length fits: set; otherwise the frame goes
        bool year = false;  // a TYER frame, which TagLib reads as TDRC, comes first (lame --ty)
        bool long_frame = false;  // a frame of over 127 bytes first: its size is no synchsafe number
    };
    const Case cases[] = {{"room in the padding", "3892", 40, true},
                          {"just room", "3892", 0, true},
                          {"shorter", "123456", 0, true},
                          {"no room", "5", 0, false},
                          {"after a year", "20000", 0, true, true},
                          {"after a long frame", "3892", 0, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::uint8_t>> frames = {title, text_frame("TLEN", c.old_length), artist};
        if (c.year)
            frames.insert(frames.begin(), text_frame("TYER", "2024"));
        // 200 characters and the encoding byte make a size of 201, or 0xC9. Its top bit is set,
        // which a number in seven-bit groups cannot have, so a reader that takes the size that way
        // loses its place before it reaches TLEN.
        if (c.long_frame)
            frames.insert(frames.begin(), text_frame("TXXX", std::string(200, 'x')));
        const std::vector<std::uint8_t> tag = id3v23_tag(frames, c.padding);
        std::vector<std::uint8_t> bytes = tag;
        bytes.insert(bytes.end(), show.begin(), show.end());
        test::TempFile in(bytes, "in.mp3");
        test::TempFile folder;
        const std::string out = folder.folder() + "/out.mp3";
        const CliRun run = cli("cut '" + in.path() + "' -o '" + out + "' --keep 10-59");
        ASSERT_EQ(run.status, 0) << run.err;
        // Takes the length the program reports, the text between the first opening parenthesis and
        // " ms)", so the tag is compared with what the user is told.
        const std::string ms = run.out.substr(run.out.find('(') + 1, run.out.find(" ms)") - run.out.find('(') - 1);
        const std::string probed = test::run_command("ffprobe -v error -show_entries format_tags=TLEN,title,artist "
                                                     "-of default=nw=1 '" + out + "'");
        EXPECT_NE(probed.find("TAG:title=Sondrel"), std::string::npos) << probed;
        EXPECT_NE(probed.find("TAG:artist=Karvo"), std::string::npos) << probed;
        if (c.kept) {
            EXPECT_NE(probed.find("TAG:TLEN=" + ms + "\n"), std::string::npos) << probed << " against " << ms;
        } else {
            EXPECT_EQ(probed.find("TLEN"), std::string::npos) << probed;
        }
        // The tag keeps its size, its header and its other frames byte for byte.
        const std::vector<std::uint8_t> written = test::read_file_bytes(out);
        ASSERT_GT(written.size(), tag.size());
        // The header holds the tag's size, so equal bytes here mean an unchanged size. The first
        // frame is the title, the year or the long frame, and not TLEN in any case, so it too must
        // be untouched.
        EXPECT_TRUE(std::equal(tag.begin(), tag.begin() + 10 + static_cast<std::ptrdiff_t>(frames[0].size()), written.begin()));
        // The artist frame stands after TLEN and may lie earlier than before when that frame
        // shrinks or goes, so it is searched for and not expected at its old place.
        const auto at = std::search(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(tag.size()),
                                    artist.begin(), artist.end());
        EXPECT_NE(at, written.begin() + static_cast<std::ptrdiff_t>(tag.size()));
        EXPECT_EQ(written[tag.size()], 0xFF);  // the frames start right after the tag
        // After the last frame, padding: zeros up to the tag's end.
        const std::size_t frames_end = static_cast<std::size_t>(at - written.begin()) + artist.size();
        EXPECT_TRUE(std::all_of(written.begin() + static_cast<std::ptrdiff_t>(frames_end),
                                written.begin() + static_cast<std::ptrdiff_t>(tag.size()),
                                [](std::uint8_t b) { return b == 0; }));
    }
}

TEST(Cli, EachSplitPartsLengthFrameIsItsOwn)
{
    const std::vector<std::uint8_t> show = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    std::vector<std::uint8_t> bytes =
        id3v23_tag({text_frame("TYER", "2024"), text_frame("TIT2", "Show"), text_frame("TLEN", "3892")}, 64);
    bytes.insert(bytes.end(), show.begin(), show.end());
    test::TempFile in(bytes, "show.mp3");
    const std::string dir = in.folder();
    ASSERT_EQ(cli("split '" + in.path() + "' -o '" + dir + "/part{n}.mp3' --at 1,2.5").status, 0);
    for (const char* part : {"part1.mp3", "part2.mp3", "part3.mp3"}) {
        SCOPED_TRACE(part);
        const auto rows = tsv_rows(cli("frames '" + dir + "/" + part + "'").out);
        ASSERT_GT(rows.size(), 1u);
        const std::string probed = test::run_command("ffprobe -v error -show_entries format_tags=TLEN "
                                                     "-of default=nw=1 '" + dir + "/" + part + "'");
        // The last row's last cell is the end time of the part's last frame. The tag must say just
        // that; the source's 3892 copied into the parts would be wrong in each.
        EXPECT_EQ(probed, "TAG:TLEN=" + rows.back().back() + "\n");
    }
}

TEST(Cli, ATagOfALaterVersionIsKeptByteForByte)
{
    // An ID3v2.5 tag, which no reader here knows: stepped over, and written
    // again as it was.
    const std::vector<std::uint8_t> show = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    // The second text begins with 0xFF 0xFB, which looks like the start of an audio frame. A
    // reader that searched the tag instead of stepping over it could take this for sound, and the
    // frame count below would differ from the plain file's.
    std::vector<std::uint8_t> tag = id3v23_tag({text_frame("TIT2", "Future"), text_frame("TXXX", "\xFF\xFB\x90\x64")}, 30);
    tag[3] = 5;
    std::vector<std::uint8_t> bytes = tag;
    bytes.insert(bytes.end(), show.begin(), show.end());
    test::TempFile in(bytes, "future.mp3");
    const std::string out = in.folder() + "/out.mp3";
    EXPECT_EQ(frame_count_of(in.path()), frame_count_of(test::fixture_path("cbr-crc.mp3")));
    ASSERT_EQ(cli("cut '" + in.path() + "' -o '" + out + "' --keep 10-59").status, 0);
    const std::vector<std::uint8_t> written = test::read_file_bytes(out);
    ASSERT_GT(written.size(), tag.size());
    // Cutting elsewhere rewrites a length in the tag; here the whole tag is compared, its header
    // and padding included, so any attempt at editing it shows.
    EXPECT_TRUE(std::equal(tag.begin(), tag.end(), written.begin()));
    EXPECT_EQ(frame_count_of(out), 50u);
}

TEST(Cli, ATagTooLargeToChangeIsCopiedWhenNothingInItChanges)
{
    // A 65 MB picture: more than a tag is read into memory to be changed.
    const std::vector<std::uint8_t> show = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    std::vector<std::uint8_t> picture(65u << 20, 0x55);
    std::vector<std::uint8_t> frame = {'A', 'P', 'I', 'C'};
    // The frame's size takes all four bytes here, eight bits in each, which text_frame cannot
    // write. The tag's own size still fits, as its four groups of seven bits reach 256 MB.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(picture.size() >> shift));
    frame.insert(frame.end(), {0, 0});
    frame.insert(frame.end(), picture.begin(), picture.end());
    picture.clear();
    // No length frame is put in, so a cut has nothing to change and can copy the tag. With a TLEN
    // this would be another case.
    std::vector<std::uint8_t> bytes = id3v23_tag({text_frame("TIT2", "Big"), frame}, 0);
    const std::size_t tag_bytes = bytes.size();
    bytes.insert(bytes.end(), show.begin(), show.end());
    test::TempFile in(bytes, "big.mp3");
    const std::string out = in.folder() + "/out.mp3";
    const CliRun cut = cli("cut '" + in.path() + "' -o '" + out + "' --keep 10-59");
    ASSERT_EQ(cut.status, 0) << cut.err;
    const std::vector<std::uint8_t> written = test::read_file_bytes(out);
    ASSERT_GT(written.size(), tag_bytes);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(tag_bytes), written.begin()));
    EXPECT_EQ(frame_count_of(out), 50u);
    // Chapters cannot go into it: refused, and said why.
    const CliRun chapters = cli("chapters '" + in.path() + "' -o '" + out + "' --at 0,1");
    EXPECT_EQ(chapters.status, 1);
    EXPECT_NE(chapters.err.find("too large"), std::string::npos) << chapters.err;
}

TEST(Cli, JoinAndCutOntoAnInput)
{
    test::TempFile folder;
    const std::string a = folder.folder() + "/a.mp3";
    const std::string b = folder.folder() + "/b.mp3";
    // Copies, because the test overwrites one of them below and the fixtures must stay as they
    // are.
    std::filesystem::copy_file(test::fixture_path("cbr-crc.mp3"), a);
    std::filesystem::copy_file(test::fixture_path("vbr-xing.mp3"), b);
    const std::string out = folder.folder() + "/joined.mp3";
    CliRun run = cli("join '" + a + "' '" + b + "' -o '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    expect_frames_of(out, {{a, {0, 148}}, {b, {0, 148}}});

    // Read before the cut replaces the file: afterwards the source frames to compare with exist
    // only in this copy.
    const auto original = test::read_file_bytes(a);
    test::TempFile copy(original, "copy.mp3");
    run = cli("cut '" + a + "' -o '" + a + "' --keep 20-60");
    ASSERT_EQ(run.status, 0) << run.err;
    expect_frames_of(a, {{copy.path(), {20, 60}}});
    // A name that starts with a dot would be a temporary file left in the output's folder after a
    // successful save.
    for (const std::string& name : test::folder_entries(folder.folder()))
        EXPECT_NE(name[0], '.') << name << " is left over";
}

TEST(Cli, CutAndJoinFailuresLeaveNoOutput)
{
    test::TempFile folder;
    const std::string in = test::fixture_path("cbr-crc.mp3");
    // One record for one frame. Its position is 544 bits: 12 bytes of RIFF header, the 48-byte
    // "fmt " chunk and the 8 bytes that head "data".
    const std::vector<test::SyncRecord> records = {{(12 + 48 + 8) * 8, 1, 44100, 1, 128, 26, 26}};
    test::BitWriter frame;
    write_synth_frame(frame, test::layer2_frame());
    test::TempFile layer2(test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(2, 0x10), {}},
                                                    {"data", frame.bytes(), {}},
                                                    {"sync", test::sync_chunk_data(records), {}}}),
                          "layer2.rif");
    const std::string out = folder.folder() + "/out.mp3";
    const struct {
        std::string args;
        int status;
        const char* in_err;
    } cases[] = {
        {"join '" + in + "' '" + layer2.path() + "' -o '" + out + "'", 1, "Another MPEG layer"},
        {"join '" + in + "' '" + folder.path() + "' -o '" + out + "'", 1, "cannot open"},
        {"cut '" + in + "' -o '" + folder.folder() + "/missing/out.mp3' --keep 1-2", 1, "cannot write"},
        {"cut '" + in + "' -o '" + out + "' --keep 5-2", 2, "the end lies before the start"},
        {"cut '" + in + "' -o '" + out + "' --keep 9000-9100", 2, "holds no frame"},
        {"cut '" + in + "' -o '" + out + "'", 2, "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.in_err), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// Reads 16-bit samples, channels interleaved, after a header of exactly 44 bytes; a WAV with extra
// chunks before its data would be misread. A file shorter than the header gives an empty list. The
// bytes are copied as they are, so the host has to be little-endian like the format.
std::vector<short> wav_samples(const std::string& path)
{
    const auto bytes = test::read_file_bytes(path);
    if (bytes.size() < 44)
        return {};
    std::vector<short> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

TEST(Cli, PlayRendersWhatTheDecoderHears)
{
    test::TempFile folder;
    const std::string wav = folder.folder() + "/out.wav";
    const std::string in = test::fixture_path("cbr-crc.mp3");
    CliRun run = cli("play '" + in + "' --wav '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<short> expected;
    for (const auto& frame : test::decode_with_mpg123(in).frames)
        expected.insert(expected.end(), frame.begin(), frame.end());
    // Sample for sample the same as the decoder's output laid end to end, so nothing may be
    // scaled, dithered or trimmed on the way to the file.
    EXPECT_EQ(wav_samples(wav), expected);
    EXPECT_NE(test::run_command("soxi -r '" + wav + "'").find("44100"), std::string::npos);

    // A mono range three times: 30 frames, equal on both channels.
    run = cli("play '" + test::fixture_path("mono-crc.mp3") + "' --range 10-19 --loop 3 --wav '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<short> looped = wav_samples(wav);
    // Ten frames three times are 30, each of 1152 samples on two channels, so 2304 values. The
    // mono source is written as stereo.
    ASSERT_EQ(looped.size(), 30u * 2304);
    for (std::size_t k = 0; k < looped.size(); k += 2)
        ASSERT_EQ(looped[k], looped[k + 1]) << k;

    EXPECT_EQ(cli("play '" + in + "' --range 9-3 --wav '" + wav + "'").status, 2);
    // A range to play and a range to leave out cannot be given together.
    EXPECT_EQ(cli("play '" + in + "' --range 1-2 --unselected 3-4 --wav '" + wav + "'").status, 2);
    EXPECT_EQ(cli("play '" + in + "' --range 9000-9001 --wav '" + wav + "'").status, 2);
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

// The file's bytes as a string, without any change to line ends, for comparison with the exact
// text that was put in.
std::string text_of(const std::string& path)
{
    const auto bytes = test::read_file_bytes(path);
    return {bytes.begin(), bytes.end()};
}

TEST(Cli, SavingTouchesNoFileButItsTarget)
{
    test::TempFile folder;
    const std::string dir = folder.folder() + "/";
    const std::string in = test::fixture_path("cbr-crc.mp3");
    const auto original = test::read_file_bytes(in);

    // The input under the name the old temporary file had.
    std::filesystem::copy_file(in, dir + "x.mp3.TMP");
    // The input has the output's name with .TMP added. A program that used that fixed name for its
    // temporary file would overwrite the input while reading it.
    CliRun run = cli("cut '" + dir + "x.mp3.TMP' -o '" + dir + "x.mp3' --keep 0-10");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::read_file_bytes(dir + "x.mp3.TMP"), original);
    expect_frames_of(dir + "x.mp3", {{in, {0, 10}}});

    // Someone's file by that name, and a link by that name to a victim.
    std::ofstream(dir + "y.mp3.TMP") << "precious\n";
    std::ofstream(dir + "victim.txt") << "victim\n";
    // The link's target is relative to the link's own folder. A write that followed the link would
    // change victim.txt, which is checked below by its content.
    std::filesystem::create_symlink("victim.txt", dir + "z.mp3.TMP");
    for (const char* name : {"y.mp3", "z.mp3"}) {
        run = cli("cut '" + in + "' -o '" + dir + name + "' --keep 0-10");
        ASSERT_EQ(run.status, 0) << run.err;
    }
    run = cli("play '" + in + "' --range 0-3 --wav '" + dir + "w.wav'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(text_of(dir + "y.mp3.TMP"), "precious\n");
    EXPECT_EQ(text_of(dir + "victim.txt"), "victim\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "z.mp3.TMP"));
    // The full list of the folder shows both that nothing was removed and that no temporary file
    // under another name is left.
    EXPECT_EQ(test::folder_entries(folder.folder()),
              (std::vector<std::string>{"victim.txt", "w.wav", "x.mp3", "x.mp3.TMP", "y.mp3", "y.mp3.TMP", "z.mp3",
                                        "z.mp3.TMP"}));
}

// The second output has another name but is a link to the input, so the program has to compare the
// files behind the names, not the paths.
TEST(Cli, PlayToWavRefusesToReplaceItsInput)
{
    test::TempFile copy(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    const auto original = test::read_file_bytes(copy.path());
    const std::string link = copy.folder() + "/show.wav";
    std::filesystem::create_symlink("show.mp3", link);
    for (const std::string& out : {copy.path(), link}) {
        SCOPED_TRACE(out);
        const CliRun run = cli("play '" + copy.path() + "' --wav '" + out + "'");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("is the file being played"), std::string::npos) << run.err;
        EXPECT_EQ(test::read_file_bytes(copy.path()), original);
    }
    // Saving by renaming over the path would turn the link into an ordinary file, which an
    // unchanged input alone would not show.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST(Cli, OnlyRegularFilesAreOpened)
{
    // A FIFO would block an ordinary open for ever; timeout ends a hang.
    test::TempFile folder;
    const std::string fifo = folder.folder() + "/f.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& args : {"info '" + fifo + "'", "frames '" + fifo + "'",
                                    "cut '" + fifo + "' -o '" + folder.folder() + "/o.mp3' --keep 0-1",
                                    "play '" + fifo + "' --wav '" + folder.folder() + "/o.wav'"}) {
        SCOPED_TRACE(args);
        // With the 20 second limit a blocked open ends as status 124, so the check for status 1
        // fails instead of the run standing still.
        const CliRun run = cli(args, 20);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, "sondrel-cli: cannot open '" + fifo + "': not a regular file\n");
    }
    // The cut and play cases name outputs in this folder, so only the FIFO being listed shows that
    // neither was created.
    EXPECT_EQ(test::folder_entries(folder.folder()), (std::vector<std::string>{"f.mp3"}));
}

// The whole of stderr is compared, not searched, so a reason printed twice or an extra line fails.
TEST(Cli, ErrorsSayWhyOnce)
{
    test::TempFile folder;
    const std::string in = test::fixture_path("cbr-crc.mp3");
    std::filesystem::create_directory(folder.folder() + "/a-folder");
    const struct {
        std::string args;
        std::string err;
    } cases[] = {
        {"cut '" + in + "' -o '" + folder.folder() + "/a-folder' --keep 0-3",
         "sondrel-cli: cannot write '" + folder.folder() + "/a-folder': Is a directory\n"},
        {"cut '" + in + "' -o '" + folder.folder() + "/missing/o.mp3' --keep 0-3",
         "sondrel-cli: cannot write '" + folder.folder() + "/missing/o.mp3': No such file or directory\n"},
        {"play '" + folder.folder() + "/a-folder'",
         "sondrel-cli: cannot open '" + folder.folder() + "/a-folder': is a directory\n"},
        {"play '" + in + "' --wav '" + folder.folder() + "/a-folder'",
         "sondrel-cli: cannot write '" + folder.folder() + "/a-folder': Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
    }
}

// Two ways to move a join besides starting the second range later. The time printed is that of the
// moved seam: with frames 0 to 6 kept it is 7 x 26.12 = 182 ms, and with 0 to 4 it is 5 x 26.12 =
// 130 ms.
TEST(Cli, FitSeamsEndLaterAndStartEarlierKeepTheRightFrames)
{
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/cut.mp3";
    const CliRun later = cli("cut '" + in + "' -o '" + out + "' --keep 0-5 --keep 38-148 --fit-seams");
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_NE(later.out.find("moved the join at 00:00.182: the part before it ends 1 frame later (no frame added)\n"),
              std::string::npos) << later.out;
    expect_frames_of(out, {{in, {0, 6}}, {in, {38, 148}}});
    const CliRun earlier = cli("cut '" + in + "' -o '" + out + "' --keep 0-5 --keep 113-148 --fit-seams");
    ASSERT_EQ(earlier.status, 0) << earlier.err;
    EXPECT_NE(earlier.out.find("moved the join at 00:00.130: the part before it ends 1 frame earlier and the part "
                               "after it starts 1 frame earlier (no frame added)\n"),
              std::string::npos) << earlier.out;
    expect_frames_of(out, {{in, {0, 4}}, {in, {112, 148}}});
}

TEST(Cli, EachAddedFrameIsSaidAtItsTimeInTheWrittenFile)
{
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/cut.mp3";
    // The first range starts at frame 0 and so has no preroll, which is why a frame's index in the
    // file can be turned into its time directly below.
    const CliRun run = cli("cut '" + in + "' -o '" + out + "' --keep 0-5 --keep 28-40 --keep 110-148");
    ASSERT_EQ(run.status, 0) << run.err;
    // Where the written file's silent frames are, by an independent walk.
    const auto written = test::audio_frames(test::check_main_data(test::read_file_bytes(out)), false);
    std::vector<std::string> expected;
    for (std::size_t k = 0; k < written.size(); ++k)
        if (written[k].silent)
            expected.push_back("added 1 frame at " + format_time_ms(static_cast<std::uint32_t>(k * 1152 * 1000 / 44100)));
    // Index, samples and milliseconds are multiplied before the division, so the result is cut
    // down only once, as the printed times are. The second carrier's time includes the first one,
    // which a program counting source frames only would get wrong.
    ASSERT_EQ(expected.size(), 2u);
    for (const std::string& e : expected)
        EXPECT_NE(run.out.find(e + ": no room"), std::string::npos) << e << "\n" << run.out;
}

TEST(Cli, JoinFitSeamsMovesAJoin)
{
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string a = folder.folder() + "/a.mp3";
    const std::string b = folder.folder() + "/b.mp3";
    const std::string out = folder.folder() + "/joined.mp3";
    ASSERT_EQ(cli("cut '" + in + "' -o '" + a + "' --keep 0-40").status, 0);
    ASSERT_EQ(cli("cut '" + in + "' -o '" + b + "' --keep 110-148").status, 0);
    const CliRun plain = cli("join '" + a + "' '" + b + "' -o '" + out + "'");
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CliRun fitted = cli("join '" + a + "' '" + b + "' -o '" + out + "' --fit-seams");
    ASSERT_EQ(fitted.status, 0) << fitted.err;
    // Compares two yes or no answers: a move is reported with --fit-seams exactly when a frame is
    // added without it. The test so holds whichever way this pair of files falls.
    EXPECT_EQ(plain.out.find("added 1 frame") != std::string::npos, fitted.out.find("moved the join") != std::string::npos);
    EXPECT_EQ(fitted.out.find("added 1 frame"), std::string::npos) << fitted.out;
}

// 1117 - 529 = 588 samples to drop at the end, 576 for the last frame and 12 more. With the last
// frame cut off, the written file still has to tell players to leave out those 12.
TEST(Cli, Mpeg2CutLeavingOutThePaddingFramePlaysAsTheSource)
{
    // mpeg2-22k.mp3's end padding (1117) less the decoder's 529 reaches 12
    // samples into the frame before the last.
    const std::string in = test::fixture_path("mpeg2-22k.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/cut.mp3";
    ASSERT_EQ(cli("cut '" + in + "' -o '" + out + "' --keep 0-148").status, 0);
    const std::vector<short> want = test::mpg123_gapless(in);
    const std::vector<short> got = test::mpg123_gapless(out);
    // Were the decoder to fail on both files, two empty lists would have equal sizes and the next
    // check would pass.
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(test::ffmpeg_gapless(out).size(), test::ffmpeg_gapless(in).size());
}

TEST(Cli, Mpeg2CutFromFrameOneKeepsOnlyTheKeptFrames)
{
    const std::string in = test::fixture_path("mpeg2-22k.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/cut.mp3";
    ASSERT_EQ(cli("cut '" + in + "' -o '" + out + "' --keep 1-").status, 0);
    // The source has 150 frames. Frame 0 may be in the written file as preroll for frame 1, but it
    // must not be counted.
    EXPECT_EQ(info_values(cli("info '" + out + "'").out)["frames"], "149");
    // What players play of it is what they play of the source.
    EXPECT_EQ(test::mpg123_gapless(out).size(), test::mpg123_gapless(in).size());
}

TEST(Cli, AShortRangeWhoseShiftFailedStillLendsItsTail)
{
    // 38-39 cannot take frame 38's reservoir (a carrier), but its last frame's
    // free tail takes frame 120's: one frame added in all.
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/cut.mp3";
    const CliRun run = cli("cut '" + in + "' -o '" + out + "' --keep 0-5 --keep 38-39 --keep 120-148");
    ASSERT_EQ(run.status, 0) << run.err;
    // Counts the silent frames in the file itself and does not rely on the messages, so a carrier
    // that was added without being reported is found as well.
    std::size_t silent = 0;
    for (const auto& f : test::audio_frames(test::check_main_data(test::read_file_bytes(out)), false))
        silent += f.silent ? 1 : 0;
    EXPECT_EQ(silent, 1u);
}

TEST(Cli, NoHintWhereNoMoveHelps)
{
    const std::string in = test::fixture_path("cbr-320.mp3");
    test::TempFile folder;
    const std::string out = folder.folder() + "/cut.mp3";
    const CliRun run = cli("cut '" + in + "' -o '" + out + "' --keep 0-5 --keep 28-148");
    ASSERT_EQ(run.status, 0) << run.err;
    // The line break right after the bitrate is the point: in other tests a hint about --fit-seams
    // follows there. The time is that of the seam after six frames, 6 x 26.12 = 156 ms.
    EXPECT_NE(run.out.find("added 1 frame at 00:00.156: no room for the reservoir at 320 kbit/s\n"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace sondrel
