#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "document/clipboard.h"
#include "document/document_host.h"
#include "document/sondrel_doc.h"
#include "document/waveform.h"
#include "document/waveform_decode.h"
#include "document/waveform_keeper.h"
#include "opened_documents.h"
#include "support/mpg123_decode.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using Docs = test::OpenedDocuments;

// Twenty seconds of a fixture: its frames in runs joined mid-stream, with
// a gain change, so that joins and changed levels are in what is decoded.
std::unique_ptr<CSondrelDoc> show_of(Docs& docs, const std::string& fixture)
{
    auto show = docs.open(test::fixture_path(fixture));
    auto source = docs.open(test::fixture_path(fixture));
    if (!show || !source)
        return nullptr;
    const std::uint32_t last = source->GetFrameCount() - 1;
    if (!show->AppendRuns(*source, {{3, last - 4}, {10, last}, {0, last - 11}, {5, last}}))
        return nullptr;
    const std::uint32_t frames = show->GetFrameCount();
    if (!show->ChangeGain(frames / 4, frames / 3, 2))
        return nullptr;
    return show;
}

const char* const kFixtures[] = {"cbr-crc.mp3", "vbr-xing.mp3", "mpeg2-22k-crc.mp3", "mpeg25-8k-mono.mp3"};
const ChunkedDecodeSettings kSmallChunks{5, 4};

// libmpg123's decode of the document as saved, as blocks: for each frame,
// granule and channel, the extremes and RMS of its samples.
struct OracleBlocks {
    unsigned granules = 0;
    unsigned channels = 0;
    std::vector<WaveSpan> blocks;  // frame by frame, granule by granule, channel by channel

    const WaveSpan& at(std::uint32_t frame, unsigned granule, unsigned c) const
    {
        return blocks[(std::size_t{frame} * granules + granule) * channels + c];
    }
};

OracleBlocks oracle_blocks(CSondrelDoc& doc)
{
    OracleBlocks out;
    const test::Decoded decoded = test::decode_saved_copy(doc);
    EXPECT_TRUE(decoded.ok);
    // No carrier was added: the written frames are the document's.
    EXPECT_EQ(decoded.frames.size(), doc.GetFrameCount());
    if (decoded.frames.empty())
        return out;
    out.channels = static_cast<unsigned>(decoded.channels);
    out.granules = static_cast<unsigned>(decoded.frames[0].size() / out.channels / 576);
    for (const std::vector<short>& frame : decoded.frames)
        for (unsigned g = 0; g < out.granules; ++g)
            for (unsigned c = 0; c < out.channels; ++c) {
                WaveSpan s{1e9f, -1e9f, 0, true};
                double squares = 0;
                for (unsigned i = 0; i < 576; ++i) {
                    const float x = frame[(g * 576 + i) * out.channels + c] / 32768.0f;
                    s.low = std::min(s.low, x);
                    s.high = std::max(s.high, x);
                    squares += double{x} * x;
                }
                s.rms = static_cast<float>(std::sqrt(squares / 576));
                out.blocks.push_back(s);
            }
    return out;
}

// A 16-bit decode and a block of 1/16384 steps agree within their roundings.
constexpr float kTolerance = 1.6f / kWaveUnit;

void expect_matches(const Waveform& waveform, const OracleBlocks& oracle, bool only_exact)
{
    ASSERT_EQ(waveform.granules(), oracle.granules);
    ASSERT_EQ(waveform.channels(), oracle.channels);
    ASSERT_EQ(waveform.frame_count() * oracle.granules * oracle.channels, oracle.blocks.size());
    for (std::uint32_t f = 0; f < waveform.frame_count(); ++f) {
        if (only_exact && waveform.known(f) != Waveform::Known::exactly)
            continue;
        ASSERT_EQ(waveform.known(f), Waveform::Known::exactly) << "frame " << f;
        const auto blocks = waveform.blocks_of(f);
        for (unsigned g = 0; g < oracle.granules; ++g)
            for (unsigned c = 0; c < oracle.channels; ++c) {
                const WaveBlock& b = blocks[g * oracle.channels + c];
                const WaveSpan& o = oracle.at(f, g, c);
                ASSERT_TRUE(b.known()) << "frame " << f;
                // A 16-bit decode stops at full scale; a float decode goes on.
                const bool low_clipped = o.low <= -32767 / 32768.0f;
                const bool high_clipped = o.high >= 32767 / 32768.0f;
                if (low_clipped) {
                    ASSERT_LE(b.low / kWaveUnit, o.low + kTolerance) << "frame " << f << " granule " << g;
                } else {
                    ASSERT_NEAR(b.low / kWaveUnit, o.low, kTolerance) << "frame " << f << " granule " << g;
                }
                if (high_clipped) {
                    ASSERT_GE(b.high / kWaveUnit, o.high - kTolerance) << "frame " << f << " granule " << g;
                } else {
                    ASSERT_NEAR(b.high / kWaveUnit, o.high, kTolerance) << "frame " << f << " granule " << g;
                }
                if (!low_clipped && !high_clipped) {
                    ASSERT_NEAR(b.rms / kWaveUnit, o.rms, kTolerance) << "frame " << f << " granule " << g;
                }
            }
    }
}

