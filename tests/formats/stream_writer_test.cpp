#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "stream/file.h"
#include "stream/stream_prefix.h"
#include "support/main_data_checker.h"
#include "support/riff_builder.h"
#include "support/synthetic_frames.h"
#include "support/mpg123_decode.h"
#include "support/gapless_playback.h"
#include "support/pcm_compare.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using test::CheckedFrame;
using test::ScannedFile;

// Scanned fixtures, their frames as the independent checker sees them, and
// libmpg123's decode, each made once.
struct Fixture {
    std::unique_ptr<ScannedFile> file;
    std::vector<CheckedFrame> frames;  // audio frames, index = entry index
    // decoded.frames is read with the same index as frames, so entry i must mean the same source
    // frame in both; the helpers rely on that when they compare.
    test::Decoded decoded;
};

const Fixture& fixture(const std::string& name)
{
    // The map holds pointers, so a returned reference stays valid while later calls add fixtures.
    // Tests depend on this, holding two fixtures at once.
    static std::map<std::string, std::unique_ptr<Fixture>> cache;
    // For a new name, operator[] inserts a null pointer; that null is what marks the fixture as
    // not yet loaded.
    auto& slot = cache[name];
    if (!slot) {
        slot = std::make_unique<Fixture>();
        const std::string path = test::fixture_path(name);
        slot->file = std::make_unique<ScannedFile>(path);
        slot->frames = test::audio_frames(test::check_main_data(test::read_file_bytes(path)), false);
        slot->decoded = test::decode_with_mpg123(path);
    }
    return *slot;
}

// A run of source frames with both ends included: {name, 77, 77} is one frame and {name, 10, 60}
// is 51.
struct Piece {
    std::string file;
    std::uint32_t first;
    std::uint32_t last;
};

struct Written {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    // One flag per written audio frame, in output order: true for a silent frame the writer put
    // in, false for a frame taken from a source.
    std::vector<bool> carriers;
    JoinStats stats;
};

// Builds one segment per piece, in list order, and uses a fresh writer and sink each time, so no
// state passes from one edit to the next. The result of the write is handed back unchecked, which
// leaves each caller to assert on it.
Written write_pieces(const std::vector<Piece>& pieces, std::uint16_t level = 0xFFFF)
{
    std::vector<WriteSegment> segments;
    for (const Piece& p : pieces)
        segments.push_back(fixture(p.file).file->segment(p.first, p.last));
    test::SegmentWriter writer;
    writer.target_level = level;
    test::MemorySink sink;
    Written w;
    w.ok = writer.write(segments, sink);
    w.bytes = sink.bytes;
    w.carriers = writer.carriers;
    w.stats = writer.join_stats();
    return w;
}

std::string describe(const std::vector<Piece>& pieces)
{
    std::string text;
    for (const Piece& p : pieces)
        text += p.file + "[" + std::to_string(p.first) + ".." + std::to_string(p.last) + "] ";
    return text;
}

// Every written frame carries exactly its source frame's main data and side
// information (main_data_begin and bitrate aside), reached through a valid
// reservoir; carriers are silent; nothing else is in between.
void expect_main_data_kept(const std::vector<Piece>& pieces, const Written& w)
{
    const std::vector<CheckedFrame> out = test::audio_frames(test::check_main_data(w.bytes), false);
    // The flags are matched to frames by position alone, so unequal counts would make every later
    // comparison meaningless. A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(out.size(), w.carriers.size());
    // k walks the output while i walks the source. For pieces 10..11 and 3..3 with carrier flags
    // 0, 0, 1, 0, outputs 0 and 1 are compared with frames 10 and 11, output 2 is skipped as a
    // carrier, and output 3 is compared with frame 3.
    std::size_t k = 0;
    for (const Piece& p : pieces) {
        const Fixture& f = fixture(p.file);
        for (std::uint32_t i = p.first; i <= p.last; ++i, ++k) {
            // Several carriers in a row are passed over here. The bound is tested first because
            // the output may end in the middle of a piece, which the ASSERT after the loop then
            // reports.
            while (k < out.size() && w.carriers[k]) {
                EXPECT_TRUE(out[k].silent) << "carrier at " << k;
                EXPECT_TRUE(out[k].reservoir_ok);
                ++k;
            }
            ASSERT_LT(k, out.size());
            const CheckedFrame& got = out[k];
            const CheckedFrame& want = f.frames[i];
            ASSERT_TRUE(got.reservoir_ok) << p.file << " frame " << i;
            ASSERT_EQ(got.header_fixed, want.header_fixed) << p.file << " frame " << i;
            ASSERT_EQ(got.side, want.side) << p.file << " frame " << i;
            ASSERT_EQ(got.main, want.main) << p.file << " frame " << i;
        }
    }
    // Catches anything left after the last source frame. Carriers are skipped only in front of a
    // kept frame, so a trailing one fails here too.
    EXPECT_EQ(k, out.size());
}

