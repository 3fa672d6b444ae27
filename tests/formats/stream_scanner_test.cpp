#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "stream/frame_source.h"
#include "support/recording_scanner.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::BitWriter;
using test::RecordingScanner;
using test::SynthFrame;

struct Scan {
    test::TempFile file;
    RecordingScanner scanner;
    bool opened = false;

    explicit Scan(const std::vector<std::uint8_t>& bytes) : file(bytes)
    {
        opened = scanner.open_file(file.path());
        if (opened)
            scanner.scan();
    }
    const FrameSource& source() const { return *scanner.source(); }
};

std::vector<std::uint8_t> frames(const SynthFrame& f, int n, unsigned leading_junk_bits = 0)
{
    BitWriter w;
    w.put_junk(leading_junk_bits);
    for (int k = 0; k < n; ++k)
        write_synth_frame(w, f);
    return w.bytes();
}

TEST(StreamScanner, FirstFrameAtBitZeroAndRunningTimes)
{
    Scan scan(frames(SynthFrame{}, 40));
    ASSERT_TRUE(scan.opened);
    const FrameSource& source = scan.source();
    ASSERT_EQ(source.frame_count(), 40u);
    ASSERT_EQ(scan.scanner.calls.size(), 40u);
    EXPECT_EQ(scan.scanner.calls[0].frame_number, 1u);
    EXPECT_EQ(scan.scanner.calls[0].position_bits, 0u);
    EXPECT_EQ(scan.scanner.finished, 1);
    // 1152 samples at 44.09999847 kHz: 26.1224 ms per frame.
    const std::uint32_t expected_end[] = {26, 52, 78, 104};
    for (std::uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(source.end_ms(k), expected_end[k]);
    EXPECT_EQ(source.end_ms(38), 1018u);
    std::uint32_t sum = 0;
    for (std::uint32_t k = 0; k < 39; ++k)
        sum += source.duration_ms(k);
    EXPECT_EQ(sum, 1014u);
    EXPECT_EQ(source.get_layer(), 1u);
    EXPECT_EQ(source.get_version(), 1u);
    EXPECT_EQ(source.sample_rate(0), 44100u);
    EXPECT_EQ(source.bitrate(0), 128u);
    EXPECT_EQ(source.channel_mode(0), 1u);
}

TEST(StreamScanner, FirstFrameAfterJunkIsKeptWhenTheNextConfirmsIt)
{
    Scan scan(frames(SynthFrame{}, 5, 21));
    ASSERT_EQ(scan.source().frame_count(), 5u);
    EXPECT_EQ(scan.source().position_bits(0), 21u);
    EXPECT_EQ(scan.scanner.calls[0].frame_number, 1u);
    EXPECT_EQ(scan.scanner.calls[4].frame_number, 5u);
    // A lone frame after junk has nothing to confirm it.
    Scan lone(frames(SynthFrame{}, 1, 21));
    EXPECT_EQ(lone.source().frame_count(), 0u);
}

// With false_syncs the body holds what picture data may: bytes that look
// like frame headers. Otherwise it is plain text.
std::vector<std::uint8_t> id3v2_tag(std::uint32_t body_bytes, std::uint32_t declared, bool false_syncs)
{
    std::vector<std::uint8_t> tag{'I', 'D', '3', 4, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<std::uint8_t>((declared >> shift) & 0x7F));
    for (std::uint32_t k = 0; k < body_bytes; ++k) {
        if (false_syncs)
            tag.push_back(k % 97 == 5 ? 0xFF : static_cast<std::uint8_t>(0xE0 + k % 7));
        else
            tag.push_back(static_cast<std::uint8_t>('a' + k % 26));
    }
    return tag;
}

TEST(StreamScanner, LeadingId3v2TagIsSkippedAndTheFirstFrameKept)
{
    std::vector<std::uint8_t> bytes = id3v2_tag(300, 300, true);
    const std::vector<std::uint8_t> audio = frames(SynthFrame{}, 6);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    Scan scan(bytes);
    ASSERT_EQ(scan.source().frame_count(), 6u);
    EXPECT_EQ(scan.source().position_bits(0), 310u * 8);
    EXPECT_EQ(scan.scanner.calls[0].frame_number, 1u);
    EXPECT_EQ(scan.source().id3v2_size(), 310u);
}

TEST(StreamScanner, Id3v2TagWithAWrongSizeFallsBackToTheSyncSearch)
{
    std::vector<std::uint8_t> bytes = id3v2_tag(300, 290, false);
    const std::vector<std::uint8_t> audio = frames(SynthFrame{}, 6);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    Scan scan(bytes);
    EXPECT_EQ(scan.source().id3v2_size(), 0u);
    // As after any junk, the first frame found is kept: the next confirms it.
    ASSERT_EQ(scan.source().frame_count(), 6u);
    EXPECT_EQ(scan.source().position_bits(0), 310u * 8);
}

TEST(StreamScanner, EncoderHeaderFrameIsNoEntry)
{
    BitWriter w;
    SynthFrame info_frame;
    write_synth_frame(w, info_frame);
    std::vector<std::uint8_t> bytes = w.bytes();
    const char tag[] = "Info\0\0\0\x01\0\0\0\x05";
    std::copy(tag, tag + 12, bytes.begin() + 36);
    const std::vector<std::uint8_t> audio = frames(SynthFrame{}, 5);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    Scan scan(bytes);
    ASSERT_EQ(scan.source().frame_count(), 5u);
    EXPECT_EQ(scan.source().position_bits(0), 3336u);
    EXPECT_EQ(scan.scanner.calls[0].frame_number, 1u);
    EXPECT_EQ(scan.source().encoder_info().kind, EncoderInfo::Kind::info);
    EXPECT_EQ(scan.source().encoder_info().frame_count, 5u);
    EXPECT_EQ(scan.source().end_ms(0), 26u);
}

TEST(StreamScanner, OnlyTheFirstFrameCanBeAnEncoderHeader)
{
    // Audio whose bytes happen to spell a tag, right after a real header frame.
    BitWriter w;
    for (int k = 0; k < 4; ++k)
        write_synth_frame(w, SynthFrame{});
    std::vector<std::uint8_t> bytes = w.bytes();
    const char tag[] = "Info\0\0\0\x01\0\0\0\x05";
    std::copy(tag, tag + 12, bytes.begin() + 36);
    std::copy(tag, tag + 12, bytes.begin() + 417 + 36);
    Scan scan(bytes);
    ASSERT_EQ(scan.source().frame_count(), 3u);
    EXPECT_EQ(scan.source().position_bits(0), 3336u);
}

TEST(StreamScanner, LayerTwoFramesArePassedOverButCounted)
{
    BitWriter w;
    write_synth_frame(w, SynthFrame{});
    write_synth_frame(w, test::layer2_frame());
    write_synth_frame(w, SynthFrame{});
    write_synth_frame(w, SynthFrame{});
    Scan scan(w.bytes());
    ASSERT_EQ(scan.source().frame_count(), 3u);
    // A 128 kbit/s Layer II frame at 44.1 kHz is 3336 bits long, too.
    EXPECT_EQ(scan.source().position_bits(1), 2u * 3336);
    ASSERT_EQ(scan.scanner.calls.size(), 3u);
    EXPECT_EQ(scan.scanner.calls[0].frame_number, 1u);
    EXPECT_EQ(scan.scanner.calls[1].frame_number, 3u);
    EXPECT_EQ(scan.scanner.calls[2].frame_number, 4u);
}

TEST(StreamScanner, LowSamplingFrequencyDurations)
{
    struct Case {
        const char* name;
        SynthFrame frame;
        std::uint16_t duration_ms;
        std::uint32_t end_of_third;
        std::uint16_t version;
    };
    const Case cases[] = {
        {"mpeg2 22.05", test::mpeg2_frame(), 26, 78, 0},
        {"mpeg2.5 8", test::mpeg25_mono_frame(), 72, 216, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(frames(c.frame, 3));
        ASSERT_EQ(scan.source().frame_count(), 3u);
        EXPECT_EQ(scan.source().duration_ms(0), c.duration_ms);
        EXPECT_EQ(scan.source().end_ms(2), c.end_of_third);
        EXPECT_EQ(scan.source().get_version(), c.version);
    }
}

TEST(StreamScanner, LayerTwoFileHasNoEntries)
{
    Scan scan(frames(test::layer2_frame(), 10));
    ASSERT_TRUE(scan.opened);
    EXPECT_EQ(scan.source().frame_count(), 0u);
    EXPECT_TRUE(scan.scanner.calls.empty());
    EXPECT_EQ(scan.scanner.finished, 1);
}

TEST(StreamScanner, SecondScanAfterCloseDoesNothing)
{
    Scan scan(frames(SynthFrame{}, 3));
    scan.scanner.scan();
    EXPECT_EQ(scan.source().frame_count(), 3u);
    EXPECT_EQ(scan.scanner.calls.size(), 3u);
    EXPECT_EQ(scan.scanner.finished, 1);
}

TEST(StreamScanner, SourceOutlivesTheScannerWhenReferenced)
{
    FrameSource* source = nullptr;
    {
        Scan scan(frames(SynthFrame{}, 3));
        // The frames' own references keep it once the scanner lets go.
        source = scan.scanner.source();
        scan.scanner.keep_frames = true;
    }
    EXPECT_EQ(source->frame_count(), 3u);
    EXPECT_EQ(source->reference_count(), 3u);
    source->release_references(3);
}

TEST(StreamScanner, BadInputs)
{
    RecordingScanner scanner;
    test::TempFile folder;
    EXPECT_FALSE(scanner.open_file(folder.path()));  // does not exist
    EXPECT_FALSE(scanner.open_file(folder.folder()));
    EXPECT_EQ(scanner.open_error(), "is a directory");

    Scan empty(std::vector<std::uint8_t>{});
    ASSERT_TRUE(empty.opened);
    EXPECT_EQ(empty.source().frame_count(), 0u);
    EXPECT_EQ(empty.scanner.finished, 1);

    std::mt19937 random(7);
    std::vector<std::uint8_t> noise(200000);
    for (std::uint8_t& b : noise)
        b = static_cast<std::uint8_t>(random());
    Scan junk(noise);
    ASSERT_TRUE(junk.opened);
    EXPECT_EQ(junk.scanner.finished, 1);
    // Whatever chance frames the noise holds, none starts past the end.
    for (std::uint32_t k = 0; k < junk.source().frame_count(); ++k)
        EXPECT_LT(junk.source().position_bits(k), noise.size() * 8);
}

TEST(StreamScanner, UnreadableFileCannotBeOpened)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    test::TempFile file(frames(SynthFrame{}, 2));
    ASSERT_EQ(chmod(file.path().c_str(), 0), 0);
    RecordingScanner scanner;
    EXPECT_FALSE(scanner.open_file(file.path()));
    EXPECT_FALSE(scanner.open_error().empty());
}

}  // namespace
}  // namespace sondrel