TEST(Waveform, EveryBlockIsThatOfTheSavedShowDecoded)
{
    // Decoded in chunks side by side, each block is libmpg123's decode of
    // the saved show over the same granule: across joins, changed levels
    // and chunk edges, in MPEG-1, 2 and 2.5, stereo and mono.
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        Docs docs;
        auto show = show_of(docs, fixture);
        ASSERT_TRUE(show);
        Waveform waveform;
        const FramesSnapshot snapshot = show->Snapshot();
        const WaveDecoded decoded =
            decode_waveform(snapshot, {{0, show->GetFrameCount() - 1}}, waveform, {}, kSmallChunks);
        ASSERT_EQ(decoded.end, WaveDecodeEnd::done) << decoded.why;
        EXPECT_TRUE(waveform.all_exact());
        expect_matches(waveform, oracle_blocks(*show), false);
    }
}

TEST(Waveform, OneThreadAndManyGiveTheSameBlocks)
{
    Docs docs;
    auto show = show_of(docs, "vbr-xing.mp3");
    ASSERT_TRUE(show);
    const FramesSnapshot snapshot = show->Snapshot();
    const std::vector<FrameRun> all{{0, show->GetFrameCount() - 1}};
    Waveform one;
    Waveform many;
    ASSERT_EQ(decode_waveform(snapshot, all, one, {}, {5, 1}).end, WaveDecodeEnd::done);
    ASSERT_EQ(decode_waveform(snapshot, all, many, {}, {5, 8}).end, WaveDecodeEnd::done);
    for (std::uint32_t f = 0; f < one.frame_count(); ++f) {
        const auto a = one.blocks_of(f);
        const auto b = many.blocks_of(f);
        for (std::size_t i = 0; i < a.size(); ++i)
            ASSERT_TRUE(a[i].low == b[i].low && a[i].high == b[i].high && a[i].rms == b[i].rms) << "frame " << f;
    }
}

TEST(Waveform, AfterEditsOnlyChangedFramesAreDecodedAgain)
{
    // Edits move the blocks of frames that still sound as they did; the
    // frames after a join and those whose level changed wait for a decode,
    // scaled meanwhile; decoding just those gives the edited show's sound.
    struct Edit {
        const char* name;
        void (*apply)(CSondrelDoc&);
        std::uint32_t most_decoded;  // frames decoded anew at most
    };
    const Edit edits[] = {
        {"erase", [](CSondrelDoc& d) { d.EraseSelection(40, 90); }, 2},
        {"cut and paste", [](CSondrelDoc& d) {
             d.CopyToClipboard(100, 160);
             d.EraseSelection(100, 160);
             d.PasteFromClipboard(20);
         }, 8},
        {"gain", [](CSondrelDoc& d) { d.ChangeGain(200, 260, -3); }, 61 + 2},
        {"fade", [](CSondrelDoc& d) { d.ApplyFade(0, 50, CSondrelDoc::Fade::in, -20); }, 51 + 2},
        {"undo", [](CSondrelDoc& d) {
             d.EraseSelection(10, 30);
             d.Undo();
         }, 0},
        {"erase the start", [](CSondrelDoc& d) { d.EraseSelection(0, 20); }, 2},
        {"paste at the end", [](CSondrelDoc& d) {
             d.CopyToClipboard(10, 30);
             d.PasteFromClipboard(d.GetFrameCount());
         }, 2},
    };
    for (const char* fixture : {"cbr-crc.mp3", "mpeg2-22k-crc.mp3"}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(fixture) + ": " + edit.name);
            Docs docs;
            auto show = show_of(docs, fixture);
            ASSERT_TRUE(show);
            Waveform waveform;
            ASSERT_EQ(decode_waveform(show->Snapshot(), {{0, show->GetFrameCount() - 1}}, waveform, {}, kSmallChunks).end,
                      WaveDecodeEnd::done);
            edit.apply(*show);
            waveform.follow(show->frames());
            ASSERT_EQ(waveform.frame_count(), show->GetFrameCount());
            const OracleBlocks oracle = oracle_blocks(*show);
            // What it kept as exact is exact.
            expect_matches(waveform, oracle, true);
            std::uint32_t inexact = 0;
            const std::vector<FrameRun> runs = waveform.inexact_runs(0);
            for (const FrameRun& run : runs)
                inexact += run.last - run.first + 1;
            EXPECT_LE(inexact, edit.most_decoded);
            for (std::uint32_t f = 0; f < waveform.frame_count(); ++f)
                EXPECT_NE(waveform.known(f), Waveform::Known::not_yet) << "frame " << f;
            ASSERT_EQ(decode_waveform(show->Snapshot(), waveform.inexact_runs(16), waveform, {}, kSmallChunks).end,
                      WaveDecodeEnd::done);
            expect_matches(waveform, oracle, false);
        }
    }
}

