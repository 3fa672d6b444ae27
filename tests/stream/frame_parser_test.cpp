/*
 * Writes synthetic streams bit by bit, parses them back from temporary files, and compares the
 * reported frames with offsets noted while writing. Most cases go through one helper that
 * alternates between taking frames and refilling the ring until the file runs out; the others
 * drive the parser by hand to look at its state between calls. The order matters throughout: the
 * parser has nothing to work on until a fill has put data in the ring, and again after a seek.
 * Offsets count bits from the start of the file, so frames need not begin on a byte.
 */
#include <gtest/gtest.h>

#include <vector>

#include "stream/file.h"
#include "stream/frame_parser.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::BitWriter;
using test::SynthFrame;

// A copy of what the parser held at one found frame; the parser's own fields change with the next
// frame. The level is 0 for layers other than Layer III.
struct Found {
    std::uint64_t start_bits;
    std::uint16_t layer;
    std::uint16_t level;
    std::uint32_t in_step;
};

struct ParseResult {
    std::vector<Found> frames;
    int passed_over = 0;
};

// Refills only when the parser asks for data. A passed-over position is counted and parsing goes
// on; a found frame is copied out before the next call.
ParseResult parse_all(const std::vector<std::uint8_t>& bytes, std::size_t ring_bytes = 8000)
{
    test::TempFile temp(bytes);
    auto file = File::open_for_reading(temp.path()).take();
    auto parser = create_frame_parser(ring_bytes, false);
    ParseResult result;
    if (!file || !parser) {
        ADD_FAILURE() << "cannot set up the parser";
        return result;
    }
    fill(*parser, *file);
    for (;;) {
        const ParseStatus status = next_frame(*parser);
        if (status == kNeedMoreData) {
            // The end of the file shows here, as a fill that returns 0. A frame still waiting for
            // its last bytes at that point is not in the result.
            if (!fill(*parser, *file))
                break;
        } else if (status == kPassedOver) {
            ++result.passed_over;
        } else {
            const bool layer3 = parser->header.layer == kLayerCodeIII;
            result.frames.push_back({parser->frame_start_bits, parser->header.layer,
                                     layer3 ? frame_level(parser->side_info, parser->header) : std::uint16_t{0},
                                     parser->in_step_count});
        }
    }
    return result;
}

// A frame whose level is gain: the one granule that codes values has it.
SynthFrame frame_with_gain(unsigned gain)
{
    SynthFrame f;
    f.global_gain[0][0] = f.global_gain[0][1] = f.global_gain[1][0] = 0;
    f.global_gain[1][1] = gain;
    // A granule without main data has no say in the frame's level, so the length must not be 0 for
    // the gain to count.
    f.part2_3_length[1][1] = 8;
    return f;
}

TEST(FrameParser, FindsFramesAtOddBitOffsetsPastJunk)
{
    BitWriter w;
    std::vector<std::uint64_t> expected;
    const std::uint64_t junk[] = {13, 0, 5, 0, 7, 1};
    for (std::uint64_t bits : junk) {
        w.put_junk(bits);
        expected.push_back(w.bit_count());
        // The offset is already in the list, so the first frame gets gain 1, the second 2, which
        // ties each level to its position.
        write_synth_frame(w, frame_with_gain(static_cast<unsigned>(expected.size())));
    }
    const ParseResult result = parse_all(w.bytes());
    ASSERT_EQ(result.frames.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(result.frames[k].start_bits, expected[k]) << k;
        EXPECT_EQ(result.frames[k].level, k + 1) << k;
    }
    // In step: only frames that begin exactly where the previous one ended.
    EXPECT_EQ(result.frames[0].in_step, 0u);
    // The count is a running total that a gap leaves as it is: frame 1 follows directly and makes
    // it 1, frame 2 comes after 5 junk bits and keeps 1, frame 3 makes it 2.
    EXPECT_EQ(result.frames[1].in_step, 1u);
    EXPECT_EQ(result.frames[2].in_step, 1u);
    EXPECT_EQ(result.frames[3].in_step, 2u);
}

// The start of the file counts like the end of a previous frame, so the very first frame is
// already in step.
TEST(FrameParser, FrameAtBitZeroIsInStep)
{
    BitWriter w;
    write_synth_frame(w, SynthFrame{});
    write_synth_frame(w, SynthFrame{});
    const ParseResult result = parse_all(w.bytes());
    ASSERT_EQ(result.frames.size(), 2u);
    EXPECT_EQ(result.frames[0].in_step, 1u);
    EXPECT_EQ(result.frames[1].in_step, 2u);
}

