#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "stream/frame_source.h"
#include "stream/gain_step.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

struct Piece {
    std::string file;  // a fixture's name, or a path
    std::uint32_t first;
    std::uint32_t last;
};

// Everything a write gives: bytes, the written table, carriers and joins.
std::string written(const std::vector<Piece>& pieces, const std::function<std::int32_t(std::uint32_t)>& level_of,
                    bool blocks, std::uint32_t* passed = nullptr)
{
    std::vector<std::unique_ptr<test::ScannedFile>> files;
    std::vector<WriteSegment> segments;
    for (const Piece& p : pieces) {
        files.push_back(std::make_unique<test::ScannedFile>(p.file[0] == '/' ? p.file : test::fixture_path(p.file)));
        segments.push_back(files.back()->segment(p.first, p.last));
    }
    test::SegmentWriter writer;
    writer.level_of = level_of;
    writer.set_frames_in_blocks(blocks);
    test::MemorySink sink;
    const std::shared_ptr<FrameSource> table = FrameSource::create();
    std::ostringstream out;
    out << "ok " << writer.write(segments, sink, table.get()) << " bytes " << sink.bytes.size() << '\n';
    out.write(reinterpret_cast<const char*>(sink.bytes.data()), static_cast<std::streamsize>(sink.bytes.size()));
    for (std::uint32_t i = 0; i < table->frame_count(); ++i) {
        const FrameEntry& e = table->entry(i);
        out << '\n' << e.position_bits << ' ' << e.level << ' ' << e.sample_rate << ' ' << e.channel_mode << ' '
            << e.bitrate << ' ' << e.duration_ms << ' ' << e.end_ms;
    }
    for (bool carrier : writer.carriers)
        out << (carrier ? 'c' : '.');
    const JoinStats& s = writer.join_stats();
    out << "\njoins " << s.joins << ' ' << s.grown_frames << ' ' << s.shifted << ' ' << s.carriers << ' '
        << s.silenced_frames << " carriers before " << writer.carriers_before().size() << " leading "
        << writer.lead_frames().size();
    if (passed)
        *passed = writer.frames_passed_in_blocks();
    return out.str();
}

TEST(PassedFrames, FramesPassedAsBlocksAreThoseWrittenOneByOne)
{
    // Ranges of one file and joins of several, kept whole or with gains
    // changed here and there: the bytes, the written table, the carriers
    // and the joins are those of frames written one by one; and blocks were
    // passed wherever frames keep their gains and carry no CRC word.
    const auto keep = [](std::uint32_t) { return kKeepLevel; };
    const auto some_changed = [](std::uint32_t n) { return n % 50 < 7 || n % 97 == 3 ? 150 : kKeepLevel; };
    const auto all_changed = [](std::uint32_t) { return 170; };
    // Junk between two frames, which the scan passes over and a block must
    // not copy: the head of the next frame, cut short by a tagger, a header
    // and all.
    std::vector<std::uint8_t> bytes = test::read_file_bytes(test::fixture_path("cbr-320.mp3"));
    const test::ScannedFile clean(test::fixture_path("cbr-320.mp3"));
    const auto junk_at = static_cast<std::ptrdiff_t>(clean.source->position_bits(60) / 8);
    const std::vector<std::uint8_t> junk(bytes.begin() + junk_at, bytes.begin() + junk_at + 100);
    bytes.insert(bytes.begin() + junk_at, junk.begin(), junk.end());
    const test::TempFile with_junk(bytes);
    // A file cut out of another without care: its first frame reaches back
    // for a reservoir it does not hold (silenced when written).
    const test::ScannedFile vbr(test::fixture_path("vbr-xing.mp3"));
    const std::vector<std::uint8_t> whole = test::read_file_bytes(test::fixture_path("vbr-xing.mp3"));
    const test::TempFile cut_out(std::vector<std::uint8_t>(
        whole.begin() + static_cast<std::ptrdiff_t>(vbr.source->position_bits(40) / 8), whole.end()));
    struct Case {
        std::vector<Piece> pieces;
        bool passes;  // frames without a CRC word, some kept whole
    };
    const std::vector<Case> cases = {
        {{{"vbr-xing.mp3", 0, 148}}, true},
        {{{"cbr-320.mp3", 3, 140}}, true},
        {{{"cbr-256.mp3", 0, 148}, {"cbr-256.mp3", 20, 100}, {"cbr-320.mp3", 10, 148}}, true},
        {{{"vbr-xing.mp3", 30, 148}, {"vbr-xing.mp3", 0, 60}, {"vbr-xing.mp3", 61, 61}, {"vbr-xing.mp3", 62, 148}}, true},
        {{{"mpeg2-22k.mp3", 0, 149}, {"mpeg2-22k.mp3", 40, 90}}, true},
        {{{"mpeg25-8k-mono.mp3", 2, 55}, {"mpeg25-8k-mono.mp3", 0, 30}}, true},
        {{{"id3v2.mp3", 0, 107}, {"ffmpeg-id3.mp3", 5, 140}}, true},
        {{{"cbr-crc.mp3", 0, 148}, {"cbr-crc.mp3", 10, 120}}, false},
        {{{with_junk.path(), 0, 148}, {with_junk.path(), 40, 90}}, true},
        {{{"vbr-xing.mp3", 0, 148}, {cut_out.path(), 0, 100}}, true},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        int levels = 0;
        for (const auto& level_of : {std::function<std::int32_t(std::uint32_t)>(keep), {some_changed}, {all_changed}}) {
            SCOPED_TRACE(testing::Message() << "case " << c << ", levels " << levels);
            std::uint32_t passed = 0;
            const std::string one_by_one = written(cases[c].pieces, level_of, false);
            ASSERT_EQ(one_by_one.substr(0, 5), "ok 1 ");
            EXPECT_EQ(written(cases[c].pieces, level_of, true, &passed), one_by_one);
            EXPECT_EQ(passed > 0, cases[c].passes && levels < 2) << passed;
            ++levels;
        }
    }
}

}  // namespace
}  // namespace sondrel