// libmpg123 decodes the output, and every frame from the second after each
// join on sounds as in the source's own decode.
void expect_decodes_like_sources(const std::vector<Piece>& pieces, const Written& w)
{
    test::TempFile file(w.bytes);
    const test::Decoded decoded = test::decode_with_mpg123(file.path());
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.frames.size(), w.carriers.size());
    std::size_t k = 0;
    for (const Piece& p : pieces) {
        const Fixture& f = fixture(p.file);
        for (std::uint32_t i = p.first; i <= p.last; ++i, ++k) {
            while (w.carriers[k])
                ++k;
            // A Layer III decoder carries overlap and filter bank state from frame to frame, so
            // the frames right after a join still sound of what preceded them. For a piece 10..60
            // the comparison runs from 12 to 60; a piece of one or two frames is decoded but not
            // compared.
            if (i >= p.first + 2) {
                ASSERT_TRUE(test::same_pcm(decoded.frames[k], f.decoded.frames[i])) << p.file << " frame " << i;
            }
        }
    }
}

bool at_top_bitrate(const std::vector<Piece>& pieces)
{
    // One such piece is enough to lift the limit on added frames for the whole list, since the
    // flags do not tell which join a carrier belongs to.
    return std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.file == "cbr-320.mp3"; });
}

// Writes the pieces and holds the output to both oracles; the join counts.
// Only a join between top-bitrate frames may add a frame: everywhere else
// exactly the frames kept are written, but for a leading carrier where the
// first frame cannot grow enough (which a scan reads as reservoir).
JoinStats expect_lossless(const std::vector<Piece>& pieces)
{
    // The helpers assert deep inside loops; the trace adds the list of pieces to their messages,
    // without which a failing random round could not be told from the others.
    SCOPED_TRACE(describe(pieces));
    const Written w = write_pieces(pieces);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.stats.silenced_frames, 0u);
    if (!at_top_bitrate(pieces)) {
        // Counting starts at the second flag, which leaves room for the one permitted leading
        // carrier.
        EXPECT_EQ(std::count(w.carriers.begin() + 1, w.carriers.end(), true), 0);
    }
    expect_main_data_kept(pieces, w);
    expect_decodes_like_sources(pieces, w);
    return w.stats;
}

// RandomJoinsLoseNothing draws from this list by index, so adding, removing or moving a name
// changes which edits its fixed seed produces.
const char* const kLayer3Fixtures[] = {"cbr-crc.mp3",   "vbr-xing.mp3",      "id3v2.mp3",
                                       "ffmpeg-id3.mp3", "mpeg2-22k.mp3",     "mpeg2-22k-crc.mp3",
                                       "mono-crc.mp3",  "mpeg25-8k-mono.mp3", "cbr-320.mp3",
                                       "cbr-32k-32.mp3", "cbr-256.mp3"};

TEST(StreamWriter, UneditedFilesComeOutFrameForFrame)
{
    for (const char* name : kLayer3Fixtures) {
        SCOPED_TRACE(name);
        const Fixture& f = fixture(name);
        // The last index is included in a piece, hence the minus one.
        const std::vector<Piece> pieces = {{name, 0, f.file->source->frame_count() - 1}};
        const Written w = write_pieces(pieces);
        ASSERT_TRUE(w.ok);
        // Counts cannot cancel each other out, so a zero sum means that each of the three is zero.
        EXPECT_EQ(w.stats.carriers + w.stats.grown_frames + w.stats.silenced_frames, 0u);
        expect_main_data_kept(pieces, w);
        // Byte for byte: the CRC recomputed gives the value it had.
        const auto in = test::check_main_data(test::read_file_bytes(test::fixture_path(name)));
        const auto out = test::check_main_data(w.bytes);
        const auto source_bytes = test::read_file_bytes(test::fixture_path(name));
        const auto a = test::audio_frames(in, false);
        const auto b = test::audio_frames(out, false);
        ASSERT_EQ(a.size(), b.size());
        // A frame's length is taken as the distance to the next frame's start, so the last frame
        // has none and is left out. Each side uses its own offset, as the audio need not begin at
        // the same byte in both files. Writing k + 1 on the left keeps an empty list from wrapping
        // around.
        for (std::size_t k = 0; k + 1 < a.size(); ++k) {
            const std::size_t length = a[k + 1].offset - a[k].offset;
            ASSERT_EQ(0, std::memcmp(source_bytes.data() + a[k].offset, w.bytes.data() + b[k].offset, length))
                << "frame " << k;
        }
    }
}

