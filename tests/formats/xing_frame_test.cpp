#include <gtest/gtest.h>

#include <vector>

#include "formats/xing_frame.h"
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

}  // namespace
}  // namespace sondrel