TEST(FrameParser, SyncFollowedByEightOnesIsNoSync)
{
    BitWriter w;
    w.put(0x7FF, 11);
    w.put(0xFF, 8);
    // Brings the junk to 11 + 8 + 13 = 32 bits, so the real frame starts at bit 32.
    w.put(0, 13);
    const std::uint64_t start = w.bit_count();
    write_synth_frame(w, SynthFrame{});
    const ParseResult result = parse_all(w.bytes());
    ASSERT_EQ(result.frames.size(), 1u);
    EXPECT_EQ(result.frames[0].start_bits, start);
}

TEST(FrameParser, InvalidHeaderCostsOneBit)
{
    BitWriter w;
    // A free-format header (bitrate index 0) is refused.
    w.put(0x7FF, 11);
    // MPEG-1, Layer III, no CRC: valid fields, so that the bitrate index in the zeros below is
    // what gets the header refused.
    w.put(0b11011, 5);
    w.put(0, 16);
    write_synth_frame(w, SynthFrame{});

    test::TempFile temp(w.bytes());
    auto file = File::open_for_reading(temp.path()).take();
    ASSERT_TRUE(file);
    auto parser = create_frame_parser(8000, false);
    fill(*parser, *file);
    EXPECT_EQ(next_frame(*parser), kPassedOver);
    // The search resumes one bit on, not past the refused header, because a real sync may begin
    // inside it.
    EXPECT_EQ(parser->position_bits, 1u);
    EXPECT_EQ(parser->in_step_count, 0u);
    ParseStatus status;
    while ((status = next_frame(*parser)) == kPassedOver) {
    }
    ASSERT_EQ(status, kFrameFound);
    EXPECT_EQ(parser->frame_start_bits, 32u);
    EXPECT_EQ(parser->in_step_count, 0u);
}

// 120 frames of 417 bytes through an 8000-byte ring after 3 junk bits: many
// frames straddle the ring's end, and their side information must still be
// read right.
TEST(FrameParser, FramesSplitAtTheRingEnd)
{
    BitWriter w;
    w.put_junk(3);
    std::vector<std::uint64_t> expected;
    // Gains 1 to 120 all differ and fit the 8-bit field, so side information read from the wrong
    // place in the ring shows up as a wrong level.
    for (unsigned k = 0; k < 120; ++k) {
        expected.push_back(w.bit_count());
        write_synth_frame(w, frame_with_gain(k + 1));
    }
    const ParseResult result = parse_all(w.bytes(), 8000);
    ASSERT_EQ(result.frames.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(result.frames[k].start_bits, expected[k]) << k;
        EXPECT_EQ(result.frames[k].level, k + 1) << k;
    }
}

TEST(FrameParser, TruncatedLastFrameIsNotReturned)
{
    BitWriter w;
    write_synth_frame(w, SynthFrame{});
    write_synth_frame(w, SynthFrame{});
    std::vector<std::uint8_t> bytes = w.bytes();
    // Leaves 734 of 834 bytes: the second frame has its header and side information but only 317
    // of its 417 bytes.
    bytes.resize(bytes.size() - 100);
    const ParseResult result = parse_all(bytes);
    ASSERT_EQ(result.frames.size(), 1u);
    EXPECT_EQ(result.frames[0].start_bits, 0u);
}

TEST(FrameParser, LastFrameAtAnOddBitOffsetIsFound)
{
    // With 1 to 7 junk bits the last frame ends inside the file's final byte, so a length check in
    // whole bytes could lose it.
    for (unsigned junk = 1; junk < 8; ++junk) {
        SCOPED_TRACE(junk);
        BitWriter w;
        w.put_junk(junk);
        write_synth_frame(w, SynthFrame{});
        write_synth_frame(w, SynthFrame{});
        EXPECT_EQ(parse_all(w.bytes()).frames.size(), 2u);
    }
}

TEST(FrameParser, JunkLongerThanTheBufferedData)
{
    BitWriter w;
    // 160005 bits, two and a half times the ring, so the parser must give up junk to make room and
    // still keep the absolute bit position.
    w.put_junk(20000 * 8 + 5);
    const std::uint64_t start = w.bit_count();
    write_synth_frame(w, SynthFrame{});
    write_synth_frame(w, SynthFrame{});
    const ParseResult result = parse_all(w.bytes(), 8000);
    ASSERT_EQ(result.frames.size(), 2u);
    EXPECT_EQ(result.frames[0].start_bits, start);
    EXPECT_EQ(result.frames[1].start_bits, start + 3336);
}