TEST(Waveform, ChangedLevelsShowScaledAtOnce)
{
    // Before its decode, a frame whose level rose by four steps shows twice
    // as loud: every sample scaled by 2.
    Docs docs;
    auto show = show_of(docs, "cbr-crc.mp3");
    ASSERT_TRUE(show);
    Waveform waveform;
    ASSERT_EQ(decode_waveform(show->Snapshot(), {{0, show->GetFrameCount() - 1}}, waveform).end, WaveDecodeEnd::done);
    const Waveform before = waveform;
    ASSERT_TRUE(show->ChangeGain(10, 30, -4));
    waveform.follow(show->frames());
    for (std::uint32_t f = 10; f <= 30; ++f) {
        ASSERT_EQ(waveform.known(f), Waveform::Known::scaled);
        const auto was = before.blocks_of(f);
        const auto now = waveform.blocks_of(f);
        for (std::size_t i = 0; i < was.size(); ++i) {
            EXPECT_NEAR(now[i].high, was[i].high / 2.0, 1.0);
            EXPECT_NEAR(now[i].low, was[i].low / 2.0, 1.0);
            EXPECT_NEAR(now[i].rms, was[i].rms / 2.0, 1.0);
        }
    }
    EXPECT_EQ(waveform.known(9), Waveform::Known::exactly);
    EXPECT_EQ(waveform.known(31), Waveform::Known::scaled);  // the frame after hears the change
    EXPECT_EQ(waveform.known(33), Waveform::Known::exactly);
}

// Channel c over granules [first, end), read block by block: the known
// blocks' extremes and RMS, and how many are known.
struct BlockSums {
    float low = 1e9f;
    float high = -1e9f;
    double rms = 0;
    std::size_t known = 0;
};

BlockSums blocks_over(const Waveform& waveform, unsigned c, std::uint64_t first, std::uint64_t end)
{
    BlockSums sums;
    double squares = 0;
    for (std::uint64_t g = first; g < end; ++g) {
        const auto frame = static_cast<std::uint32_t>(g / waveform.granules());
        const WaveBlock& b = waveform.blocks_of(frame)[(g % waveform.granules()) * waveform.channels() + c];
        if (!b.known())
            continue;
        sums.low = std::min(sums.low, b.low / kWaveUnit);
        sums.high = std::max(sums.high, b.high / kWaveUnit);
        squares += std::pow(b.rms / double{kWaveUnit}, 2);
        ++sums.known;
    }
    sums.rms = sums.known ? std::sqrt(squares / static_cast<double>(sums.known)) : 0;
    return sums;
}

