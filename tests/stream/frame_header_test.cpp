/*
 * Checks how MPEG audio headers are read, written and turned into frame lengths. The first tests
 * put field values into header bits, read them back into a FrameHeader and compare the length,
 * version code and bitrate that follow. One test runs whole fixture files through the frame parser
 * and recomputes the CRC word of their Layer III frames. The last two hold the readers and the
 * writer to kHeaderLayout and try could_be_header on hand-written words. Fields carry raw header
 * codes: layer 1 is Layer III, 2 is Layer II and 3 is Layer I.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/frame_parser.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::BitWriter;
using test::SynthFrame;

FrameHeader decode(const SynthFrame& frame)
{
    BitWriter writer;
    write_synth_frame(writer, frame);
    std::vector<std::uint8_t> bytes = writer.bytes();
    // Zero bytes follow the frame, and the cursor's size below counts them because it is taken
    // after the resize.
    bytes.resize(bytes.size() + 8, 0);
    BitCursor cursor{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 0};
    FrameHeader header;
    read_header(cursor, header);
    // Must come after read_header, since the length follows from the fields just read; the tests
    // pick it up from header.frame_bits.
    compute_frame_bits(header);
    return header;
}

struct LengthCase {
    const char* name;
    SynthFrame frame;
    // Whole bytes times 8: 144 * 128000 / 44100 is 417.96, cut to 417 bytes, so 3336 bits. Padding
    // adds one byte, giving 3344.
    unsigned frame_bits;
    // 32 for the header word alone, 48 when protection_bit is 0 and a 16-bit CRC follows. The CRC
    // lies inside the frame, so frame_bits stays the same.
    unsigned header_bits;
    // As version_code gives it: 1 for MPEG-1, 0 for MPEG-2, 2 for MPEG-2.5.
    unsigned version;
};

// Takes its frame by value, so each case edits its own copy. The plain function pointer accepts
// only lambdas that capture nothing.
SynthFrame with(SynthFrame f, void (*change)(SynthFrame&))
{
    change(f);
    return f;
}

TEST(FrameHeader, LengthsAndVersions)
{
    const LengthCase cases[] = {
        {"mpeg1 128k 44.1", SynthFrame{}, 3336, 32, 1},
        {"mpeg1 128k padded", with({}, [](SynthFrame& f) { f.padding_bit = 1; }), 3344, 32, 1},
        {"mpeg1 with crc", with({}, [](SynthFrame& f) { f.protection_bit = 0; }), 3336, 48, 1},
        {"mpeg2 64k 22.05", test::mpeg2_frame(), 1664, 32, 0},
        {"mpeg2.5 8k 8", test::mpeg25_mono_frame(), 576, 32, 2},
        {"layer2 padded", with(test::layer2_frame(), [](SynthFrame& f) { f.padding_bit = 1; }), 3344, 32, 1},
        {"mpeg2.5 layer2 160k 8", with(test::mpeg25_mono_frame(), [](SynthFrame& f) {
             f.layer = 2;
             // Index 14 is 160 kbit/s here: 144 * 160000 / 8000 = 2880 bytes, or 23040 bits.
             f.bitrate_index = 14;
         }), 23040, 32, 2},
        {"mpeg2.5 layer2 padded", with(test::mpeg25_mono_frame(), [](SynthFrame& f) {
             f.layer = 2;
             f.bitrate_index = 14;
             f.padding_bit = 1;
         }), 23048, 32, 2},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameHeader header = decode(c.frame);
        EXPECT_EQ(header.frame_bits, c.frame_bits);
        EXPECT_EQ(header.header_bits, c.header_bits);
        EXPECT_EQ(version_code(header), c.version);
    }
}

TEST(FrameHeader, EveryBitrateIndexOfLayersTwoAndThree)
{
    // The tables of the standards (ISO/IEC 11172-3 and 13818-3), kbit/s by
    // index 1..14: MPEG-1 Layer II, MPEG-1 Layer III, and the lower
    // sampling frequencies' table that Layers II and III share.
    const std::vector<int> mpeg1_layer2 = {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
    const std::vector<int> mpeg1_layer3 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    const std::vector<int> lower = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    struct Case {
        unsigned id;
        unsigned layer;
        // Refers to one of the vectors above, which outlive the loop.
        const std::vector<int>& kbps;
    };
    for (const Case& c : {Case{1, kLayerCodeII, mpeg1_layer2}, Case{1, kLayerCodeIII, mpeg1_layer3},
                          Case{0, kLayerCodeII, lower}, Case{0, kLayerCodeIII, lower}}) {
        for (unsigned index = 1; index <= 14; ++index) {
            SCOPED_TRACE(testing::Message() << "ID " << c.id << " layer code " << c.layer << " index " << index);
            // The vectors start at index 1, hence the shift by one: index 9 of MPEG-1 Layer III
            // reads kbps[8], 128.
            EXPECT_EQ(bitrate_kbps(c.id, c.layer, index), c.kbps[index - 1]);
        }
        EXPECT_EQ(bitrate_kbps(c.id, c.layer, 0), 0);    // free format
        EXPECT_EQ(bitrate_kbps(c.id, c.layer, 15), -1);  // forbidden
    }
}

TEST(FrameHeader, MpegTwoPointFiveLayerTwoHasLongFrames)
{
    SynthFrame f = test::mpeg25_mono_frame();
    f.layer = 2;
    // Layer III at these lower sampling frequencies has 576 samples a frame, so a length worked
    // out with that count would come out half as long.
    EXPECT_EQ(samples_per_frame(0, 2), 1152);
    EXPECT_EQ(decode(f).frame_bits, 1152u);  // 1152 * 8000 / 8000
}

// Each case spoils one field of a default frame, so a zero length can be put down to that field.
TEST(FrameHeader, InvalidFieldsGiveLengthZero)
{
    struct Case {
        const char* name;
        void (*change)(SynthFrame&);
    };
    const Case cases[] = {
        {"free format", [](SynthFrame& f) { f.bitrate_index = 0; }},
        {"bitrate 15", [](SynthFrame& f) { f.bitrate_index = 15; }},
        {"layer I", [](SynthFrame& f) { f.layer = 3; }},
        {"layer 0", [](SynthFrame& f) { f.layer = 0; }},
        {"sampling 3", [](SynthFrame& f) { f.sampling_frequency = 3; }},
        {"reserved version", [](SynthFrame& f) { f.version_ext = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SynthFrame f;
        c.change(f);
        BitWriter head;
        head.put(0x7FF, 11);
        head.put(f.version_ext, 1);
        head.put(f.id, 1);
        head.put(f.layer, 2);
        // A protection bit of 1 means no CRC word follows, so the header is just these 32 bits.
        head.put(1, 1);
        head.put(f.bitrate_index, 4);
        head.put(f.sampling_frequency, 2);
        head.put(0, 10);
        std::vector<std::uint8_t> bytes = head.bytes();
        BitCursor cursor{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0, 0, 0};
        FrameHeader header;
        read_header(cursor, header);
        // Both the returned length and the stored one must be zero, as callers may look at either.
        EXPECT_EQ(compute_frame_bits(header), 0u);
        EXPECT_EQ(header.frame_bits, 0u);
    }
}

// lame computes the CRC word of every protected frame; ours must agree on
// every frame of every layout (MPEG-1 stereo and mono, MPEG-2 stereo).
TEST(FrameHeader, CrcMatchesLameOnEveryFrame)
{
    for (const char* name : {"cbr-crc.mp3", "mono-crc.mp3", "mpeg2-22k-crc.mp3"}) {
        SCOPED_TRACE(name);
        auto file = File::open_for_reading(test::fixture_path(name)).take();
        ASSERT_TRUE(file);
        auto parser = create_frame_parser(32000, false);
        ASSERT_TRUE(parser);
        fill(*parser, *file);
        int checked = 0;
        for (;;) {
            const ParseStatus status = next_frame(*parser);
            if (status == kNeedMoreData) {
                // The loop ends here, once the parser wants more and the file has none left to
                // give; any other status goes round again.
                if (!fill(*parser, *file))
                    break;
                continue;
            }
            if (status != kFrameFound || parser->header.layer != kLayerCodeIII)
                continue;
            ASSERT_EQ(parser->header.protection_bit, 0u);
            EXPECT_EQ(compute_layer3_crc(parser->frame_cursor, parser->header), parser->header.crc_check)
                << "frame at bit " << parser->frame_start_bits;
            ++checked;
        }
        // Without this floor, a file in which no frame was found would pass with nothing compared.
        EXPECT_GT(checked, 50);
    }
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

TEST(FrameHeader, EveryReaderAndWriterKeepsTheOneLayout)
{
    // Random header words: written from fields by the layout, read back by
    // the row walk and by the wide read alike, and the rewriters' bit
    // positions land on the fields they name.
    std::uint32_t seed = 12345;
    for (int round = 0; round < 500; ++round) {
        FrameHeader written;
        for (const HeaderFieldLayout& row : kHeaderLayout) {
            // Wraps modulo 2^32 from a fixed seed, so every run sees the same words and a failing
            // round can be repeated. The low bits of such a generator repeat quickly, so the shift
            // drops eight of them. A field of width 4 is masked with 15.
            seed = seed * 1664525u + 1013904223u;
            written.*row.field = static_cast<std::uint16_t>((seed >> 8) & ((1u << row.width) - 1u));
        }
        std::uint8_t bytes[16] = {};
        BitCursor cursor{bytes, sizeof bytes, 0, 0, 0};
        write_header_word(cursor, written);
        // The header is big-endian: FF FB 90 64 becomes 0xFFFB9064. The first byte is widened
        // before the shift, as 0xFF << 24 does not fit a signed int.
        const std::uint32_t word = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                                   std::uint32_t{bytes[2]} << 8 | bytes[3];
        FrameHeader by_rows;
        FrameHeader wide;
        BitReader rows_reader(bytes, 0);
        BitReader wide_reader(bytes, 0);
        read_header_by_table(rows_reader, by_rows);
        read_header(wide_reader, wide);
        for (const HeaderFieldLayout& row : kHeaderLayout) {
            ASSERT_EQ(by_rows.*row.field, written.*row.field) << round;
            ASSERT_EQ(wide.*row.field, written.*row.field) << round;
            ASSERT_EQ(header_word_field(word, row.field), written.*row.field) << round;
        }
    }
    // The fields the rewriters and the CRC use, where the standard puts them.
    EXPECT_EQ(header_bit_of(&FrameHeader::bitrate_index), 16u);
    // Positions count from the word's top bit: 11 + 1 + 1 + 2 + 1 = 16 bits precede the bitrate,
    // and 4 + 2 more put padding at 22.
    EXPECT_EQ(header_bit_of(&FrameHeader::padding_bit), 22u);
    EXPECT_EQ(header_bit_of(&FrameHeader::mode), 24u);
}

TEST(FrameHeader, CouldBeHeaderIsTheOneTest)
{
    // In FF FB 90 64, FB ends the sync and gives MPEG-1, Layer III and no CRC; 90 gives bitrate
    // index 9 and sampling code 0. Turning 90 into 9C makes the sampling code 3, which is
    // reserved.
    const struct {
        const char* name;
        std::uint8_t bytes[16];  // room for any wide read past the header
        bool could;
    } cases[] = {
        {"MPEG-1 Layer III 128 kbit/s 44.1 kHz", {0xFF, 0xFB, 0x90, 0x64}, true},
        {"MPEG-2 Layer III 64 kbit/s 22.05 kHz", {0xFF, 0xF3, 0x80, 0x64}, true},
        {"MPEG-2.5 Layer III 8 kbit/s 8 kHz", {0xFF, 0xE3, 0x18, 0xC4}, true},
        {"no sync", {0xFF, 0x7B, 0x90, 0x64}, false},
        {"a run of 0xFF (Layer I, bad bitrate)", {0xFF, 0xFF, 0xFF, 0xFF}, false},
        {"free format", {0xFF, 0xFB, 0x00, 0x64}, false},
        {"bitrate 15", {0xFF, 0xFB, 0xF0, 0x64}, false},
        {"reserved rate", {0xFF, 0xFB, 0x9C, 0x64}, false},
        {"reserved version", {0xFF, 0xEB, 0x90, 0x64}, false},
    };
    for (const auto& c : cases) {
        FrameHeader h;
        BitReader reader(c.bytes, 0);
        read_header(reader, h);
        EXPECT_EQ(could_be_header(h), c.could) << c.name;
    }
}

}  // namespace
}  // namespace sondrel