TEST(StreamWriter, CutsKeepEveryFramesMainData)
{
    // The lists cover a lone frame at the start and in the middle, ranges put in reverse order,
    // and joins between different files.
    const std::vector<std::vector<Piece>> cases = {
        {{"cbr-crc.mp3", 0, 0}},
        {{"cbr-crc.mp3", 10, 60}},
        {{"cbr-crc.mp3", 130, 148}},
        {{"cbr-crc.mp3", 77, 77}},
        {{"cbr-crc.mp3", 50, 80}, {"cbr-crc.mp3", 10, 40}},
        {{"cbr-crc.mp3", 100, 140}, {"cbr-crc.mp3", 3, 3}, {"cbr-crc.mp3", 20, 30}, {"cbr-crc.mp3", 60, 61}},
        {{"vbr-xing.mp3", 5, 50}, {"vbr-xing.mp3", 90, 120}, {"vbr-xing.mp3", 60, 70}},
        {{"vbr-xing.mp3", 30, 60}, {"cbr-crc.mp3", 30, 60}, {"ffmpeg-id3.mp3", 40, 70}},
        {{"mpeg2-22k.mp3", 30, 90}, {"mpeg2-22k.mp3", 5, 20}},
        {{"mpeg2-22k-crc.mp3", 40, 60}, {"mpeg2-22k.mp3", 70, 100}},
        {{"mpeg25-8k-mono.mp3", 10, 30}, {"mpeg25-8k-mono.mp3", 0, 5}},
        {{"mono-crc.mp3", 20, 50}, {"mono-crc.mp3", 100, 140}},
        {{"cbr-32k-32.mp3", 20, 60}, {"cbr-32k-32.mp3", 80, 107}, {"cbr-32k-32.mp3", 5, 10}},
        {{"cbr-320.mp3", 20, 60}, {"cbr-320.mp3", 80, 120}},
        {{"cbr-256.mp3", 30, 70}, {"cbr-256.mp3", 100, 140}, {"cbr-crc.mp3", 50, 60}},
        {{"cbr-256.mp3", 90, 110}, {"cbr-32k-32.mp3", 30, 40}, {"mpeg2-22k.mp3", 60, 80}},
        {{"id3v2.mp3", 10, 50}, {"id3v2.mp3", 60, 100}},
    };
    for (const auto& pieces : cases)
        expect_lossless(pieces);
}