TEST(Waveform, SpansOverLevelsAreThoseOfTheirBlocks)
{
    // A span read through the levels is the blocks' extremes and RMS, for
    // any stretch.
    Docs docs;
    auto show = show_of(docs, "vbr-xing.mp3");
    ASSERT_TRUE(show);
    Waveform waveform;
    ASSERT_EQ(decode_waveform(show->Snapshot(), {{0, show->GetFrameCount() - 1}}, waveform).end, WaveDecodeEnd::done);
    const std::uint64_t granules = std::uint64_t{waveform.frame_count()} * waveform.granules();
    const unsigned channels = waveform.channels();
    std::mt19937 random(7);
    for (int n = 0; n < 400; ++n) {
        std::uint64_t a = random() % granules;
        std::uint64_t b = random() % granules;
        if (a > b)
            std::swap(a, b);
        ++b;
        const auto c = static_cast<unsigned>(random() % channels);
        const BlockSums sums = blocks_over(waveform, c, a, b);
        ASSERT_EQ(sums.known, b - a);
        const WaveSpan span = waveform.span(c, a, b);
        ASSERT_TRUE(span.known);
        ASSERT_EQ(span.low, sums.low) << a << ".." << b;
        ASSERT_EQ(span.high, sums.high) << a << ".." << b;
        // Blocks of the levels above keep their RMS rounded to a step.
        ASSERT_NEAR(span.rms, sums.rms, 2.0 / kWaveUnit) << a << ".." << b;
    }
    EXPECT_FALSE(waveform.span(0, granules, granules + 10).known);
}

TEST(Waveform, AGainPastFullScaleShowsClipped)
{
    Docs docs;
    auto show = docs.open(test::fixture_path("cbr-crc.mp3"));
    ASSERT_TRUE(show);
    Waveform waveform;
    const std::uint32_t last = show->GetFrameCount() - 1;
    ASSERT_EQ(decode_waveform(show->Snapshot(), {{0, last}}, waveform).end, WaveDecodeEnd::done);
    const std::uint64_t granules = std::uint64_t{last + 1} * waveform.granules();
    ASSERT_LT(waveform.span(0, 0, granules).high, kClipLevel);
    ASSERT_TRUE(show->ChangeGain(0, last, 40));  // +60 dB
    waveform.follow(show->frames());
    EXPECT_GE(waveform.span(0, 0, granules).high, kClipLevel);
    ASSERT_EQ(decode_waveform(show->Snapshot(), waveform.inexact_runs(16), waveform).end, WaveDecodeEnd::done);
    EXPECT_TRUE(waveform.all_exact());
    // A float decode goes past full scale, where a player's output clips.
    EXPECT_GT(waveform.span(0, 0, granules).high, 1.0f);
    EXPECT_LT(waveform.span(0, 0, granules).low, -1.0f);
}

TEST(Waveform, FramesReachFullScaleByEitherPeakAtTheClipLevel)
{
    // Blocks set by hand: a frame whose lowest sample nears -1, one just
    // over the clip level, one just under it, and one a raise takes there.
    Docs docs;
    auto show = docs.open(test::fixture_path("cbr-crc.mp3"));
    ASSERT_TRUE(show);
    Waveform waveform(show->frames(), 2, 2);
    for (std::uint32_t f = 0; f < waveform.frame_count(); ++f)
        for (WaveBlock& b : waveform.blocks_of(f))
            b = wave_block(-0.1f, 0.1f, 0.001);
    waveform.blocks_of(3)[1] = wave_block(-0.9995f, 0.2f, 0.01);
    waveform.blocks_of(7)[2] = wave_block(-0.2f, 0.9993f, 0.01);
    waveform.blocks_of(9)[0] = wave_block(-0.2f, 0.9985f, 0.01);
    waveform.blocks_of(12)[3] = wave_block(-0.6f, 0.3f, 0.01);
    const std::uint32_t last = waveform.frame_count() - 1;
    const FullScaleReach as_is = waveform.reaching_full_scale(0, last, 0);
    EXPECT_EQ(as_is.frames, 2u);
    EXPECT_EQ(as_is.first, 3u);
    const FullScaleReach from_4 = waveform.reaching_full_scale(4, 7, 0);
    EXPECT_EQ(from_4.frames, 1u);  // the range's last frame counts
    EXPECT_EQ(from_4.first, 7u);
    // Two steps raise by 2^(1/2): 0.6 becomes 0.85; four double it.
    EXPECT_EQ(waveform.reaching_full_scale(10, 20, 2).frames, 0u);
    EXPECT_EQ(waveform.reaching_full_scale(10, 20, 4).frames, 1u);
    EXPECT_EQ(waveform.reaching_full_scale(10, 20, 4).first, 12u);
}

