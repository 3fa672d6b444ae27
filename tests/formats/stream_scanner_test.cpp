#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "formats/chapter_tag.h"
#include "stream/file.h"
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
    // As after any junk, the first frame found is kept: the next confirms
    // it; the tag ends where it begins.
    ASSERT_EQ(scan.source().frame_count(), 6u);
    EXPECT_EQ(scan.source().position_bits(0), 310u * 8);
    EXPECT_EQ(scan.source().id3v2_size(), 310u);
}

TEST(StreamScanner, MpegTwoAndTwoPointFiveFramesOfOneRateIndexKeepTheirOwnDurations)
{
    // Index 2 is 16 kHz in MPEG-2 and 8 kHz in MPEG-2.5: 576 samples last
    // 36 ms and 72 ms, however the scans before were timed.
    struct Case {
        unsigned version_ext;
        std::uint32_t end_of_third_ms;
    };
    for (const Case c : {Case{1, 108}, Case{0, 216}, Case{1, 108}}) {
        SCOPED_TRACE(c.version_ext);
        SynthFrame f;
        f.version_ext = c.version_ext;
        f.id = 0;
        f.sampling_frequency = 2;
        f.bitrate_index = 4;
        Scan scan(frames(f, 5));
        ASSERT_EQ(scan.source().frame_count(), 5u);
        EXPECT_EQ(scan.source().end_ms(2), c.end_of_third_ms);
    }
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

TEST(StreamScanner, SourceOutlivesTheScannerWhenShared)
{
    std::shared_ptr<FrameSource> source;
    {
        Scan scan(frames(SynthFrame{}, 3));
        source = scan.scanner.source();
    }
    EXPECT_EQ(source->frame_count(), 3u);
    EXPECT_EQ(source.use_count(), 1);
}

TEST(StreamScanner, ATableThatCannotGrowStopsTheScanAndSaysSo)
{
    // A source that runs out of memory at its third entry.
    struct ShortSource : FrameSource {
        void frame_added(const FrameEntry&) override
        {
            if (frame_count() == 3)
                throw std::bad_alloc();
        }
    };
    struct ShortScanner : RecordingScanner {
        std::shared_ptr<FrameSource> make_source() override { return std::make_shared<ShortSource>(); }
    };
    test::TempFile file(frames(SynthFrame{}, 6));
    ShortScanner scanner;
    ASSERT_TRUE(scanner.open_file(file.path()));
    scanner.scan();
    EXPECT_EQ(scanner.source()->frame_count(), 2u);
    EXPECT_EQ(scanner.calls.size(), 2u);
    EXPECT_EQ(scanner.finished, 1);
    EXPECT_EQ(scanner.scan_error(), "out of memory: the frame table could not grow past 2 frames");
}

TEST(StreamScanner, BadInputs)
{
    RecordingScanner scanner;
    test::TempFile folder;
    EXPECT_FALSE(scanner.open_file(folder.path()));  // does not exist
    EXPECT_FALSE(scanner.open_file(folder.folder()));
    EXPECT_EQ(scanner.open_error(), "is a directory");

    Scan empty(std::vector<std::uint8_t>{});
    EXPECT_FALSE(empty.opened);
    EXPECT_EQ(empty.scanner.open_error(), "an empty file, not MPEG audio");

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

// Binary data as a picture holds it: noise, and now and then four bytes
// that look like the header of a frame of any format.
std::vector<std::uint8_t> picture_bytes(std::size_t count)
{
    static const std::uint8_t false_headers[][4] = {
        {0xFF, 0xFB, 0x90, 0x64}, {0xFF, 0xF3, 0x80, 0xC4}, {0xFF, 0xE3, 0x18, 0xC4}, {0xFF, 0xFB, 0x94, 0x00}};
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(count);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    for (std::size_t at = 100; at + 4 < count; at += 150 + random() % 200)
        std::copy(false_headers[at % 4], false_headers[at % 4] + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// The positions of a fixture's entries, as a scan of the file alone finds them.
std::vector<std::uint64_t> entry_positions(const std::string& path)
{
    test::RecordingScanner scanner;
    EXPECT_TRUE(scanner.open_file(path));
    scanner.scan();
    std::vector<std::uint64_t> out;
    for (std::uint32_t k = 0; k < scanner.source()->frame_count(); ++k)
        out.push_back(scanner.source()->position_bits(k));
    return out;
}

std::vector<std::uint64_t> positions(const FrameSource& source)
{
    std::vector<std::uint64_t> out;
    for (std::uint32_t k = 0; k < source.frame_count(); ++k)
        out.push_back(source.position_bits(k));
    return out;
}

TEST(StreamScanner, JunkInsideAStreamIsNotEnteredAsAudio)
{
    const std::string path = test::fixture_path("cbr-crc.mp3");
    const std::vector<std::uint8_t> show = test::read_file_bytes(path);
    const std::vector<std::uint64_t> alone = entry_positions(path);
    ASSERT_EQ(alone.size(), 149u);

    // The show, an ID3v2 tag with a 60 kB picture, the show again: the two
    // shows' frames and nothing of the tag (the second show's Info frame
    // is no audio either).
    std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0};
    const std::vector<std::uint8_t> picture = picture_bytes(60000);
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(static_cast<std::uint8_t>((picture.size() >> shift) & 0x7F));
    tag.insert(tag.end(), picture.begin(), picture.end());
    std::vector<std::uint8_t> twice = show;
    twice.insert(twice.end(), tag.begin(), tag.end());
    twice.insert(twice.end(), show.begin(), show.end());
    std::vector<std::uint64_t> expected = alone;
    for (std::uint64_t at : alone)
        expected.push_back(at + (show.size() + tag.size()) * 8);
    Scan joined(twice);
    EXPECT_EQ(positions(joined.source()), expected);

    // An APEv2 tag whose cover art holds frame headers, then an ID3v1 tag.
    std::vector<std::uint8_t> tagged = show;
    const std::vector<std::uint8_t> art = picture_bytes(5000);
    std::vector<std::uint8_t> ape;
    ape.insert(ape.end(), {0x88, 0x13, 0, 0, 0, 0, 0, 0});  // item: 5000 bytes, flags
    ape.insert(ape.end(), {'C', 'o', 'v', 'e', 'r', ' ', 'A', 'r', 't', 0});
    ape.insert(ape.end(), art.begin(), art.end());
    const std::uint32_t size = static_cast<std::uint32_t>(ape.size() + 32);
    ape.insert(ape.end(), {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X', 0xD0, 0x07, 0, 0});
    ape.insert(ape.end(), {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), 0, 0, 1, 0, 0, 0});
    ape.insert(ape.end(), 12, 0);
    tagged.insert(tagged.end(), ape.begin(), ape.end());
    std::vector<std::uint8_t> id3v1(128, 0);
    std::copy_n("TAG", 3, id3v1.begin());
    tagged.insert(tagged.end(), id3v1.begin(), id3v1.end());
    Scan with_tags(tagged);
    EXPECT_EQ(positions(with_tags.source()), alone);
}

TEST(StreamScanner, AStreamCutInsideAFrameKeepsItsFirstWholeFrame)
{
    // As a recording cut out of a broadcast begins: 215 bytes into a frame.
    const std::string path = test::fixture_path("cbr-crc.mp3");
    const std::vector<std::uint8_t> show = test::read_file_bytes(path);
    const std::vector<std::uint64_t> alone = entry_positions(path);
    const std::size_t cut = alone[20] / 8 + 215;
    Scan scan(std::vector<std::uint8_t>(show.begin() + static_cast<std::ptrdiff_t>(cut), show.end()));
    std::vector<std::uint64_t> expected;
    for (std::size_t k = 21; k < alone.size(); ++k)
        expected.push_back(alone[k] - cut * 8);
    EXPECT_EQ(positions(scan.source()), expected);
}

TEST(StreamScanner, ALeadingTagWithAWrongSizeLosesNoFrame)
{
    // A real file behind a tag whose size is no synchsafe number, and behind
    // one whose size swallows lame's Info frame and ends inside the first
    // audio frame.
    const std::string path = test::fixture_path("cbr-crc.mp3");
    const std::vector<std::uint8_t> show = test::read_file_bytes(path);
    const std::vector<std::uint64_t> alone = entry_positions(path);
    const std::size_t first_frame = alone[0] / 8;  // after lame's Info frame
    struct Case {
        const char* name;
        std::uint32_t declared;  // 0: FF FF FF FF
    };
    const std::size_t body = 200;
    const Case cases[] = {{"not synchsafe", 0},
                          {"swallows the first frame", static_cast<std::uint32_t>(body + first_frame + 100)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes{'I', 'D', '3', 3, 0, 0};
        for (int shift = 21; shift >= 0; shift -= 7)
            bytes.push_back(c.declared ? static_cast<std::uint8_t>((c.declared >> shift) & 0x7F) : std::uint8_t{0xFF});
        bytes.resize(bytes.size() + body, 'x');
        bytes.insert(bytes.end(), show.begin(), show.end());
        Scan scan(bytes);
        std::vector<std::uint64_t> expected;
        for (std::uint64_t at : alone)
            expected.push_back(at + (10 + body) * 8);
        EXPECT_EQ(positions(scan.source()), expected);
        EXPECT_EQ(scan.source().id3v2_size(), 10 + body);
    }
}

TEST(StreamScanner, FreeFormatStreamsAreRefusedWithAReason)
{
    // Bitrate index 0: every frame 500 bytes, as the distance between the
    // headers says.
    std::vector<std::uint8_t> bytes;
    for (int k = 0; k < 10; ++k) {
        const std::size_t at = bytes.size();
        bytes.resize(at + 500, 0);
        bytes[at] = 0xFF;
        bytes[at + 1] = 0xFB;
        bytes[at + 2] = 0x00;
        bytes[at + 3] = 0x44;
    }
    test::TempFile file(bytes);
    RecordingScanner scanner;
    EXPECT_FALSE(scanner.open_file(file.path()));
    EXPECT_NE(scanner.open_error().find("free-format"), std::string::npos) << scanner.open_error();
    // A regular stream with a stray header of index 0 further on opens.
    std::vector<std::uint8_t> regular = frames(SynthFrame{}, 5);
    regular.insert(regular.end(), bytes.begin(), bytes.begin() + 1500);
    Scan scan(regular);
    EXPECT_TRUE(scan.opened);
    EXPECT_EQ(scan.source().frame_count(), 5u);
}

TEST(StreamScanner, AFalseHeaderWhoseFrameRunsPastTheEndHidesNothing)
{
    // Five frames, a stray header of a 2880-byte frame, then three frames
    // more before the file ends.
    std::vector<std::uint8_t> bytes = frames(SynthFrame{}, 5);
    SynthFrame stray = test::mpeg25_mono_frame();
    stray.layer = 2;
    stray.bitrate_index = 14;
    BitWriter header;
    write_synth_frame(header, stray);
    bytes.insert(bytes.end(), header.bytes().begin(), header.bytes().begin() + 4);
    const std::vector<std::uint8_t> tail = frames(SynthFrame{}, 3);
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    Scan scan(bytes);
    ASSERT_EQ(scan.source().frame_count(), 8u);
    EXPECT_EQ(scan.source().position_bits(5), (5u * 417 + 4) * 8);
}

TEST(StreamScanner, WhatAFrameAfterJunkNeeds)
{
    // 417-byte frames of the stream (MPEG-1, 44.1 kHz); at 48 kHz the same
    // header makes 384-byte frames.
    const std::vector<std::uint8_t> five = frames(SynthFrame{}, 5);
    SynthFrame at48;
    at48.sampling_frequency = 1;
    SynthFrame layer2 = test::layer2_frame();
    auto header_of = [](const SynthFrame& f) {
        BitWriter w;
        write_synth_frame(w, f);
        return std::vector<std::uint8_t>(w.bytes().begin(), w.bytes().begin() + 4);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint64_t> expected;  // byte offsets of the entries
    };
    std::vector<Case> cases;
    {
        // Junk, then a last frame of the stream's format with nothing after it.
        Case c{"a frame of the stream's format after junk", five, {}};
        c.bytes.insert(c.bytes.end(), {1, 2, 3, 4, 5, 6, 7});
        const auto last = frames(SynthFrame{}, 1);
        c.bytes.insert(c.bytes.end(), last.begin(), last.end());
        c.expected = {0, 417, 834, 1251, 1668, 5 * 417 + 7};
        cases.push_back(c);
    }
    {
        // A 48 kHz header after junk whose 384 bytes end on a header of the
        // stream: another format confirms nothing.
        const std::size_t junk = 7;
        Case c{"a header of another rate after junk", five, {}};
        c.bytes.resize(c.bytes.size() + junk, 0x11);
        const auto h = header_of(at48);
        c.bytes.insert(c.bytes.end(), h.begin(), h.end());
        c.bytes.resize(5 * 417 + junk + 384, 0x11);
        const auto more = frames(SynthFrame{}, 2);
        c.bytes.insert(c.bytes.end(), more.begin(), more.end());
        c.expected = {0, 417, 834, 1251, 1668, 5 * 417 + junk + 384, 5 * 417 + junk + 384 + 417};
        cases.push_back(c);
    }
    {
        // After junk, a Layer II header over the start of a real frame, its
        // frame ending inside the next: nothing confirms it, and the frame
        // it covers is kept.
        Case c{"a header of another layer after junk", five, {}};
        c.bytes.insert(c.bytes.end(), {1, 2, 3});
        const auto h = header_of(layer2);
        c.bytes.insert(c.bytes.end(), h.begin(), h.end());
        const auto more = frames(SynthFrame{}, 3);
        c.bytes.insert(c.bytes.end(), more.begin(), more.end());
        c.expected = {0, 417, 834, 1251, 1668, 5 * 417 + 7, 5 * 417 + 7 + 417, 5 * 417 + 7 + 834};
        cases.push_back(c);
    }
    {
        // An ID3v1 tag whose title holds a header of the stream.
        Case c{"a header inside an ID3v1 tag", five, {}};
        std::vector<std::uint8_t> id3v1(128, 0);
        std::copy_n("TAG", 3, id3v1.begin());
        const auto h = header_of(SynthFrame{});
        std::copy(h.begin(), h.end(), id3v1.begin() + 3);
        c.bytes.insert(c.bytes.end(), id3v1.begin(), id3v1.end());
        c.expected = {0, 417, 834, 1251, 1668};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(c.bytes);
        std::vector<std::uint64_t> got;
        for (std::uint64_t at : positions(scan.source()))
            got.push_back(at / 8);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(StreamScanner, TheFrameAfterAVbriHeaderIsAudio)
{
    // A VBRI header whose delay would cover a whole frame, then a frame that
    // uses no bits: only a LAME-style header marks such a frame as a carrier
    // of reservoir; after VBRI it is the first audio frame.
    BitWriter w;
    write_synth_frame(w, SynthFrame{});
    std::vector<std::uint8_t> bytes = w.bytes();
    // | "VBRI" | version 1 | delay 1105 | quality 75 | bytes | frames 5 |
    const std::uint8_t vbri[] = {'V', 'B', 'R', 'I', 0, 1, 0x04, 0x51, 0, 75, 0, 0, 0x08, 0x25, 0, 0, 0, 5};
    std::copy(std::begin(vbri), std::end(vbri), bytes.begin() + 36);
    const std::vector<std::uint8_t> audio = frames(SynthFrame{}, 5);
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    Scan scan(bytes);
    EXPECT_EQ(scan.source().encoder_info().kind, EncoderInfo::Kind::vbri);
    ASSERT_EQ(scan.source().frame_count(), 5u);
    EXPECT_EQ(scan.source().position_bits(0), 417u * 8);
}

TEST(StreamScanner, AFrameCutShortByATaggerGivesWayToTheChainInsideIt)
{
    // lame's Info frame, then an audio frame of which a tagger left 380 of
    // its bytes: the whole frames after it are entered, the false one not.
    const std::string path = test::fixture_path("cbr-crc.mp3");
    const std::vector<std::uint8_t> show = test::read_file_bytes(path);
    const std::vector<std::uint64_t> alone = entry_positions(path);
    const std::size_t cut_from = alone[0] / 8 + 380;
    const std::size_t cut_to = alone[1] / 8;
    std::vector<std::uint8_t> bytes(show.begin(), show.begin() + static_cast<std::ptrdiff_t>(cut_from));
    bytes.insert(bytes.end(), show.begin() + static_cast<std::ptrdiff_t>(cut_to), show.end());
    std::vector<std::uint64_t> expected;
    for (std::size_t k = 1; k < alone.size(); ++k)
        expected.push_back(alone[k] - (cut_to - cut_from) * 8);
    Scan scan(bytes);
    EXPECT_EQ(positions(scan.source()), expected);

    // The same in the middle of the stream, where the frame before is in step.
    const std::size_t mid_from = alone[10] / 8 + 380;
    const std::size_t mid_to = alone[11] / 8;
    std::vector<std::uint8_t> mid(show.begin(), show.begin() + static_cast<std::ptrdiff_t>(mid_from));
    mid.insert(mid.end(), show.begin() + static_cast<std::ptrdiff_t>(mid_to), show.end());
    std::vector<std::uint64_t> kept;
    for (std::size_t k = 0; k < alone.size(); ++k)
        if (k != 10)
            kept.push_back(alone[k] - (k > 10 ? (mid_to - mid_from) * 8 : 0));
    Scan middle(mid);
    EXPECT_EQ(positions(middle.source()), kept);
}

TEST(StreamScanner, ALoneHeaderIsNoMpegAudio)
{
    // One frame header at the start and junk after it: nothing confirms it.
    BitWriter w;
    write_synth_frame(w, SynthFrame{});
    std::vector<std::uint8_t> bytes(w.bytes().begin(), w.bytes().begin() + 4);
    bytes.resize(2000, 0x11);
    Scan scan(bytes);
    ASSERT_TRUE(scan.opened);
    EXPECT_EQ(scan.source().frame_count(), 0u);
    EXPECT_EQ(scan.scanner.scan_error(), "holds no MPEG audio");
}

TEST(StreamScanner, AChapterTagOffByAByteIsNeverReadAsAudio)
{
    // Thirty chapters (each CHAP holds FF FF FF FF offsets), one byte of
    // junk after the tag, then the show: the search for the first frame
    // starts past the tag's own frames, and every chapter stays in it.
    std::vector<Chapter> chapters;
    for (std::uint32_t k = 0; k < 30; ++k)
        chapters.push_back({k * 100, (k + 1) * 100, "Chapter " + std::to_string(k + 1)});
    const std::vector<std::uint8_t> tag = tag_with_chapters({}, chapters);
    ASSERT_FALSE(tag.empty());
    const std::string path = test::fixture_path("cbr-crc.mp3");
    const std::vector<std::uint8_t> show = test::read_file_bytes(path);
    const std::vector<std::uint64_t> alone = entry_positions(path);
    for (const std::uint8_t junk : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(static_cast<int>(junk));
        std::vector<std::uint8_t> bytes = tag;
        bytes.push_back(junk);
        bytes.insert(bytes.end(), show.begin(), show.end());
        Scan scan(bytes);
        std::vector<std::uint64_t> expected;
        for (std::uint64_t at : alone)
            expected.push_back(at + (tag.size() + 1) * 8);
        EXPECT_EQ(positions(scan.source()), expected);
        ASSERT_GE(scan.source().id3v2_size(), tag.size());
        test::TempFile file(bytes);
        auto opened = File::open_for_reading(file.path());
        ASSERT_TRUE(opened);
        EXPECT_EQ(read_file_chapters(*opened.take(), scan.source().id3v2_size()).size(), 30u);
    }
}

TEST(StreamScanner, FramesAfterARunOfFFBytesAreFoundWhateverItsLength)
{
    // Runs of 0xFF are passed many bytes at a time; the frame after one must
    // still be found where it begins, at any bit, at any run length.
    const std::string path = test::fixture_path("cbr-crc.mp3");
    const std::vector<std::uint8_t> show = test::read_file_bytes(path);
    const std::vector<std::uint64_t> alone = entry_positions(path);
    const std::vector<std::uint8_t> tail(show.begin() + static_cast<std::ptrdiff_t>(alone[5] / 8), show.end());
    for (const bool separated : {true, false})
        for (const std::size_t run : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 4093u, 65536u, 1048579u}) {
            SCOPED_TRACE(std::to_string(run) + (separated ? " then 0x12" : " right before the frame"));
            std::vector<std::uint8_t> bytes(run, 0xFF);
            if (separated)
                bytes.push_back(0x12);
            bytes.insert(bytes.end(), tail.begin(), tail.end());
            Scan scan(bytes);
            std::vector<std::uint64_t> expected;
            for (std::size_t k = 5; k < alone.size(); ++k)
                expected.push_back(alone[k] - alone[5] + (run + (separated ? 1 : 0)) * 8);
            EXPECT_EQ(positions(scan.source()), expected);
        }
}

}  // namespace
}  // namespace sondrel
