#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "stream/frame_header.h"
#include "stream/side_info.h"
#include "support/synthetic_frames.h"

namespace sondrel {
namespace {

using test::BitWriter;
using test::SynthFrame;

struct Decoded {
    FrameHeader header;
    SideInfo side;
};

// The frame is written after `offset` junk bits, so no field is byte aligned.
Decoded decode(const SynthFrame& frame, unsigned offset, SideInfo side = {})
{
    BitWriter w;
    w.put_junk(offset);
    write_synth_frame(w, frame);
    std::vector<std::uint8_t> bytes = w.bytes();
    BitCursor cursor{bytes.data(), static_cast<std::uint32_t>(bytes.size()), offset / 8,
                     static_cast<std::uint8_t>(offset % 8), 0};
    Decoded d;
    BitCursor header_cursor = cursor;
    read_header(header_cursor, d.header);
    compute_frame_bits(d.header);
    d.side = side;
    read_side_info(cursor, d.header, d.side);
    return d;
}

TEST(SideInfo, Mpeg1StereoFields)
{
    SynthFrame f;
    f.protection_bit = 0;
    f.main_data_begin = 300;
    f.part2_3_length[0][0] = 1000;
    f.part2_3_length[0][1] = 200;
    f.part2_3_length[1][0] = 30;
    f.part2_3_length[1][1] = 4095;
    f.global_gain[0][0] = 10;
    f.global_gain[0][1] = 20;
    f.global_gain[1][0] = 250;
    f.global_gain[1][1] = 30;
    f.scalefac_compress[1][1] = 15;
    const Decoded d = decode(f, 5);
    EXPECT_EQ(d.side.main_data_begin, 300u);
    EXPECT_EQ(d.side.granules, 2u);
    EXPECT_EQ(d.side.channels, 2u);
    EXPECT_EQ(d.side.granule[1][1].part2_3_length, 4095u);
    EXPECT_EQ(d.side.granule[1][1].scalefac_compress, 15u);
    EXPECT_EQ(d.side.granule[1][0].global_gain, 250u);
    EXPECT_EQ(d.side.used_bits, 1000u + 200 + 30 + 4095);
    // 3336 bits less a 48-bit header and 256 bits of side information.
    EXPECT_EQ(d.side.own_main_data_bits, 3336u - 48 - 256);
    EXPECT_EQ(frame_level(d.side, d.header), 250u);
}

TEST(SideInfo, WindowSwitchingLayoutKeepsTheGainsInPlace)
{
    SynthFrame f;
    f.window_switching = true;
    f.global_gain[0][0] = 1;
    f.global_gain[0][1] = 2;
    f.global_gain[1][0] = 3;
    f.global_gain[1][1] = 199;
    f.part2_3_length[1][1] = 77;
    SideInfo before;
    before.granule[1][1].region0_count = 9;  // absent with window switching
    const Decoded d = decode(f, 3, before);
    EXPECT_EQ(d.side.granule[1][1].window_switching_flag, 1u);
    EXPECT_EQ(d.side.granule[1][1].block_type, 2u);
    EXPECT_EQ(d.side.granule[1][1].region0_count, 9u);
    EXPECT_EQ(d.side.granule[1][1].part2_3_length, 77u);
    EXPECT_EQ(frame_level(d.side, d.header), 199u);
}

TEST(SideInfo, LowSamplingFrequencyLayouts)
{
    SynthFrame stereo = test::mpeg2_frame();
    stereo.main_data_begin = 255;
    stereo.global_gain[0][1] = 140;
    stereo.part2_3_length[0][1] = 100;  // past its 53 bits of scalefactors
    stereo.scalefac_compress[0][1] = 511;
    stereo.part2_3_length[0][0] = 500;
    const Decoded s = decode(stereo, 1);
    EXPECT_EQ(s.side.granules, 1u);
    EXPECT_EQ(s.side.main_data_begin, 255u);
    EXPECT_EQ(s.side.granule[0][1].scalefac_compress, 511u);
    EXPECT_EQ(s.side.used_bits, 600u);
    EXPECT_EQ(s.side.own_main_data_bits, 1664u - 32 - 136);
    EXPECT_EQ(frame_level(s.side, s.header), 140u);

    SynthFrame mono = test::mpeg25_mono_frame();
    mono.global_gain[0][0] = 77;
    mono.global_gain[1][0] = 250;  // no second granule: never read
    mono.part2_3_length[0][0] = mono.part2_3_length[1][0] = 8;
    const Decoded m = decode(mono, 6);
    EXPECT_EQ(m.side.granules, 1u);
    EXPECT_EQ(m.side.channels, 1u);
    EXPECT_EQ(m.side.own_main_data_bits, 576u - 32 - 72);
    EXPECT_EQ(frame_level(m.side, m.header), 77u);
}

TEST(SideInfo, Mpeg1MonoLevelIsTheLargerGranuleGain)
{
    SynthFrame f;
    f.mode = 3;
    f.global_gain[0][0] = 60;
    f.global_gain[1][0] = 61;
    f.global_gain[0][1] = 250;  // second channel does not exist
    f.part2_3_length[0][0] = f.part2_3_length[1][0] = f.part2_3_length[0][1] = 8;
    const Decoded d = decode(f, 0);
    EXPECT_EQ(d.side.channels, 1u);
    EXPECT_EQ(frame_level(d.side, d.header), 61u);
    EXPECT_EQ(d.side.own_main_data_bits, 3336u - 32 - 136);
}

TEST(SideInfo, SilentGranulesAreNoLevel)
{
    // part2_3_length 0, or scalefactors and nothing after them, codes no
    // value whatever the gain (lame writes 210 there); a big_values region,
    // or bits left for the count1 region, does.
    struct Case {
        const char* what;
        SynthFrame frame;
        unsigned part2_3_length, big_values, scalefac_compress;
        bool window_switching;
        bool codes;
    };
    const SynthFrame mpeg1;
    const SynthFrame mpeg2 = test::mpeg2_frame();
    const Case cases[] = {
        {"nothing coded", mpeg1, 0, 0, 15, false, false},
        {"big values", mpeg1, 40, 3, 0, false, true},
        // scalefac_compress 15: slen 4 and 3, 6 x 4 + 5 x 4 + 5 x 3 + 5 x 3 bits.
        {"long-block scalefactors only", mpeg1, 74, 0, 15, false, false},
        {"and a count1 region", mpeg1, 75, 0, 15, false, true},
        // Short blocks: 18 x 4 + 18 x 3 bits.
        {"short-block scalefactors only", mpeg1, 126, 0, 15, true, false},
        {"short blocks and a count1 region", mpeg1, 127, 0, 15, true, true},
        // MPEG-2 scalefac_compress 399: slen 4 4 3 3 over 6 5 5 5 bands.
        {"MPEG-2 scalefactors only", mpeg2, 74, 0, 399, false, false},
        {"MPEG-2 and a count1 region", mpeg2, 75, 0, 399, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SynthFrame f = c.frame;
        f.mode = 0;  // stereo: no intensity-coded channel
        f.window_switching = c.window_switching;
        f.global_gain[0][0] = 210;
        f.global_gain[0][1] = f.global_gain[1][0] = f.global_gain[1][1] = 120;
        f.part2_3_length[0][1] = f.part2_3_length[1][0] = f.part2_3_length[1][1] = 8;
        f.part2_3_length[0][0] = c.part2_3_length;
        f.big_values[0][0] = c.big_values;
        f.scalefac_compress[0][0] = c.scalefac_compress;
        const Decoded d = decode(f, 3);
        EXPECT_EQ(granule_codes_values(d.side, d.header, 0, 0), c.codes);
        EXPECT_EQ(frame_level(d.side, d.header), c.codes ? 210u : 120u);
        // The scan's own read comes to the same level.
        BitWriter w;
        write_synth_frame(w, f);
        const std::vector<std::uint8_t> bytes = w.bytes();
        SideInfo gains;
        read_level_fields(BitReader(bytes.data(), 0), d.header, gains);
        EXPECT_EQ(frame_level(gains, d.header), frame_level(d.side, d.header));
    }
    // Scalefactor groups reused from the first granule (scfsi) are not sent
    // again in the second: 6 x 4 + 5 x 4 bits fewer.
    {
        SynthFrame f;
        f.mode = 0;
        f.scfsi[0] = 0b1100;
        f.global_gain[0][0] = f.global_gain[0][1] = f.global_gain[1][1] = 120;
        f.part2_3_length[0][0] = f.part2_3_length[0][1] = f.part2_3_length[1][1] = 8;
        f.global_gain[1][0] = 210;
        f.scalefac_compress[1][0] = 15;
        for (const auto& [bits, codes] : {std::pair{30u, false}, std::pair{31u, true}}) {
            f.part2_3_length[1][0] = bits;
            const Decoded d = decode(f, 1);
            EXPECT_EQ(granule_codes_values(d.side, d.header, 1, 0), codes) << bits;
            // In the first granule the same fields send every group (74 bits).
            SideInfo first = d.side;
            first.granule[0][0] = first.granule[1][0];
            EXPECT_FALSE(granule_codes_values(first, d.header, 0, 0));
        }
    }
    // Intensity stereo changes the table of the right channel only.
    {
        SynthFrame f = test::mpeg2_frame();
        f.mode = 1;
        f.mode_extension = 1;
        f.scalefac_compress[0][0] = f.scalefac_compress[0][1] = 399;
        f.part2_3_length[0][0] = f.part2_3_length[0][1] = 74;  // 74 bits: the left channel's scalefactors
        const Decoded d = decode(f, 2);
        EXPECT_FALSE(granule_codes_values(d.side, d.header, 0, 0));
        // There 399 halved is 199: slen 1 0 3 over 6 6 6 bands, 24 bits.
        EXPECT_TRUE(granule_codes_values(d.side, d.header, 0, 1));
    }

    // All granules silent: the frame is level 0.
    SynthFrame silent;
    silent.global_gain[0][0] = silent.global_gain[0][1] = silent.global_gain[1][0] = silent.global_gain[1][1] = 210;
    const Decoded d = decode(silent, 0);
    EXPECT_EQ(frame_level(d.side, d.header), 0u);
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

// The wide-read decoders must agree with the row walk on every bit pattern.
TEST(SideInfo, WideReadsAgreeWithTheRowWalk)
{
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(64);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        // A valid header of a random layout in front.
        const unsigned id = random() % 2;
        const unsigned mode = random() % 4;
        const unsigned protection = random() % 2;
        bytes[0] = 0xFF;
        bytes[1] = static_cast<std::uint8_t>(0xE0 | 0x10 | id << 3 | 1 << 1 | protection);
        bytes[2] = 0x90;
        bytes[3] = static_cast<std::uint8_t>(mode << 6);
        SCOPED_TRACE(round);

        FrameHeader by_table;
        FrameHeader wide;
        BitReader table_reader(bytes.data(), 0);
        read_header_by_table(table_reader, by_table);
        BitReader wide_reader(bytes.data(), 0);
        read_header(wide_reader, wide);
        ASSERT_EQ(std::memcmp(&by_table, &wide, sizeof wide), 0);
        compute_frame_bits(wide);

        SideInfo walked;
        BitCursor cursor{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 0};
        read_side_info(cursor, wide, walked);
        SideInfo fast;
        read_side_info(BitReader(bytes.data(), 0), wide, fast);
        SideInfo gains;
        read_level_fields(BitReader(bytes.data(), 0), wide, gains);
        ASSERT_EQ(std::memcmp(&walked, &fast, sizeof fast), 0);
        ASSERT_EQ(frame_level(gains, wide), frame_level(walked, wide));
        for (unsigned gr = 0; gr < walked.granules; ++gr)
            for (unsigned ch = 0; ch < walked.channels; ++ch)
                ASSERT_EQ(gains.granule[gr][ch].global_gain, walked.granule[gr][ch].global_gain);
    }
}

}  // namespace
}  // namespace sondrel