TEST(Waveform, ACancelMarksNothingAndTwoFormatsAreRefused)
{
    Docs docs;
    auto show = show_of(docs, "cbr-crc.mp3");
    ASSERT_TRUE(show);
    Waveform waveform;
    const std::vector<FrameRun> all{{0, show->GetFrameCount() - 1}};
    EXPECT_EQ(decode_waveform(show->Snapshot(), all, waveform, [](std::uint32_t) { return false; }, kSmallChunks).end,
              WaveDecodeEnd::cancelled);
    for (std::uint32_t f = 0; f < waveform.frame_count(); ++f)
        ASSERT_NE(waveform.known(f), Waveform::Known::exactly);

    // A 22 kHz file's frames pasted into a 44.1 kHz one.
    auto other = docs.open(test::fixture_path("mpeg2-22k-crc.mp3"));
    ASSERT_TRUE(other);
    other->CopyToClipboard(0, 20);
    show->PasteFromClipboard(10);
    Waveform mixed;
    EXPECT_EQ(decode_waveform(show->Snapshot(), {{0, show->GetFrameCount() - 1}}, mixed, {}, kSmallChunks).end,
              WaveDecodeEnd::not_one_format);
}

// A keeper whose decodes end are counted, taken as a user interface would.
struct KeptWaveform {
    std::atomic<int> ended{0};
    WaveformKeeper keeper{[this] { ++ended; }, kSmallChunks};

    // Waits for the running decode and takes it; false when none ran.
    bool take(const CSondrelDoc& doc)
    {
        if (!keeper.Decoding())
            return false;
        keeper.WaitForDecode();
        keeper.TakeDecoded(doc);
        return true;
    }
};

TEST(WaveformKeeper, FollowsEditsAndSavesDecodingOnlyWhatChanged)
{
    Docs docs;
    auto show = show_of(docs, "cbr-crc.mp3");
    ASSERT_TRUE(show);
    KeptWaveform kept;
    kept.keeper.Follow(*show);
    EXPECT_FALSE(kept.keeper.Ready());  // until the first decode is taken
    ASSERT_TRUE(kept.take(*show));
    EXPECT_EQ(kept.ended, 1);
    ASSERT_TRUE(kept.keeper.Ready());
    EXPECT_FALSE(kept.keeper.Decoding());
    expect_matches(kept.keeper.Shown(), oracle_blocks(*show), false);

    // An edit while the next decode runs: what it found is taken and
    // followed, and the rest decoded after it.
    show->EraseSelection(30, 60);
    kept.keeper.Follow(*show);
    ASSERT_TRUE(kept.keeper.Decoding());
    ASSERT_TRUE(show->ChangeGain(100, 140, 3));
    kept.keeper.Follow(*show);
    while (kept.take(*show)) {
    }
    EXPECT_TRUE(kept.keeper.Shown().all_exact());
    expect_matches(kept.keeper.Shown(), oracle_blocks(*show), false);

    // A save makes the document the saved file's frames: the waveform
    // goes on with them, nothing decoded again.
    test::TempFile saved;
    ASSERT_TRUE(show->OnSaveDocument(saved.path())) << show->SaveError();
    const int ended_before = kept.ended;
    kept.keeper.Follow(*show);
    EXPECT_FALSE(kept.keeper.Decoding());
    EXPECT_EQ(kept.ended, ended_before);
    EXPECT_EQ(kept.keeper.Shown().frame_count(), show->GetFrameCount());
    EXPECT_TRUE(kept.keeper.Shown().all_exact());
    expect_matches(kept.keeper.Shown(), oracle_blocks(*show), false);

    // Undo to before the save names the old sources again: decoded anew.
    ASSERT_TRUE(show->Undo());
    kept.keeper.Follow(*show);
    while (kept.take(*show)) {
    }
    expect_matches(kept.keeper.Shown(), oracle_blocks(*show), false);
}