TEST(StreamWriter, RandomJoinsLoseNothing)
{
    // The seed is fixed and the standard defines the sequence of mt19937, so every run tests the
    // same edits. Plain remainders are used because the results of the library's distributions
    // differ between implementations.
    std::mt19937 random(2026);
    JoinStats total;
    for (int round = 0; round < 40; ++round) {
        const char* name = kLayer3Fixtures[random() % std::size(kLayer3Fixtures)];
        const std::uint32_t count = fixture(name).file->source->frame_count();
        std::vector<Piece> pieces;
        // Gives 2 to 5 pieces, so each round has at least one join.
        const int n = 2 + static_cast<int>(random() % 4);
        for (int k = 0; k < n; ++k) {
            const std::uint32_t first = static_cast<std::uint32_t>(random() % count);
            // A piece has 1 to 40 frames and is cut off at the end of the file: with 149 frames,
            // first 140 and a draw of 25, last becomes 148 instead of 165. Pieces may overlap or
            // repeat one another.
            const std::uint32_t last = std::min(count - 1, first + static_cast<std::uint32_t>(random() % 40));
            pieces.push_back({name, first, last});
        }
        const JoinStats stats = expect_lossless(pieces);
        // Totals are kept over all rounds because a single round may need none of these measures.
        // Silenced frames are not summed, as expect_lossless already requires zero in each round.
        total.joins += stats.joins;
        total.grown_frames += stats.grown_frames;
        total.carriers += stats.carriers;
        total.shifted += stats.shifted;
    }
    // The joins exercised the ways of placing a prefix.
    EXPECT_GT(total.joins, 0u);
    EXPECT_GT(total.grown_frames, 0u);
    EXPECT_GT(total.shifted + total.carriers, 0u);
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

// ffprobe reads the frame count of the written Xing/Info frame, and
// libmpg123's gapless decode drops exactly what the LAME tag says: the
// source's encoder delay and padding where the output starts or ends with the
// source (so an unedited file plays as its source does), and a leading
// carrier frame whole.
TEST(StreamWriter, HeaderFrameDescribesTheWrittenStream)
{
    const std::vector<std::vector<Piece>> cases = {
        {{"vbr-xing.mp3", 0, 148}},
        {{"vbr-xing.mp3", 10, 60}},
        {{"vbr-xing.mp3", 10, 60}, {"vbr-xing.mp3", 100, 148}},
        {{"cbr-crc.mp3", 0, 60}},
        {{"mpeg2-22k.mp3", 0, 149}},
        {{"cbr-32k-32.mp3", 40, 50}, {"cbr-32k-32.mp3", 10, 20}},
    };
    for (const auto& pieces : cases) {
        SCOPED_TRACE(describe(pieces));
        const Written w = write_pieces(pieces);
        ASSERT_TRUE(w.ok);
        test::TempFile file(w.bytes);
        const std::string quoted = "'" + file.path() + "'";
        const Fixture& first = fixture(pieces.front().file);
        const Fixture& last = fixture(pieces.back().file);
        // Carriers count as frames here, since they take up playing time like any other.
        const std::size_t frames = w.carriers.size();
        const long rate = first.decoded.rate;
        // The decoded frame holds the samples of all channels, so a stereo frame of 2304 values
        // has 1152 per channel.
        const std::size_t spf = first.decoded.frames.front().size() / static_cast<std::size_t>(first.decoded.channels);

        char expected[32];
        // The text must match ffprobe's output to the character, six decimals and newline
        // included. At 1152 samples and 44100 Hz, 51 frames would give 1.332245. Delay and padding
        // are not subtracted from this duration.
        std::snprintf(expected, sizeof expected, "%.6f\n", static_cast<double>(frames * spf) / static_cast<double>(rate));
        EXPECT_EQ(test::run_command("ffprobe -v error -show_entries format=duration -of csv=p=0 " + quoted), expected);

        const EncoderInfo& in = first.file->source->encoder_info();
        const EncoderInfo& out_end = last.file->source->encoder_info();
        // The decoder's own delay always; the source's encoder delay where
        // the output starts with the source; a leading carrier whole.
        std::size_t trimmed = 529;
        if (pieces.front().first == 0)
            trimmed += in.encoder_delay;
        if (w.carriers.front())
            trimmed += spf;
        // The decoder's 529 samples of delay shift the end as well.
        if (pieces.back().last == last.file->source->frame_count() - 1 && out_end.end_padding >= 529)
            trimmed += out_end.end_padding - 529u;
        // With both ends of the source kept and no carrier, the 529 cancels out. For a delay of
        // 576 and a padding of 1000, trimmed is 529 + 576 + 471 = 1576, the sum of the two, and
        // 149 frames of 1152 samples leave 171648 - 1576 = 170072.
        EXPECT_EQ(test::decode_with_mpg123(file.path(), true).samples(), frames * spf - trimmed);
        // Without gapless trimming every written frame is heard in full, which shows that the
        // difference above comes from the tag and not from lost frames.
        EXPECT_EQ(test::decode_with_mpg123(file.path(), false).samples(), frames * spf);
    }
}

std::uint32_t be32(const std::uint8_t* p)
{
    // The first byte is widened before the shift because it would otherwise be promoted to a
    // signed int, which a value of 0x80 or more shifted by 24 does not fit.
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

TEST(StreamWriter, TheSeekTablePointsAtTheWrittenFrames)
{
    // Read back as a player reads it: entry k is the frame k percent of the
    // way through, as a 256th of the bytes from the header frame on. The
    // frames' offsets come from ffprobe.
    // 92 frames, so that percent and frame index part.
    const Written w = write_pieces({{"vbr-xing.mp3", 10, 60}, {"vbr-xing.mp3", 100, 140}});
    ASSERT_TRUE(w.ok);
    test::TempFile file(w.bytes);
    const std::string packets =
        test::run_command("ffprobe -v error -show_entries packet=pos,size -of csv=p=0 '" + file.path() + "'");
    std::vector<std::uint64_t> starts;
    std::uint64_t end = 0;
    std::istringstream rows(packets);
    for (std::string row; std::getline(rows, row);) {
        // The rows come in ffprobe's own field order, not in the order the command asks for.
        const auto comma = row.find(',');  // size,pos
        if (comma == std::string::npos)
            continue;
        const std::uint64_t pos = std::stoull(row.substr(comma + 1));
        starts.push_back(pos);
        // Overwritten on each row, so it ends up as the end of the last packet. As the header
        // frame starts at byte 0, this is also the stream length the header must state.
        end = pos + std::stoull(row.substr(0, comma));
    }
    ASSERT_EQ(starts.size(), w.carriers.size());
    // The header frame starts the file (the fixture has no ID3v2 tag); its
    // fields follow the side information: flags, frames, bytes, 100 entries.
    const auto at = std::search(w.bytes.begin(), w.bytes.begin() + 64, std::begin("Xing"), std::end("Xing") - 1);
    // std::search returns the end of its range when nothing matches, so the test is against the
    // same 64-byte limit and not the end of the file.
    ASSERT_NE(at, w.bytes.begin() + 64);
    const std::uint8_t* fields = &*at + 4;
    // Each of these fields is present only if its flag bit is set. With all three set, the frame
    // count is at 4, the byte count at 8 and the table at 12 from the flags.
    ASSERT_EQ(be32(fields) & 0x7, 0x7u);
    EXPECT_EQ(be32(fields + 4), starts.size());
    const std::uint64_t bytes = be32(fields + 8);
    EXPECT_EQ(bytes, end);
    const std::uint8_t* toc = fields + 12;
    for (std::size_t k : {0u, 1u, 50u, 98u, 99u}) {
        // With 92 frames, entry 50 is frame 46 and entry 99 is frame 91, the last. A frame
        // starting at byte 20100 of 40000 would get 20100 * 256 / 40000 = 128, rounded down.
        const std::uint64_t frame = k * starts.size() / 100;
        EXPECT_EQ(toc[k], std::min<std::uint64_t>(255, starts[frame] * 256 / bytes)) << "entry " << k;
    }
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count)
{
    // The range from..from + count must lie within the vector; nothing here checks it.
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(StreamWriter, FirstSourcesTagsAreKeptByteForByte)
{
    // An APEv2 tag (footer only) and an ID3v1 tag behind the frames of a copy
    // of a file that starts with an ID3v2 tag.
    std::vector<std::uint8_t> bytes = test::read_file_bytes(test::fixture_path("ffmpeg-id3.mp3"));
    std::vector<std::uint8_t> ape;
    const std::string item = "Sondrel";
    // An APE item is the length of its value, its flags, a key ended by a zero byte, and the value
    // without one.
    test::append_le32(ape, static_cast<std::uint32_t>(item.size()));
    test::append_le32(ape, 0);
    ape.insert(ape.end(), {'T', 'i', 't', 'l', 'e', 0});
    ape.insert(ape.end(), item.begin(), item.end());
    // Taken before the footer is appended, because the size field below needs the length of the
    // items alone.
    const std::size_t items = ape.size();
    ape.insert(ape.end(), {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'});
    test::append_le32(ape, 2000);
    // The size counts the items and the 32-byte footer itself: 4 + 4 + 6 + 7 = 21 bytes of item
    // give 53.
    test::append_le32(ape, static_cast<std::uint32_t>(items + 32));
    test::append_le32(ape, 1);
    test::append_le32(ape, 0);
    ape.resize(ape.size() + 8, 0);
    // An ID3v1 tag is always the last 128 bytes of a file, so it is appended after the APE tag.
    // The zeros pad the fields that are not set.
    std::vector<std::uint8_t> id3v1(128, 0);
    std::copy_n("TAGSondrel v1 title", 19, id3v1.begin());
    bytes.insert(bytes.end(), ape.begin(), ape.end());
    bytes.insert(bytes.end(), id3v1.begin(), id3v1.end());
    test::TempFile source_file(bytes, "tagged.mp3");
    ScannedFile source(source_file.path());

    test::SegmentWriter writer;
    test::MemorySink sink;
    const std::uint32_t n = source.source->frame_count();
    // The output begins with frame 20 and reaches the start of the source only in the second
    // segment, so the leading tag has to be kept even though the first cut is away from the start
    // of the file.
    ASSERT_TRUE(writer.write({source.segment(20, 40), source.segment(0, n - 1)}, sink));
    const std::size_t id3v2 = source.source->id3v2_size();
    ASSERT_GT(id3v2, 0u);
    EXPECT_EQ(slice(sink.bytes, 0, id3v2), slice(bytes, 0, id3v2));
    const std::size_t trailing = ape.size() + id3v1.size();
    EXPECT_EQ(slice(sink.bytes, sink.bytes.size() - trailing, trailing), slice(bytes, bytes.size() - trailing, trailing));

    test::TempFile out(sink.bytes);
    EXPECT_EQ(test::run_command("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" + out.path() + "'"),
              test::run_command("ffprobe -v error -show_entries format_tags=title -of csv=p=0 '" + source_file.path() + "'"));
}

TEST(StreamWriter, ATagClaimingMoreThanItHoldsIsWrittenWithItsTrueSize)
{
    // An ID3v2 tag (with a length frame, which the writer brings up to
    // date) whose header claims 1000 bytes more than lie before the first
    // frame: the copy's header says the tag's true size, so a player does
    // not skip frames as part of it.
    std::vector<std::uint8_t> bytes = test::read_file_bytes(test::fixture_path("id3v2.mp3"));
    const std::uint64_t claimed = id3v2_size_in_header(bytes.data()) + 1000;
    set_id3v2_size_in_header(bytes.data(), claimed);
    test::TempFile source_file(bytes, "lying.mp3");
    ScannedFile source(source_file.path());
    const std::uint32_t n = source.source->frame_count();
    ASSERT_GT(n, 20u);
    const std::size_t tag = source.source->id3v2_size();
    ASSERT_LT(tag, claimed);

    test::SegmentWriter writer;
    test::MemorySink sink;
    ASSERT_TRUE(writer.write({source.segment(0, n - 1)}, sink));
    EXPECT_EQ(id3v2_size_in_header(sink.bytes.data()), tag);
    test::TempFile out(sink.bytes);
    EXPECT_EQ(ScannedFile(out.path()).source->frame_count(), n);
    const test::Decoded decoded = test::decode_with_mpg123(out.path());
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), test::decode_with_mpg123(test::fixture_path("id3v2.mp3")).frames.size());
}

// CRC-16 of a protected Layer III frame, from the standard, over its bytes.
std::uint16_t independent_crc(const std::uint8_t* frame, std::size_t side_bytes)
{
    // The register starts at all ones and takes bits from the highest down. A first bit of 1
    // equals the top bit, so 0xFFFF just shifts to 0xFFFE; a first bit of 0 differs, giving 0xFFFE
    // ^ 0x8005 = 0x7FFB.
    std::uint32_t crc = 0xFFFF;
    auto feed = [&crc](std::uint8_t byte) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = (byte >> bit) & 1;
            // The top bit has to be read before the shift drops it.
            const bool out = (crc >> 15) & 1;
            crc = (crc << 1) & 0xFFFF;
            if (in != out)
                crc ^= 0x8005;
        }
    };
    // The sum covers the last two header bytes and the side information. Bytes 4 and 5 hold the
    // CRC word itself and are left out.
    feed(frame[2]);
    feed(frame[3]);
    for (std::size_t k = 0; k < side_bytes; ++k)
        feed(frame[6 + k]);
    return static_cast<std::uint16_t>(crc);
}

TEST(StreamWriter, CrcWordsVerifyAfterLevelAndBitrateChanges)
{
    const std::vector<std::vector<Piece>> cases = {
        {{"cbr-crc.mp3", 0, 148}},
        {{"mono-crc.mp3", 100, 140}, {"mono-crc.mp3", 20, 50}, {"mono-crc.mp3", 70, 75}},
        {{"mpeg2-22k-crc.mp3", 40, 60}, {"mpeg2-22k-crc.mp3", 5, 30}},
    };
    for (const std::uint16_t level : {std::uint16_t{0xFFFF}, std::uint16_t{120}}) {
        for (const auto& pieces : cases) {
            SCOPED_TRACE(describe(pieces) + " level " + std::to_string(level));
            const Written w = write_pieces(pieces, level);
            ASSERT_TRUE(w.ok);
            // Counts the frames really verified, as a loop that skipped every frame as unprotected
            // would otherwise pass.
            int checked = 0;
            for (const CheckedFrame& f : test::audio_frames(test::check_main_data(w.bytes), false)) {
                const std::uint8_t* p = w.bytes.data() + f.offset;
                if (p[1] & 1)
                    continue;  // unprotected: carriers
                // The length of the side information depends on the version bit in byte 1 and the
                // channel mode in the top two bits of byte 3, where 3 is mono. Bytes 0xFA and 0xC0
                // mean MPEG-1 mono, so 17; the same mode with the version bit clear gives 9.
                const std::size_t side = (p[1] & 0x08) ? ((p[3] >> 6) == 3 ? 17 : 32) : ((p[3] >> 6) == 3 ? 9 : 17);
                ASSERT_EQ(independent_crc(p, side), (p[4] << 8) | p[5]) << "frame at " << f.offset;
                ++checked;
            }
            EXPECT_GT(checked, 20);
        }
    }
}

TEST(StreamWriter, FailuresAreReportedAsFailures)
{
    const ScannedFile& cbr = *fixture("cbr-crc.mp3").file;
    // A source that ends before its segment does.
    std::vector<std::uint64_t> positions;
    for (std::uint32_t k = 100; k < cbr.source->frame_count(); ++k)
        positions.push_back(cbr.source->position_bits(k));
    // Positions are in bits, so this adds an entry 1000 bytes after the start of the last real
    // frame. The segment below includes it as its last index.
    positions.push_back(positions.back() + 8 * 1000);
    test::ListedSource longer(cbr.path, positions);
    // The same writer serves all the calls below, so each failure must be reported by a writer
    // whose previous call failed as well.
    test::SegmentWriter writer;
    test::MemorySink sink;
    EXPECT_FALSE(writer.write({cbr.segment(0, 10), longer.segment(0, static_cast<std::uint32_t>(positions.size() - 1))}, sink));
    // A write that fails halfway.
    test::MemorySink full;
    full.fail_after = 20000;
    EXPECT_FALSE(writer.write({cbr.segment(0, 148)}, full));
    // No file to read.
    WriteSegment nothing;
    test::MemorySink unused;
    EXPECT_FALSE(writer.write({nothing}, unused));
    // Backwards.
    EXPECT_FALSE(writer.write({cbr.segment(50, 10)}, unused));
}

TEST(StreamWriter, LayerTwoFramesAreWrittenUnchanged)
{
    // Layer II frames reach a document only from a stored table; here their
    // positions come from ffprobe.
    const std::string path = test::fixture_path("layer2.mp2");
    std::istringstream lines(test::run_command("ffprobe -v error -show_entries packet=pos,size -of csv=p=0 '" + path + "'"));
    std::vector<std::pair<std::uint64_t, std::size_t>> packets;
    std::string line;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        if (comma != std::string::npos)
            packets.emplace_back(std::stoull(line.substr(comma + 1)), std::stoul(line.substr(0, comma)));
    }
    // Also guards the fixed indices used below, the highest of which is 31.
    ASSERT_GT(packets.size(), 40u);
    std::vector<std::uint64_t> positions;
    for (const auto& packet : packets)
        positions.push_back(packet.first * 8);
    test::ListedSource listed(path, positions);
    test::SegmentWriter writer;
    test::MemorySink sink;
    ASSERT_TRUE(writer.write({listed.segment(10, 30)}, sink));
    const std::vector<std::uint8_t> source = test::read_file_bytes(path);
    // Measured to the start of frame 31, the first one not written, so that frame 30 is included
    // whole.
    const std::size_t length = packets[31].first - packets[10].first;
    // Comparing the entire output also shows that nothing was put before or after the 21 frames.
    EXPECT_EQ(sink.bytes, slice(source, packets[10].first, length));
    EXPECT_EQ(writer.frames_written(), 21u);
}

