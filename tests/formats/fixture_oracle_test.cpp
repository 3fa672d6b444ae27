/*
 * Compares the scanner's frame table with the packets ffprobe lists for the same fixture files, so
 * the expected values come from a separate demuxer and not from this code. ffprobe_packets runs
 * the tool and parses its text; the tests then scan the file with a RecordingScanner and go
 * through both lists side by side. The other two tests cover a Layer II file, which yields no
 * entries, and the counts stored in a Xing header. ffprobe has to be installed for the first two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "stream/frame_source.h"
#include "support/recording_scanner.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// pos is a byte offset in the file; pts and duration count units of the stream's time base, not
// milliseconds.
struct Packet {
    std::uint64_t pos;
    long long pts;
    long long duration;
};

// ffprobe's packet list: the frames an independent demuxer finds.
std::vector<Packet> ffprobe_packets(const std::string& path, double* time_base)
{
    const std::string quoted = "'" + path + "'";
    const std::string base = test::run_command(
        "ffprobe -v error -select_streams a:0 -show_entries stream=time_base -of csv=p=0 " + quoted);
    // The time base arrives as a fraction. With 1/14112000, a frame of 1152 samples at 44100 Hz
    // lasts 368640 units, or 26.12 ms.
    const auto slash = base.find('/');
    *time_base = std::stod(base.substr(0, slash)) / std::stod(base.substr(slash + 1));

    std::istringstream lines(test::run_command(
        "ffprobe -v error -select_streams a:0 -show_entries packet=pos,pts,duration -of compact=nk=0 " + quoted));
    std::vector<Packet> packets;
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 tests for a prefix only, so other lines are passed over.
        if (line.rfind("packet|", 0) != 0)
            continue;
        Packet p{};
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '|')) {
            const auto eq = field.find('=');
            // The leading word "packet" has no equals sign and is skipped here. The rest are
            // matched by key, so the order in which ffprobe prints them does not matter.
            if (eq == std::string::npos)
                continue;
            const std::string key = field.substr(0, eq);
            const std::string value = field.substr(eq + 1);
            if (key == "pos")
                p.pos = std::stoull(value);
            else if (key == "pts")
                p.pts = std::stoll(value);
            else if (key == "duration")
                p.duration = std::stoll(value);
        }
        packets.push_back(p);
    }
    return packets;
}

// version is 1 for MPEG-1, 0 for MPEG-2 and 2 for MPEG-2.5, and channel_mode 3 is mono.
struct FixtureCase {
    const char* file;
    std::uint16_t version;
    std::uint32_t sample_rate;
    std::uint16_t channel_mode;
    EncoderInfo::Kind encoder;
};

TEST(FixtureOracle, EntriesAreExactlyTheFramesFfprobeFinds)
{
    const FixtureCase cases[] = {
        {"cbr-crc.mp3", 1, 44100, 1, EncoderInfo::Kind::info},
        {"vbr-xing.mp3", 1, 44100, 1, EncoderInfo::Kind::xing},
        {"id3v2.mp3", 1, 32000, 1, EncoderInfo::Kind::info},
        {"ffmpeg-id3.mp3", 1, 44100, 1, EncoderInfo::Kind::info},
        {"mpeg2-22k.mp3", 0, 22050, 1, EncoderInfo::Kind::info},
        {"mpeg2-22k-crc.mp3", 0, 22050, 1, EncoderInfo::Kind::info},
        {"mono-crc.mp3", 1, 44100, 3, EncoderInfo::Kind::info},
        {"mpeg25-8k-mono.mp3", 2, 8000, 3, EncoderInfo::Kind::none},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = test::fixture_path(c.file);
        double time_base = 0;
        const std::vector<Packet> packets = ffprobe_packets(path, &time_base);
        // If ffprobe gave nothing, the comparison would have nothing to hold against the scan, so
        // a low count stops the test here.
        ASSERT_GT(packets.size(), 40u);

        test::RecordingScanner scanner;
        ASSERT_TRUE(scanner.open_file(path));
        scanner.scan();
        const FrameSource& source = *scanner.source();
        // This has to be fatal: the loop below indexes packets by the scanner's count.
        ASSERT_EQ(source.frame_count(), packets.size());
        EXPECT_EQ(source.get_version(), c.version);
        EXPECT_EQ(source.encoder_info().kind, c.encoder);
        for (std::uint32_t k = 0; k < source.frame_count(); ++k) {
            const FrameEntry& e = source.entry(k);
            // Entries hold their position in bits, ffprobe gives bytes.
            ASSERT_EQ(e.position_bits, packets[k].pos * 8) << "entry " << k;
            EXPECT_EQ(e.sample_rate, c.sample_rate);
            EXPECT_EQ(e.channel_mode, c.channel_mode);
            EXPECT_LE(e.level, 255u);
            // Running time against ffprobe's timestamps; the durations are
            // computed from single-precision rates, hence the 1 ms slack.
            const double end = static_cast<double>(packets[k].pts + packets[k].duration) * time_base * 1000.0;
            EXPECT_NEAR(static_cast<double>(e.end_ms), end, 1.0) << "entry " << k;
            // The cast cuts off the fraction, so 26.12 ms must be stored as 26. Unlike the end
            // time, this allows no slack.
            EXPECT_EQ(e.duration_ms, static_cast<std::uint16_t>(static_cast<double>(packets[k].duration) * time_base * 1000.0));
        }
    }
}

TEST(FixtureOracle, LayerTwoFileIsRecognisedButNotEntered)
{
    const std::string path = test::fixture_path("layer2.mp2");
    double time_base = 0;
    // Shows that the file does hold frames, so the zero below is the scanner's choice and not an
    // empty file.
    ASSERT_GT(ffprobe_packets(path, &time_base).size(), 100u);
    test::RecordingScanner scanner;
    ASSERT_TRUE(scanner.open_file(path));
    scanner.scan();
    EXPECT_EQ(scanner.source()->frame_count(), 0u);
    EXPECT_EQ(scanner.finished, 1);
}

TEST(FixtureOracle, XingFrameCountMatchesTheEntries)
{
    test::RecordingScanner scanner;
    ASSERT_TRUE(scanner.open_file(test::fixture_path("vbr-xing.mp3")));
    scanner.scan();
    const EncoderInfo& info = scanner.source()->encoder_info();
    ASSERT_TRUE(info.has_frame_count);
    // The header's count, written by the encoder, has to agree with the number of entries found by
    // scanning.
    EXPECT_EQ(info.frame_count, scanner.source()->frame_count());
    ASSERT_TRUE(info.has_delay_padding);
    EXPECT_EQ(info.encoder_delay, 576u);
}

}  // namespace
}  // namespace sondrel