TEST(WaveformKeeper, ADecodeBegunBeforeASaveIsLetGoAndWhatWasExactStaysSo)
{
    Docs docs;
    auto show = show_of(docs, "cbr-crc.mp3");
    ASSERT_TRUE(show);
    KeptWaveform kept;
    kept.keeper.Follow(*show);
    ASSERT_TRUE(kept.take(*show));
    ASSERT_TRUE(show->ChangeGain(100, 140, 3));
    kept.keeper.Follow(*show);
    ASSERT_TRUE(kept.keeper.Decoding());
    test::TempFile saved;
    ASSERT_TRUE(show->OnSaveDocument(saved.path())) << show->SaveError();
    kept.keeper.Follow(*show);
    // The raised frames are as they were (scaled, not yet decoded), the rest exact.
    for (std::uint32_t f = 100; f <= 140; ++f)
        ASSERT_EQ(kept.keeper.Shown().known(f), Waveform::Known::scaled) << "frame " << f;
    EXPECT_EQ(kept.keeper.Shown().known(50), Waveform::Known::exactly);
    // The decode of the frames before the save is of frames no longer
    // there: taking it changes nothing, and the next decodes the raised ones.
    ASSERT_TRUE(kept.take(*show));
    EXPECT_EQ(kept.keeper.Shown().known(50), Waveform::Known::exactly);
    while (kept.take(*show)) {
    }
    EXPECT_TRUE(kept.keeper.Shown().all_exact());
    expect_matches(kept.keeper.Shown(), oracle_blocks(*show), false);
}

TEST(Waveform, ASpanOverFramesNotDecodedYetIsThatOfTheOthers)
{
    // The same file's frames from another document are not known: a span
    // over both is the known blocks' alone.
    Docs docs;
    auto show = show_of(docs, "vbr-xing.mp3");
    auto other = docs.open(test::fixture_path("vbr-xing.mp3"));
    ASSERT_TRUE(show && other);
    Waveform waveform;
    ASSERT_EQ(decode_waveform(show->Snapshot(), {{0, show->GetFrameCount() - 1}}, waveform).end, WaveDecodeEnd::done);
    other->CopyToClipboard(0, 40);
    show->PasteFromClipboard(30);
    waveform.follow(show->frames());
    ASSERT_EQ(waveform.known(35), Waveform::Known::not_yet);
    const unsigned g = waveform.granules();
    const unsigned channels = waveform.channels();
    for (unsigned c = 0; c < channels; ++c) {
        const BlockSums sums = blocks_over(waveform, c, 0, std::uint64_t{100} * g);
        ASSERT_EQ(sums.known, std::size_t{100 - 41} * g);
        const WaveSpan span = waveform.span(c, 0, std::uint64_t{100} * g);
        EXPECT_EQ(span.low, sums.low);
        EXPECT_EQ(span.high, sums.high);
        EXPECT_NEAR(span.rms, sums.rms, 2.0 / kWaveUnit);
    }
    EXPECT_FALSE(waveform.span(0, 31 * g, 70 * g).known);
}

TEST(WaveformKeeper, AMixedDocumentIsUnavailableUntilItsFramesChange)
{
    Docs docs;
    auto show = show_of(docs, "cbr-crc.mp3");
    auto other = docs.open(test::fixture_path("mpeg2-22k-crc.mp3"));
    ASSERT_TRUE(show && other);
    other->CopyToClipboard(0, 20);
    show->PasteFromClipboard(10);
    KeptWaveform kept;
    kept.keeper.Follow(*show);
    ASSERT_TRUE(kept.take(*show));
    EXPECT_TRUE(kept.keeper.Unavailable());
    EXPECT_FALSE(kept.keeper.Ready());
    kept.keeper.Follow(*show);
    EXPECT_FALSE(kept.keeper.Decoding());  // no decode again for the same frames
    show->EraseSelection(10, 30);           // the other rate's frames go
    kept.keeper.Follow(*show);
    EXPECT_FALSE(kept.keeper.Unavailable());
    ASSERT_TRUE(kept.take(*show));
    EXPECT_TRUE(kept.keeper.Ready());
    expect_matches(kept.keeper.Shown(), oracle_blocks(*show), false);
}

TEST(WaveformKeeper, ClosingWhileDecodingCancelsAndWaits)
{
    Docs docs;
    auto show = show_of(docs, "vbr-xing.mp3");
    ASSERT_TRUE(show);
    // A keeper that went without waiting would leave its thread running
    // (std::terminate), or reading what is gone (the sanitizer's stage).
    for (int round = 0; round < 3; ++round) {
        WaveformKeeper keeper([] {}, {5, 2});
        keeper.Follow(*show);
        ASSERT_TRUE(keeper.Decoding());
    }
}

}  // namespace
}  // namespace sondrel