// The longest frames there are (MPEG-2.5 Layer II, 160 kbit/s, 2880 bytes)
// survive a range change whole.
TEST(StreamWriter, LongestFramesSurviveARangeChange)
{
    test::BitWriter w;
    std::vector<std::uint64_t> starts;
    for (unsigned k = 0; k < 12; ++k) {
        test::SynthFrame f = test::mpeg25_mono_frame();
        f.layer = 2;
        f.bitrate_index = 14;
        // Each frame is filled with its own value, 0x10 to 0x1B, so a frame copied from the wrong
        // place or cut short shows up in the comparison.
        f.fill = static_cast<std::uint8_t>(0x10 + k);
        // Must be read before the frame is written, since it is the frame's start.
        starts.push_back(w.bit_count());
        write_synth_frame(w, f);
    }
    test::TempFile file(w.bytes());
    test::ListedSource listed(file.path(), starts);
    auto segment = [&](unsigned first, unsigned last) { return listed.segment(first, last); };
    test::SegmentWriter writer;
    test::MemorySink sink;
    // Begins inside the file, jumps back, then skips forward, so none of the three ranges
    // continues the one before it.
    ASSERT_TRUE(writer.write({segment(6, 8), segment(1, 2), segment(10, 11)}, sink));
    std::vector<std::uint8_t> expected;
    // The expected bytes are cut from the input by hand: seven frames of 2880 bytes (144 * 160000
    // / 8000), with the bit positions divided by 8.
    for (unsigned k : {6u, 7u, 8u, 1u, 2u, 10u, 11u})
        expected.insert(expected.end(), w.bytes().begin() + static_cast<std::ptrdiff_t>(starts[k] / 8),
                        w.bytes().begin() + static_cast<std::ptrdiff_t>(starts[k] / 8 + 2880));
    EXPECT_EQ(sink.bytes, expected);
}