// Junk can decode as a header of a frame longer than 2000 bytes (MPEG-2.5
// Layer II at 160 kbit/s is 2880). Waiting for it must never stop the
// reading while frames follow.
TEST(FrameParser, LongFrameNeverEndsTheStream)
{
    BitWriter w;
    SynthFrame big = test::mpeg25_mono_frame();
    // This is the header's layer code, in which 2 means Layer II.
    big.layer = 2;
    big.bitrate_index = 14;
    std::size_t layer3_frames = 0;
    for (unsigned k = 0; k < 40; ++k) {
        // Runs of 1 to 7 short frames put the long ones at varying places in the ring.
        for (unsigned j = 0; j <= k % 7; ++j) {
            write_synth_frame(w, SynthFrame{});
            ++layer3_frames;
        }
        write_synth_frame(w, big);
    }
    // A frame after the last long one shows that reading went on past it; the Layer III total is
    // 155 + 1 = 156.
    write_synth_frame(w, SynthFrame{});
    ++layer3_frames;
    const ParseResult result = parse_all(w.bytes(), 8000);
    std::size_t found3 = 0;
    std::size_t found2 = 0;
    for (const Found& f : result.frames)
        (f.layer == kLayerCodeIII ? found3 : found2)++;
    EXPECT_EQ(found3, layer3_frames);
    EXPECT_EQ(found2, 40u);
}

TEST(FrameParser, RingSizeIsClamped)
{
    // Sizes below 8000 are raised to it, sizes above the maximum are cut to it, and one in between
    // is kept.
    EXPECT_EQ(create_frame_parser(100, false)->ring.size(), 8000u);
    EXPECT_EQ(create_frame_parser(4 << 20, false)->ring.size(), kMaxRingBytes);
    EXPECT_EQ(create_frame_parser(32000, true)->ring.size(), 32000u);
}

TEST(FrameParser, SeekRestartsAndNeedsAFill)
{
    BitWriter w;
    for (int k = 0; k < 5; ++k)
        write_synth_frame(w, frame_with_gain(static_cast<unsigned>(k)));
    test::TempFile temp(w.bytes());
    auto file = File::open_for_reading(temp.path()).take();
    ASSERT_TRUE(file);
    auto parser = create_frame_parser(8000, false);
    ASSERT_EQ(next_frame(*parser), kNeedMoreData);  // nothing written yet
    fill(*parser, *file);
    ASSERT_EQ(next_frame(*parser), kFrameFound);

    // The offset is in bytes, while frame starts stay in bits from the start of the file: 834
    // bytes is bit 6672, the third frame, whose gain is 2.
    seek(*parser, 2 * 417);
    // Data buffered before the seek no longer counts, even though the whole file of 2085 bytes
    // would fit in the ring.
    EXPECT_EQ(next_frame(*parser), kNeedMoreData);
    EXPECT_EQ(fill(*parser, *file), 1);
    ASSERT_EQ(next_frame(*parser), kFrameFound);
    EXPECT_EQ(parser->frame_start_bits, 2u * 3336u);
    EXPECT_EQ(frame_level(parser->side_info, parser->header), 2u);
    // After a seek to a later offset the first frame is not in step.
    EXPECT_EQ(parser->in_step_count, 0u);
    // Numbering starts again at the seek; the frame found before it is not counted.
    EXPECT_EQ(parser->frame_number, 1u);
    ASSERT_EQ(next_frame(*parser), kFrameFound);
    EXPECT_EQ(parser->in_step_count, 1u);
}

TEST(FrameParser, FillReportsTheEndOfTheFile)
{
    test::TempFile temp(std::vector<std::uint8_t>{});
    auto file = File::open_for_reading(temp.path()).take();
    ASSERT_TRUE(file);
    auto parser = create_frame_parser(8000, false);
    EXPECT_EQ(fill(*parser, *file), 0);
    // An empty file gives the same status as a ring waiting for data, so a caller has to tell the
    // end by the fill's 0.
    EXPECT_EQ(next_frame(*parser), kNeedMoreData);
}

}  // namespace
}  // namespace sondrel
