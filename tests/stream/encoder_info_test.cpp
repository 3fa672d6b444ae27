/*
 * Builds frames that carry a Xing, Info or VBRI tag and checks what parse_encoder_info reads out
 * of them. xing_tag lays out a tag's bytes, and frame_with writes them over a synthetic frame and
 * decodes its header, since the parser needs both. The last test covers input that has no tag or
 * is cut short.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stream/encoder_info.h"
#include "stream/frame_header.h"
#include "support/synthetic_frames.h"

namespace sondrel {
namespace {

using test::BitWriter;
using test::SynthFrame;

struct Built {
    std::vector<std::uint8_t> bytes;
    FrameHeader header;
};

// Lays the tag over the frame's own bytes, starting at byte offset at. The copy does not grow the
// frame, so the tag must end within it: the longest one here is 144 bytes, which from 36 ends at
// 180 of 417.
Built frame_with(const SynthFrame& f, std::size_t at, const std::vector<std::uint8_t>& tag)
{
    BitWriter w;
    write_synth_frame(w, f);
    Built b{w.bytes(), {}};
    std::copy(tag.begin(), tag.end(), b.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    BitCursor cursor{b.bytes.data(), static_cast<std::uint32_t>(b.bytes.size()), 0, 0, 0};
    read_header(cursor, b.header);
    compute_frame_bits(b.header);
    return b;
}

void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<std::uint8_t>(x >> s));
}

std::vector<std::uint8_t> xing_tag(const char* id, std::uint32_t flags, bool lame, unsigned delay, unsigned padding)
{
    std::vector<std::uint8_t> t(id, id + 4);
    put32(t, flags);
    if (flags & 1)
        put32(t, 1234);  // frames
    if (flags & 2)
        put32(t, 56789);  // bytes
    if (flags & 4)
        t.insert(t.end(), 100, 0);
    if (flags & 8)
        put32(t, 50);
    if (lame) {
        const char* version = "LAME3.100";
        t.insert(t.end(), version, version + 9);
        t.insert(t.end(), 12, 0);  // method .. ABR bitrate
        // Delay and padding take 12 bits each in three bytes, so both must be below 4096: 576
        // (0x240) and 1658 (0x67A) become 0x24, 0x06, 0x7A.
        t.push_back(static_cast<std::uint8_t>(delay >> 4));
        t.push_back(static_cast<std::uint8_t>((delay & 0xF) << 4 | padding >> 8));
        t.push_back(static_cast<std::uint8_t>(padding));
    }
    return t;
}

TEST(EncoderInfo, XingWithLameExtension)
{
    SynthFrame f;
    f.protection_bit = 0;  // the tag still sits at 4 + 32 bytes
    const Built b = frame_with(f, 36, xing_tag("Xing", 0xF, true, 576, 1658));
    EncoderInfo info;
    ASSERT_TRUE(parse_encoder_info(b.bytes.data(), b.bytes.size(), b.header, info));
    EXPECT_EQ(info.kind, EncoderInfo::Kind::xing);
    EXPECT_TRUE(info.has_frame_count);
    EXPECT_EQ(info.frame_count, 1234u);
    EXPECT_EQ(info.byte_count, 56789u);
    ASSERT_TRUE(info.has_delay_padding);
    EXPECT_EQ(info.encoder_delay, 576u);
    EXPECT_EQ(info.end_padding, 1658u);
}

TEST(EncoderInfo, InfoTagInAMonoLowRateFrameWithoutExtension)
{
    SynthFrame f = test::mpeg2_frame();
    f.mode = 3;
    // Mono at the low rates has 9 bytes of side information where MPEG-1 stereo has 32, so the tag
    // starts at 13.
    const Built b = frame_with(f, 4 + 9, xing_tag("Info", 0x1, false, 0, 0));
    EncoderInfo info;
    ASSERT_TRUE(parse_encoder_info(b.bytes.data(), b.bytes.size(), b.header, info));
    EXPECT_EQ(info.kind, EncoderInfo::Kind::info);
    EXPECT_EQ(info.frame_count, 1234u);
    EXPECT_FALSE(info.has_byte_count);
    EXPECT_FALSE(info.has_delay_padding);
}

TEST(EncoderInfo, Vbri)
{
    std::vector<std::uint8_t> tag{'V', 'B', 'R', 'I', 0, 1, 0x02, 0x40, 0, 75};
    // The byte count comes before the frame count here, the other way round from a Xing tag.
    put32(tag, 99999);
    put32(tag, 321);
    const Built b = frame_with(SynthFrame{}, 36, tag);
    EncoderInfo info;
    ASSERT_TRUE(parse_encoder_info(b.bytes.data(), b.bytes.size(), b.header, info));
    EXPECT_EQ(info.kind, EncoderInfo::Kind::vbri);
    EXPECT_EQ(info.encoder_delay, 576u);
    EXPECT_EQ(info.byte_count, 99999u);
    EXPECT_EQ(info.frame_count, 321u);
}

TEST(EncoderInfo, AudioFramesAndShortBuffersAreNotTags)
{
    const Built audio = frame_with(SynthFrame{}, 36, {});
    EncoderInfo info;
    info.encoder_delay = 7;
    EXPECT_FALSE(parse_encoder_info(audio.bytes.data(), audio.bytes.size(), audio.header, info));
    // A frame without a tag must leave the caller's values as they were.
    EXPECT_EQ(info.encoder_delay, 7u);

    const Built tagged = frame_with(SynthFrame{}, 36, xing_tag("Xing", 0xF, true, 1, 2));
    // 38 bytes end after two of the id's four letters.
    EXPECT_FALSE(parse_encoder_info(tagged.bytes.data(), 38, tagged.header, info));
    // Cut inside the fields: the tag is known, the missing values are not.
    ASSERT_TRUE(parse_encoder_info(tagged.bytes.data(), 48, tagged.header, info));
    // The 48 bytes are 36 before the tag and 4 each for id, flags and frame count.
    EXPECT_TRUE(info.has_frame_count);
    EXPECT_FALSE(info.has_delay_padding);
}

}  // namespace
}  // namespace sondrel
