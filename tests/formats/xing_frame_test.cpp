#include <gtest/gtest.h>

#include <vector>

#include "formats/crc16_arc.h"
#include "formats/xing_frame.h"
#include "stream/encoder_info.h"
#include "support/main_data_checker.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// lame wrote both CRCs of its tag: ours must give the same values.
TEST(XingFrame, LameTagCrcsMatchLamesOwn)
{
    for (const char* name : {"vbr-xing.mp3", "cbr-320.mp3"}) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> bytes = test::read_file_bytes(test::fixture_path(name));
        const std::vector<test::CheckedFrame> frames = test::check_main_data(bytes);
        ASSERT_TRUE(frames.front().info_tag);
        const std::size_t tag = frames.front().offset;
        const std::size_t lame = tag + 36 + 120;  // MPEG-1 stereo
        const std::uint16_t tag_crc = static_cast<std::uint16_t>(bytes[lame + 34] << 8 | bytes[lame + 35]);
        EXPECT_EQ(lame_crc16(0, bytes.data() + tag, 190), tag_crc);
        const std::uint16_t music_crc = static_cast<std::uint16_t>(bytes[lame + 32] << 8 | bytes[lame + 33]);
        const std::size_t music_start = frames[1].offset;
        // The music runs to the file's end, less an ID3v1 tag.
        std::size_t end = bytes.size();
        if (end >= 128 && bytes[end - 128] == 'T' && bytes[end - 127] == 'A' && bytes[end - 126] == 'G')
            end -= 128;
        EXPECT_EQ(lame_crc16(0, bytes.data() + music_start, end - music_start), music_crc);
    }
}

TEST(XingFrame, SlicedCrcAgreesWithBytewise)
{
    std::vector<std::uint8_t> bytes(1000);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(k * 131 + 7);
    // Any split gives the same CRC: the sliced and the byte-wise paths meet.
    const std::uint16_t whole = lame_crc16(0, bytes.data(), bytes.size());
    for (std::size_t split : {1u, 3u, 7u, 8u, 9u, 500u, 999u})
        EXPECT_EQ(lame_crc16(lame_crc16(0, bytes.data(), split), bytes.data() + split, bytes.size() - split), whole)
            << split;
}

TEST(XingFrame, SeekTableStaysTrueBeyondFourGibibytes)
{
    // 10.9 million frames of 417 bytes: 4.5 GB.
    SeekTableSampler table;
    const std::uint64_t frames = 10900000;
    for (std::uint64_t k = 0; k < frames; ++k)
        table.add(k * 417);
    XingFields fields;
    table.fill(frames * 417, fields);
    EXPECT_EQ(table.frames(), frames);
    EXPECT_FALSE(fields.has_bytes);
    // Every entry is its percent of the file in 256ths, rounded down, and
    // off by at most the samples' spacing more.
    for (std::size_t k = 0; k < fields.toc.size(); ++k) {
        const double exact = static_cast<double>(k) * 256.0 / 100;
        EXPECT_LE(fields.toc[k], exact) << k;
        EXPECT_GE(fields.toc[k], exact - 1.5) << k;
    }

    SeekTableSampler small;
    for (std::uint64_t k = 0; k < 1000; ++k)
        small.add(k * 417);
    XingFields exact;
    small.fill(1000 * 417, exact);
    EXPECT_TRUE(exact.has_bytes);
    EXPECT_EQ(exact.bytes, 417000u);
    EXPECT_EQ(exact.toc[50], 128u);
}

TEST(XingFrame, WithoutTheByteCountTheLaterFieldsMoveUp)
{
    // As a reader that walks the flags finds them: the frame count, and the
    // LAME tag's delay and padding, right after the fields that are there.
    FrameHeader like;
    like.syncword = 0x7FF;
    like.version_ext = 1;
    like.ID = 1;
    like.layer = 1;
    like.protection_bit = 1;
    like.bitrate_index = 9;
    like.mode = 1;
    for (const bool has_bytes : {true, false}) {
        SCOPED_TRACE(has_bytes);
        XingFields fields;
        fields.frames = 123456;
        fields.has_bytes = has_bytes;
        fields.bytes = 777;
        fields.lame_tag = true;
        fields.encoder_delay = 1152;
        fields.end_padding = 300;
        OutputFrame frame;
        build_xing_frame(like, fields, frame);
        EncoderInfo info;
        ASSERT_TRUE(parse_encoder_info(frame.bytes.data(), frame.size, frame.header, info));
        EXPECT_EQ(info.frame_count, 123456u);
        EXPECT_EQ(info.has_byte_count, has_bytes);
        EXPECT_EQ(info.encoder_delay, 1152u);
        EXPECT_EQ(info.end_padding, 300u);
    }
}

}  // namespace
}  // namespace sondrel