TEST(StreamWriter, WrittenTableListsTheFramesAsTheScanFindsThem)
{
    const std::vector<Piece> pieces = {{"vbr-xing.mp3", 30, 90}, {"cbr-crc.mp3", 40, 80}};
    std::vector<WriteSegment> segments;
    for (const Piece& p : pieces)
        segments.push_back(fixture(p.file).file->segment(p.first, p.last));
    std::shared_ptr<FrameSource> table = FrameSource::create();
    test::SegmentWriter writer;
    test::MemorySink sink;
    // The table is filled during the write, and the comparison below is with a new scan of the
    // bytes that came out.
    ASSERT_TRUE(writer.write(segments, sink, table.get()));
    test::TempFile out(sink.bytes);
    ScannedFile rescanned(out.path());
    // Both tables are indexed by the same k, so the counts have to agree before the loop.
    ASSERT_EQ(table->frame_count(), rescanned.source->frame_count());
    for (std::uint32_t k = 0; k < table->frame_count(); ++k) {
        // A wrong position usually puts all later ones off too, so the test stops at the first;
        // the other values are reported frame by frame.
        ASSERT_EQ(table->position_bits(k), rescanned.source->position_bits(k)) << k;
        EXPECT_EQ(table->level(k), rescanned.source->level(k)) << k;
        EXPECT_EQ(table->bitrate(k), rescanned.source->bitrate(k)) << k;
        EXPECT_EQ(table->end_ms(k), rescanned.source->end_ms(k)) << k;
    }
}

