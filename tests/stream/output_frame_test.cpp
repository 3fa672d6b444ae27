#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "stream/bit_cursor.h"
#include "stream/frame_header.h"
#include "stream/gain_step.h"
#include "stream/output_frame.h"
#include "support/synthetic_frames.h"

namespace sondrel {
namespace {

OutputFrame frame_from(const test::SynthFrame& synth)
{
    test::BitWriter w;
    write_synth_frame(w, synth);
    OutputFrame f;
    std::copy(w.bytes().begin(), w.bytes().end(), f.bytes.begin());
    f.size = static_cast<std::uint16_t>(w.bytes().size());
    BitReader reader(f.bytes.data(), 0);
    read_header(reader, f.header);
    compute_frame_bits(f.header);
    read_side_info(BitReader(f.bytes.data(), 0), f.header, f.side);
    return f;
}

// The gains as a fresh read of the bytes finds them.
std::vector<unsigned> gains_in_bytes(const OutputFrame& f)
{
    SideInfo side;
    read_side_info(BitReader(f.bytes.data(), 0), f.header, side);
    std::vector<unsigned> gains;
    for (unsigned gr = 0; gr < side.granules; ++gr)
        for (unsigned ch = 0; ch < side.channels; ++ch)
            gains.push_back(side.granule[gr][ch].global_gain);
    return gains;
}

TEST(OutputFrame, TargetLevels)
{
    struct Case {
        std::vector<unsigned> gains;  // [gr0 ch0, gr0 ch1, gr1 ch0, gr1 ch1]
        std::int32_t target;
        std::vector<unsigned> shifted;
        unsigned silent = 0;  // granules that code no values, by the bits of their index
    };
    // Every gain moves by the step that brings the largest to the target,
    // clamped to 0..255.
    const Case cases[] = {
        {{150, 8, 100, 240}, 230, {140, 0, 90, 230}},
        {{150, 8, 100, 240}, 250, {160, 18, 110, 250}},
        {{150, 8, 100, 240}, 255, {165, 23, 115, 255}},
        {{150, 8, 100, 240}, 0, {0, 0, 0, 0}},
        // Largest 250, target 240: all drop by 10, and the 8 becomes 0.
        {{150, 8, 250, 150}, 240, {140, 0, 240, 140}},
        // Largest 150, target 160: all rise by 10.
        {{150, 8, 150, 150}, 160, {160, 18, 160, 160}},
        // Largest 250, target 255: all rise by 5.
        {{250, 8, 150, 150}, 255, {255, 13, 155, 155}},
        // A silent granule's 210 is no level, but it moves with the others:
        // the shift stays exact.
        {{150, 210, 100, 120}, 156, {156, 216, 106, 126}, 0b0010},
        {{150, 210, 100, 120}, 140, {140, 200, 90, 110}, 0b0010},
        // A frame of silence is level 0; raising it moves every gain.
        {{210, 210, 210, 210}, 3, {213, 213, 213, 213}, 0b1111},
        // A target past the field's ends still moves every gain by its
        // whole difference: silence made softer, a raise beyond 255.
        {{210, 210, 210, 210}, -2, {208, 208, 208, 208}, 0b1111},
        {{150, 8, 100, 240}, 300, {210, 68, 160, 255}},
        // A gain of 0 is silence and stays so, as mp3gain keeps it.
        {{150, 0, 100, 0}, 152, {152, 0, 102, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        test::SynthFrame synth;
        synth.global_gain[0][0] = c.gains[0];
        synth.global_gain[0][1] = c.gains[1];
        synth.global_gain[1][0] = c.gains[2];
        synth.global_gain[1][1] = c.gains[3];
        for (unsigned k = 0; k < 4; ++k)
            synth.part2_3_length[k / 2][k % 2] = (c.silent >> k & 1) != 0 ? 0 : 77;
        OutputFrame f = frame_from(synth);
        // Silence stays silence, at level 0.
        EXPECT_EQ(apply_target_level(f, c.target), c.silent == 0b1111 ? 0 : std::clamp(c.target, 0, 255));
        EXPECT_EQ(gains_in_bytes(f), c.shifted);
        // Nothing but the gains changed.
        SideInfo side;
        read_side_info(BitReader(f.bytes.data(), 0), f.header, side);
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_EQ(side.granule[k / 2][k % 2].part2_3_length, synth.part2_3_length[k / 2][k % 2]);
    }
}

TEST(OutputFrame, KeepOrOwnLevelLeavesTheBytes)
{
    test::SynthFrame synth;
    synth.global_gain[1][1] = 200;
    synth.part2_3_length[1][1] = 8;
    for (std::int32_t target : {kKeepLevel, 200}) {
        OutputFrame f = frame_from(synth);
        const auto before = f.bytes;
        EXPECT_EQ(apply_target_level(f, target), 200u);
        EXPECT_EQ(f.bytes, before);
    }
}

TEST(OutputFrame, SilenceAndCarriers)
{
    test::SynthFrame synth;
    synth.main_data_begin = 100;
    synth.part2_3_length[0][0] = 900;
    synth.global_gain[0][0] = 170;
    synth.scalefac_compress[0][0] = 9;
    OutputFrame f = frame_from(synth);
    silence(f);
    SideInfo side;
    read_side_info(BitReader(f.bytes.data(), 0), f.header, side);
    EXPECT_EQ(side.main_data_begin, 0u);
    EXPECT_EQ(side.used_bits, 0u);
    EXPECT_EQ(frame_level(side, f.header), 0u);
    EXPECT_EQ(side.granule[0][0].scalefac_compress, 0u);

    // Silencing keeps the private bits of every layout.
    for (test::SynthFrame s : {test::SynthFrame{}, test::mpeg2_frame(), test::mpeg25_mono_frame()}) {
        const unsigned width = s.id == 1 ? (s.mode == 3 ? 5 : 3) : (s.mode == 3 ? 1 : 2);
        s.private_bits = (1u << width) - 1;  // all ones: a row written a bit early shows
        s.main_data_begin = 7;
        s.part2_3_length[0][0] = 40;
        OutputFrame g = frame_from(s);
        silence(g);
        SideInfo read;
        read_side_info(BitReader(g.bytes.data(), 0), g.header, read);
        EXPECT_EQ(read.private_bits, s.private_bits) << "ID " << s.id << " mode " << s.mode;
        EXPECT_EQ(read.main_data_begin, 0u);
        EXPECT_EQ(read.used_bits, 0u);
    }

    OutputFrame carrier;
    ASSERT_TRUE(make_carrier(f.header, 500, carrier));
    EXPECT_GE(carrier.area_bytes(), 500u);
    EXPECT_EQ(carrier.header.sampling_frequency, f.header.sampling_frequency);
    EXPECT_EQ(carrier.header.mode, f.header.mode);
    // The smallest: one bitrate lower would not hold 500 bytes.
    EXPECT_EQ(carrier.header.bitrate_index, 11u);  // 192 kbit/s: 626 bytes
    EXPECT_EQ(carrier.free_tail_bytes(), carrier.area_bytes());
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

// Random side information behind a valid header of a random layout (MPEG-1
// or -2, any mode, CRC or not, window switching as the bits fall).
OutputFrame random_frame(std::uint32_t& seed)
{
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    OutputFrame f;
    for (std::size_t k = 0; k < 64; ++k)
        f.bytes[k] = static_cast<std::uint8_t>(next() >> 16);
    const unsigned id = (next() >> 20) % 2;
    const unsigned mode = (next() >> 20) % 4;
    const unsigned protection = (next() >> 20) % 2;
    f.bytes[0] = 0xFF;
    f.bytes[1] = static_cast<std::uint8_t>(0xE0 | 0x10 | id << 3 | 1 << 1 | protection);
    f.bytes[2] = 0x90;
    f.bytes[3] = static_cast<std::uint8_t>(mode << 6);
    BitReader reader(f.bytes.data(), 0);
    read_header(reader, f.header);
    compute_frame_bits(f.header);
    f.size = 64;
    read_side_info(BitReader(f.bytes.data(), 0), f.header, f.side);
    return f;
}

// The side information as the row walk reads it back from the bytes.
SideInfo rows_of(OutputFrame f)
{
    SideInfo side;
    BitCursor cursor{f.bytes.data(), 64, 0, 0, 0};
    read_side_info(cursor, f.header, side);
    return side;
}

TEST(OutputFrame, RewritersChangeOnlyTheirFieldsInEveryLayout)
{
    std::uint32_t seed = 7;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        OutputFrame f = random_frame(seed);
        const SideInfo before = rows_of(f);

        SideInfo expected = before;
        for (unsigned gr = 0; gr < f.side.granules; ++gr)
            for (unsigned ch = 0; ch < f.side.channels; ++ch)
                expected.granule[gr][ch].global_gain = f.side.granule[gr][ch].global_gain =
                    static_cast<std::uint16_t>((seed >> (gr * 2 + ch)) & 0xFF);
        rewrite_global_gain(f);
        SideInfo after = rows_of(f);
        ASSERT_EQ(std::memcmp(&after, &expected, sizeof after), 0);

        silence(f);
        after = rows_of(f);
        expected.main_data_begin = 0;
        expected.used_bits = 0;
        for (unsigned gr = 0; gr < f.side.granules; ++gr)
            for (unsigned ch = 0; ch < f.side.channels; ++ch) {
                GranuleInfo& g = expected.granule[gr][ch];
                g.part2_3_length = g.global_gain = g.scalefac_compress = 0;
            }
        ASSERT_EQ(std::memcmp(&after, &expected, sizeof after), 0);
    }
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

TEST(OutputFrame, ACarrierIsTheSmallestFrameThatHoldsTheArea)
{
    // MPEG-1 stereo 44.1 kHz: 128 kbit/s is 417 bytes unpadded, 418 padded,
    // of which 4 + 32 are header and side information.
    OutputFrame like = frame_from(test::SynthFrame{});
    const struct {
        std::size_t area;
        unsigned bitrate_index;
        unsigned padding;
    } cases[] = {{381, 9, 0}, {382, 9, 1}, {383, 10, 0}, {1, 1, 0}};
    for (const auto& c : cases) {
        OutputFrame carrier;
        ASSERT_TRUE(make_carrier(like.header, c.area, carrier)) << c.area;
        EXPECT_EQ(carrier.header.bitrate_index, c.bitrate_index) << c.area;
        EXPECT_EQ(carrier.header.padding_bit, c.padding) << c.area;
        EXPECT_GE(carrier.area_bytes(), c.area);
    }
    // ffmpeg skips a first frame whose header differs from the next one's in
    // more than bitrate, padding, CRC and private bit as junk.
    like.header.copyright = like.header.original_copy = 1;
    like.header.emphasis = 1;
    OutputFrame carrier;
    ASSERT_TRUE(make_carrier(like.header, 100, carrier));
    auto word = [](const OutputFrame& f) {
        return std::uint32_t{f.bytes[0]} << 24 | std::uint32_t{f.bytes[1]} << 16 | std::uint32_t{f.bytes[2]} << 8 | f.bytes[3];
    };
    OutputFrame marked = frame_from(test::SynthFrame{});
    marked.header = like.header;
    BitCursor cursor{marked.bytes.data(), static_cast<std::uint32_t>(marked.bytes.size()), 0, 0, 0};
    write_header_word(cursor, marked.header);
    constexpr std::uint32_t kFfmpegSameStream = 0xFFFE0CCF;
    EXPECT_EQ(word(carrier) & kFfmpegSameStream, word(marked) & kFfmpegSameStream);
}

TEST(OutputFrame, TheBytesAGrownFrameGainsAreZero)
{
    // Whatever the buffer held past the frame: a save is the same from run to run.
    OutputFrame f = frame_from(test::SynthFrame{});
    const std::size_t before = f.size;
    std::fill(f.bytes.begin() + static_cast<std::ptrdiff_t>(before), f.bytes.end(), std::uint8_t{0xAA});
    ASSERT_TRUE(grow_frame(f, 12, 0));
    ASSERT_GT(f.size, before);
    for (std::size_t k = before; k < f.size; ++k)
        ASSERT_EQ(f.bytes[k], 0) << k;
    EXPECT_EQ(f.header.bitrate_index, 12u);
}

}  // namespace
}  // namespace sondrel
