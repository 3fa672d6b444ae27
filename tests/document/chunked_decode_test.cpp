/*
 * Checks that work split into chunks over several threads gives the results of a single pass, for
 * decoded samples, short-term levels and loudness. The shows are built from small fixtures with
 * joins and gain changes, so that chunk edges fall in material that depends on earlier frames.
 * Samples are collected through the consumer's callbacks and compared exactly between chunked and
 * single decoding. libmpg123's decode of the saved show serves as an independent reference, within
 * a tolerance because it has only 16 bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/chunked_decode.h"
#include "document/clipboard.h"
#include "document/document_host.h"
#include "document/loudness_scan.h"
#include "document/short_term_level.h"
#include "document/sondrel_doc.h"
#include "opened_documents.h"
#include "support/mpg123_decode.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using Docs = test::OpenedDocuments;

// Half a minute of a four-second fixture: its frames again and again in
// runs that join mid-stream (each seam repacked), with gains changed.
std::unique_ptr<CSondrelDoc> long_show(Docs& docs, const std::string& fixture)
{
    // The fixture is opened twice so that frames are appended from a document that does not change
    // meanwhile. A null result means a step failed; callers assert on it.
    auto show = docs.open(test::fixture_path(fixture));
    auto source = docs.open(test::fixture_path(fixture));
    if (!show || !source)
        return nullptr;
    const std::uint32_t last = source->GetFrameCount() - 1;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    // Starts run 0, 7, 14, 1, 8, 15, 2, 9 and ends lie 0, 5, 10, 15, 3, 8, 13, 1 frames before the
    // last, so each seam joins a different pair of frames.
    for (std::uint32_t k = 0; k < 8; ++k)
        runs.emplace_back((k * 7) % 20, last - (k * 5) % 17);
    if (!show->AppendRuns(*source, runs))
        return nullptr;
    const std::uint32_t frames = show->GetFrameCount();
    // The two ranges do not overlap: the first stops at a third of the show, the second starts at
    // half.
    if (!show->ChangeGain(frames / 5, frames / 3, 3) || !show->ChangeGain(frames / 2, frames / 2 + 20, -5))
        return nullptr;
    return show;
}

const char* const kFixtures[] = {"cbr-crc.mp3", "vbr-xing.mp3", "mpeg2-22k-crc.mp3", "mpeg25-8k-mono.mp3"};
// Short enough that half a minute gives the five or more chunks the sample test asks for.
constexpr unsigned kChunkSeconds = 5;

// What each chunk of a decode in chunks was given, from its first sample on.
struct Taken {
    // Counted in samples per channel, whereas the vector below holds the channels interleaved.
    std::uint64_t from = 0;
    std::vector<float> samples;
    bool in_order = true;
};
struct ChunkSamples {
    std::optional<LoudnessChunkPlan> plan;
    unsigned channels = 0;
    std::vector<Taken> chunks;
};

ChunkSamples decode_show(const CSondrelDoc& show, unsigned chunk_seconds)
{
    ChunkSamples out;
    ChunkConsumer consumer;
    consumer.planned = [&](const LoudnessChunkPlan& p, unsigned c, std::uint32_t) {
        out.plan = p;
        out.channels = c;
        // Sized once before samples arrive, so each take touches only the element of its own chunk
        // and the vector never moves under another thread.
        out.chunks.resize(p.count());
    };
    consumer.take = [&](std::size_t k, std::uint64_t at, const float* s, std::size_t frames) {
        Taken& t = out.chunks[k];
        if (t.samples.empty())
            t.from = at;
        // Each delivery must start where the last one stopped: with two channels and 2304 floats
        // held, the next must come at from + 1152. Once false, it stays false.
        t.in_order = t.in_order && at == t.from + t.samples.size() / out.channels;
        t.samples.insert(t.samples.end(), s, s + frames * out.channels);
        return true;
    };
    consumer.ended = [](std::size_t) {};
    const ChunkedDecoding decoded = decode_in_chunks(show, 0, show.GetFrameCount() - 1, {chunk_seconds, 4}, consumer, {});
    // An ASSERT needs a function that returns void, so a failure is recorded here and the samples
    // gathered so far are still returned.
    EXPECT_EQ(decoded.end, ChunkedEnd::done) << decoded.why;
    return out;
}

// libmpg123's decode of the show as saved, and its samples end to end.
struct SavedDecode {
    test::Decoded oracle;
    std::vector<short> samples;
};

SavedDecode decode_saved(CSondrelDoc& show)
{
    SavedDecode out;
    out.oracle = test::decode_saved_copy(show);
    for (const auto& frame : out.oracle.frames)
        out.samples.insert(out.samples.end(), frame.begin(), frame.end());
    return out;
}

TEST(ChunkedDecode, EveryChunkGetsTheSamplesOfOnePass)
{
    // Each chunk's samples, from the first its plan says it needs to the
    // last, are those of a decode in one piece (its preroll has put back the
    // reservoir, the overlap and the synthesis of the frames before); and
    // the one piece is libmpg123's decode of the saved show.
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        Docs docs;
        auto show = long_show(docs, fixture);
        ASSERT_TRUE(show);
        const SavedDecode saved = decode_saved(*show);
        ASSERT_TRUE(saved.oracle.ok);
        const test::Decoded& oracle = saved.oracle;
        const std::vector<short>& expected = saved.samples;

        // A chunk of 1000 seconds is longer than the show, so this is the decode in one piece.
        const ChunkSamples whole = decode_show(*show, 1000);
        ASSERT_EQ(whole.chunks.size(), 1u);
        const std::vector<float>& one = whole.chunks[0].samples;
        ASSERT_EQ(one.size(), expected.size() + oracle.frames.back().size());  // and the silent frame after
        // Brings the floats to 16 bits as the reference has them: 1.2 becomes 39322 and is clamped
        // to 32767. One step of difference is allowed for rounding.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(std::clamp(std::round(one[i] * 32768.0), -32768.0, 32767.0), expected[i], 1) << "sample " << i;

        const ChunkSamples parts = decode_show(*show, kChunkSeconds);
        ASSERT_TRUE(parts.plan);
        ASSERT_GE(parts.plan->count(), 5u);
        const std::size_t channels = parts.channels;
        const std::uint64_t length = one.size() / channels;
        for (std::size_t k = 0; k < parts.plan->count(); ++k) {
            SCOPED_TRACE(k);
            const Taken& t = parts.chunks[k];
            // The plan may ask for samples past the end of the show, so the need is capped at what
            // exists.
            const std::uint64_t to = std::min(parts.plan->needs_to(k), length);
            ASSERT_TRUE(t.in_order);
            // A chunk may start earlier than it needs to; the surplus is not compared.
            ASSERT_LE(t.from, parts.plan->needs_from(k));
            ASSERT_GE(t.from + t.samples.size() / channels, to);
            // Runs over interleaved values of the whole show. With two channels, a need from 1200
            // and a chunk that starts at 1000, i begins at 2400 and reads the chunk's element 400.
            for (std::uint64_t i = parts.plan->needs_from(k) * channels; i < to * channels; ++i)
                ASSERT_EQ(t.samples[i - t.from * channels], one[i]) << "sample " << i / channels;
        }
    }
}

TEST(ShortTermLevel, WindowsOfTheDecodedSoundAcrossChunks)
{
    // Every 100 ms window, one each 10 ms, against the RMS of libmpg123's
    // decode of the saved show over the same samples, through chunk edges.
    for (const char* fixture : {"vbr-xing.mp3", "mpeg2-22k-crc.mp3", "mpeg25-8k-mono.mp3"}) {
        SCOPED_TRACE(fixture);
        Docs docs;
        auto show = long_show(docs, fixture);
        ASSERT_TRUE(show);
        const SavedDecode saved = decode_saved(*show);
        ASSERT_TRUE(saved.oracle.ok);
        const test::Decoded& oracle = saved.oracle;
        const std::vector<short>& samples = saved.samples;
        const auto channels = static_cast<std::size_t>(oracle.channels);
        // Samples per channel in 10 ms, rounded to a whole number: 441 at 44100 Hz, 221 at 22050
        // Hz. The hop is therefore 10.02 ms at the latter, which the check of hop_ms allows for.
        const auto block = static_cast<std::size_t>((oracle.rate + 50) / 100);

        const auto levels = short_term_levels(*show, 0, show->GetFrameCount() - 1, {}, {kChunkSeconds, 4});
        ASSERT_TRUE(levels && levels.value()) << (levels ? "" : levels.error());
        const ShortTermLevels& l = *levels.value();
        EXPECT_NEAR(l.hop_ms, 1000.0 * static_cast<double>(block) / static_cast<double>(oracle.rate), 1e-9);
        // Every 10 ms block of the decode, and of the silent frame after it, starts a window
        // but the last nine.
        const std::size_t decoded = samples.size() / channels + oracle.frames.back().size() / channels;
        // A partial last block counts as a block, and a window spans ten: 100 blocks give 91
        // windows.
        EXPECT_EQ(l.dbfs.size(), (decoded + block - 1) / block - 9);
        // Only windows that lie wholly in the reference's samples are compared, so this rounds
        // down and leaves out the silent frame.
        const std::size_t windows = samples.size() / channels / block - 9;
        ASSERT_GE(l.dbfs.size(), windows);
        std::size_t judged = 0;
        for (std::size_t w = 0; w < windows; ++w) {
            double sum = 0;
            bool clipped = false;
            for (std::size_t i = w * block * channels; i < (w + 10) * block * channels; ++i) {
                sum += (samples[i] / 32768.0) * (samples[i] / 32768.0);
                clipped = clipped || samples[i] >= 32767 || samples[i] <= -32768;
            }
            // Mean square over all channels together; ten times its logarithm equals twenty times
            // that of the RMS. Pure silence gives minus infinity and is skipped below.
            const double dbfs = 10 * std::log10(sum / static_cast<double>(10 * block * channels));
            if (dbfs < -70 || clipped)
                continue;  // where 16 bits no longer tell (floats keep what passes full scale)
            ASSERT_NEAR(l.dbfs[w], dbfs, 0.05) << "window " << w;
            ++judged;
        }
        // Keeps the skipping from emptying the test: more than half of the windows must have been
        // compared.
        EXPECT_GT(judged, windows / 2);
    }
}

TEST(LoudnessScan, SideBySideMeasuresAsOnePassOnAnyNumberOfThreads)
{
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        Docs docs;
        auto show = long_show(docs, fixture);
        ASSERT_TRUE(show);
        const std::uint32_t last = show->GetFrameCount() - 1;
        // The whole show, then a range that begins and ends inside it.
        for (const auto& [first, end] : {std::pair{0u, last}, std::pair{37u, last - 50}}) {
            const auto one = measure_loudness_in_one_pass(*show, first, end);
            ASSERT_TRUE(one && one.value()) << (one ? "" : one.error());
            // Holds the result of width 1, the first in the list. Other widths must equal it to
            // the last bit, while the single pass is only matched within 1e-6 to leave room for
            // rounding. The true peak is a maximum, which grouping does not change, so it is
            // compared exactly.
            std::optional<Loudness> on_one_thread;
            for (std::size_t width : {1u, 3u, 8u}) {
                SCOPED_TRACE(width);
                const auto chunked = measure_loudness(*show, first, end, {}, {kChunkSeconds, width});
                ASSERT_TRUE(chunked && chunked.value()) << (chunked ? "" : chunked.error());
                const Loudness& l = *chunked.value();
                EXPECT_NEAR(l.integrated_lufs, one.value()->integrated_lufs, 1e-6);
                EXPECT_NEAR(l.range_lu, one.value()->range_lu, 1e-6);
                EXPECT_EQ(l.true_peak_dbtp, one.value()->true_peak_dbtp);
                if (!on_one_thread)
                    on_one_thread = l;
                EXPECT_EQ(l.integrated_lufs, on_one_thread->integrated_lufs);
                EXPECT_EQ(l.range_lu, on_one_thread->range_lu);
            }
        }
        // A cancel gives nothing.
        const auto cancelled = measure_loudness(*show, 0, last, [](std::uint32_t) { return false; }, {kChunkSeconds, 4});
        // A cancel counts as success with an empty value, which keeps it apart from an error.
        ASSERT_TRUE(cancelled);
        EXPECT_FALSE(cancelled.value());
    }
}

TEST(ChunkedDecode, AConsumerThatCannotTakeMoreFailsTheDecode)
{
    Docs docs;
    auto show = long_show(docs, "cbr-crc.mp3");
    ASSERT_TRUE(show);
    ChunkConsumer consumer;
    std::size_t chunks = 0;
    consumer.planned = [&](const LoudnessChunkPlan& plan, unsigned, std::uint32_t) { chunks = plan.count(); };
    // Refuses the third chunk only, so the failure has to reach the caller while other chunks are
    // accepted.
    consumer.take = [](std::size_t k, std::uint64_t, const float*, std::size_t) { return k != 2; };
    consumer.ended = [](std::size_t) {};
    const ChunkedDecoding decoded = decode_in_chunks(*show, 0, show->GetFrameCount() - 1, {kChunkSeconds, 3}, consumer, {});
    // Without a third chunk nothing would have been refused, and the checks below would test
    // nothing.
    ASSERT_GT(chunks, 2u);
    EXPECT_EQ(decoded.end, ChunkedEnd::failed);
    EXPECT_EQ(decoded.why, "out of memory");
}

TEST(LoudnessScan, FramesOfTwoRatesAreMeasuredInOnePass)
{
    Docs docs;
    auto show = long_show(docs, "cbr-crc.mp3");
    auto other = docs.open(test::fixture_path("mpeg2-22k-crc.mp3"));
    ASSERT_TRUE(show && other);
    // Appends the other file whole, both ends included, so the sample rate changes partway through
    // the show.
    ASSERT_TRUE(show->AppendRuns(*other, {{0, other->GetFrameCount() - 1}}));
    const std::uint32_t last = show->GetFrameCount() - 1;
    const auto one = measure_loudness_in_one_pass(*show, 0, last);
    const auto chunked = measure_loudness(*show, 0, last, {}, {kChunkSeconds, 4});
    ASSERT_TRUE(one && one.value() && chunked && chunked.value());
    // Exact here, where the test of a single rate allows 1e-6: with mixed rates, the chunk
    // settings must make no difference at all.
    EXPECT_EQ(chunked.value()->integrated_lufs, one.value()->integrated_lufs);
    EXPECT_EQ(chunked.value()->range_lu, one.value()->range_lu);
    EXPECT_EQ(chunked.value()->true_peak_dbtp, one.value()->true_peak_dbtp);
}

}  // namespace
}  // namespace sondrel
