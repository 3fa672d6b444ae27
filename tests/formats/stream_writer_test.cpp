#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stream/file.h"
#include "support/main_data_checker.h"
#include "support/mpg123_decode.h"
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
    test::Decoded decoded;
};

const Fixture& fixture(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<Fixture>> cache;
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

struct Piece {
    std::string file;
    std::uint32_t first;
    std::uint32_t last;
};

struct Written {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::vector<bool> carriers;
    JoinStats stats;
};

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
    ASSERT_EQ(out.size(), w.carriers.size());
    std::size_t k = 0;
    for (const Piece& p : pieces) {
        const Fixture& f = fixture(p.file);
        for (std::uint32_t i = p.first; i <= p.last; ++i, ++k) {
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
    EXPECT_EQ(k, out.size());
}

// Whether two decodes of one frame are the same sound. libmpg123 rounds a
// sample differently now and then depending on how many frames it has
// decoded since it started (its synthesis buffer turns with every 32
// samples), so one LSB in a few samples is all the difference allowed; a
// frame with any of its main data wrong differs all over.
::testing::AssertionResult same_pcm(const std::vector<short>& got, const std::vector<short>& want)
{
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " samples against " << want.size();
    std::size_t off_by_one = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        const int d = got[k] - want[k];
        if (d > 1 || d < -1)
            return ::testing::AssertionFailure() << "sample " << k << ": " << got[k] << " against " << want[k];
        off_by_one += d != 0;
    }
    if (off_by_one * 100 > got.size())
        return ::testing::AssertionFailure() << off_by_one << " samples off by one";
    return ::testing::AssertionSuccess();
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
            if (i >= p.first + 2) {
                ASSERT_TRUE(same_pcm(decoded.frames[k], f.decoded.frames[i])) << p.file << " frame " << i;
            }
        }
    }
}

const char* const kLayer3Fixtures[] = {"cbr-crc.mp3",   "vbr-xing.mp3",      "id3v2.mp3",
                                       "ffmpeg-id3.mp3", "mpeg2-22k.mp3",     "mpeg2-22k-crc.mp3",
                                       "mono-crc.mp3",  "mpeg25-8k-mono.mp3", "cbr-320.mp3",
                                       "cbr-32k-32.mp3"};

TEST(StreamWriter, UneditedFilesComeOutFrameForFrame)
{
    for (const char* name : kLayer3Fixtures) {
        SCOPED_TRACE(name);
        const Fixture& f = fixture(name);
        const std::vector<Piece> pieces = {{name, 0, f.file->source->frame_count() - 1}};
        const Written w = write_pieces(pieces);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.stats.carriers + w.stats.grown_frames + w.stats.silenced_frames, 0u);
        expect_main_data_kept(pieces, w);
        // Byte for byte: the CRC recomputed gives the value it had.
        const auto in = test::check_main_data(test::read_file_bytes(test::fixture_path(name)));
        const auto out = test::check_main_data(w.bytes);
        const auto source_bytes = test::read_file_bytes(test::fixture_path(name));
        const auto a = test::audio_frames(in, false);
        const auto b = test::audio_frames(out, false);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k + 1 < a.size(); ++k) {
            const std::size_t length = a[k + 1].offset - a[k].offset;
            ASSERT_EQ(0, std::memcmp(source_bytes.data() + a[k].offset, w.bytes.data() + b[k].offset, length))
                << "frame " << k;
        }
    }
}

TEST(StreamWriter, CutsKeepEveryFramesMainData)
{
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
        {{"id3v2.mp3", 10, 50}, {"id3v2.mp3", 60, 100}},
    };
    for (const auto& pieces : cases) {
        SCOPED_TRACE(describe(pieces));
        const Written w = write_pieces(pieces);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.stats.silenced_frames, 0u);
        expect_main_data_kept(pieces, w);
        expect_decodes_like_sources(pieces, w);
    }
}

TEST(StreamWriter, RandomJoinsLoseNothing)
{
    std::mt19937 random(2026);
    JoinStats total;
    for (int round = 0; round < 40; ++round) {
        const char* name = kLayer3Fixtures[random() % std::size(kLayer3Fixtures)];
        const std::uint32_t count = fixture(name).file->source->frame_count();
        std::vector<Piece> pieces;
        const int n = 2 + static_cast<int>(random() % 4);
        for (int k = 0; k < n; ++k) {
            const std::uint32_t first = static_cast<std::uint32_t>(random() % count);
            const std::uint32_t last = std::min(count - 1, first + static_cast<std::uint32_t>(random() % 40));
            pieces.push_back({name, first, last});
        }
        SCOPED_TRACE(describe(pieces));
        const Written w = write_pieces(pieces);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.stats.silenced_frames, 0u);
        expect_main_data_kept(pieces, w);
        expect_decodes_like_sources(pieces, w);
        total.joins += w.stats.joins;
        total.grown_frames += w.stats.grown_frames;
        total.carriers += w.stats.carriers;
    }
    // The joins exercised every way of placing a prefix.
    EXPECT_GT(total.joins, 0u);
    EXPECT_GT(total.grown_frames, 0u);
    EXPECT_GT(total.carriers, 0u);
}

}  // namespace
}  // namespace sondrel