// The samples a gapless decode of bytes gives (libmpg123).
std::vector<short> gapless_samples_of(const std::vector<std::uint8_t>& bytes)
{
    test::TempFile file(bytes);
    return test::mpg123_gapless(file.path());
}

TEST(StreamWriter, APrerollIsLevelledAsTheFrameItLeadsInto)
{
    // Frames 10-20 of a file written with their levels changed: the frame
    // before them, written as preroll, overlaps into frame 10 as it does in
    // the whole file written with the same levels.
    test::ScannedFile in(test::fixture_path("cbr-crc.mp3"));
    const FrameSource& source = *in.source;
    for (const int shift_of_first : {2, -3}) {
        SCOPED_TRACE(shift_of_first);
        // Frame 10 (and 9 in the whole) by shift_of_first steps, the rest by 1.
        auto shift = [&](std::uint32_t source_frame) { return source_frame <= 10 ? shift_of_first : 1; };
        test::SegmentWriter part;
        part.set_preroll(true);
        part.level_of = [&](std::uint32_t k) { return std::int32_t{source.level(10 + k)} + shift(10 + k); };
        test::MemorySink part_bytes;
        ASSERT_TRUE(part.write({in.segment(10, 20)}, part_bytes));
        ASSERT_EQ(std::count(part.prerolls.begin(), part.prerolls.end(), true), 1);
        test::SegmentWriter whole;
        whole.level_of = [&](std::uint32_t k) { return std::int32_t{source.level(k)} + (k >= 9 ? shift(k) : 0); };
        test::MemorySink whole_bytes;
        ASSERT_TRUE(whole.write({in.segment(0, 20)}, whole_bytes));
        const std::vector<short> got = gapless_samples_of(part_bytes.bytes);
        const std::vector<short> all = gapless_samples_of(whole_bytes.bytes);
        // The whole one is heard from its source's delay on (576 + 529).
        const std::size_t from = (10 * 1152 - 1105) * 2;
        ASSERT_EQ(got.size() + from, all.size());
        std::size_t worst = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            worst = std::max<std::size_t>(worst, static_cast<std::size_t>(std::abs(got[i] - all[from + i])));
        EXPECT_LE(worst, 1u);
    }
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

TEST(StreamWriter, APrerollHoldsOnlyFramesAsLongAsTheFirst)
{
    // MPEG-1 frames, then MPEG-2 ones (a join of two rates): a range from
    // the second MPEG-2 frame leads in with the one MPEG-2 frame before it,
    // so that the delay it states ends at a frame's end for a scan to find
    // (frames of 1152 samples and 576 would end it in between).
    test::BitWriter bits;
    for (int k = 0; k < 10; ++k)
        write_synth_frame(bits, test::SynthFrame{});
    for (int k = 0; k < 10; ++k)
        write_synth_frame(bits, test::mpeg2_frame());
    test::TempFile file(bits.bytes());
    const test::ScannedFile scanned(file.path());
    ASSERT_EQ(scanned.source->frame_count(), 20u);
    for (const std::uint32_t first : {11u, 12u}) {
        SCOPED_TRACE(first);
        test::SegmentWriter writer;
        writer.set_preroll(true);
        test::MemorySink sink;
        ASSERT_TRUE(writer.write({source_range(*scanned.source, first, 19)}, sink));
        const auto prerolls = static_cast<std::size_t>(std::count(writer.prerolls.begin(), writer.prerolls.end(), true));
        EXPECT_EQ(prerolls, first == 11 ? 1u : 2u);
        test::TempFile out(sink.bytes);
        const test::ScannedFile written(out.path());
        EXPECT_EQ(written.source->lead_frames().size(), writer.lead_frames().size());
        EXPECT_EQ(written.source->frame_count(), 20 - first);
    }
}

}  // namespace
}  // namespace sondrel
