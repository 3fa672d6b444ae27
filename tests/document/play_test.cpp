#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/virtual_output.h"
#include "document/loudness_scan.h"
#include "document/play_plan.h"
#include "document/sondrel_doc.h"
#include "support/mpg123_decode.h"
#include "support/pcm_compare.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using namespace std::chrono_literals;

// Records the play-cursor calls, as a view would receive them.
class PlayHost : public DocumentHost {
public:
    MessageAnswer ShowMessage(const std::string&, MessageButtons) override { return MessageAnswer::ok; }
    void SetPlayCursor(std::uint32_t frame) override
    {
        std::lock_guard lock(mutex_);
        jumps.push_back(frame);
        cursor = frame;
        positions.push_back(cursor);
        ++events;
    }
    void AdvancePlayCursor() override
    {
        std::lock_guard lock(mutex_);
        ++advances;
        positions.push_back(++cursor);
        ++events;
    }
    void PlaybackEnded() override
    {
        std::lock_guard lock(mutex_);
        ++ended;
        changed_.notify_all();
    }

    bool WaitForEnd()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [this] { return ended > 0; });
    }
    std::vector<std::uint32_t> Jumps()
    {
        std::lock_guard lock(mutex_);
        return jumps;
    }
    // Where a view's cursor stood after each call, from frame 0 on.
    std::vector<std::uint32_t> Positions()
    {
        std::lock_guard lock(mutex_);
        return positions;
    }

    std::atomic<int> advances{0};
    std::atomic<int> events{0};
    int ended = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint32_t> jumps;
    std::uint32_t cursor = 0;
    std::vector<std::uint32_t> positions;
};

struct Playing {
    PlayHost host;
    InProcessClipboard clipboard;
    VirtualOutput output;
    InMemorySettings settings;
    CSondrelDoc doc;

    explicit Playing(const std::string& fixture, bool real_time = false)
        : Playing(real_time, test::fixture_path(fixture))
    {
    }
    Playing(bool real_time, const std::string& path)
        : output({VirtualOutput::stereo_device("virtual")}, real_time), doc(host, clipboard)
    {
        EXPECT_TRUE(doc.OnOpenDocument(path));
        doc.RunScan();
        doc.AttachAudio(output, settings);
    }
    std::size_t frames_played() const { return output.played().size() / 2304; }
};

TEST(DocumentPlay, RangeMovesTheCursorFramePerFrame)
{
    Playing p("cbr-crc.mp3");
    ASSERT_TRUE(p.doc.PlayRange(10, 20));
    ASSERT_TRUE(p.host.WaitForEnd());
    EXPECT_FALSE(p.doc.isPlaying);
    EXPECT_EQ(p.frames_played(), 11u);
    // One cursor event per buffer: ten steps, then the countdown's jump.
    EXPECT_EQ(p.host.events, 11);
    EXPECT_EQ(p.host.advances, 10);
    EXPECT_EQ(p.host.Jumps(), std::vector<std::uint32_t>{10});
}

TEST(DocumentPlay, RangeAcrossSegmentsSoundsAsItsFrames)
{
    Playing p("vbr-xing.mp3");
    p.doc.EraseSelection(5, 9);  // document 0..4 are frames 0..4, 5.. are 10..
    ASSERT_EQ(p.doc.segments().size(), 2u);
    ASSERT_TRUE(p.doc.PlayRange(0, 12));
    ASSERT_TRUE(p.host.WaitForEnd());
    ASSERT_EQ(p.frames_played(), 13u);
    const test::Decoded decoded = test::decode_with_mpg123(test::fixture_path("vbr-xing.mp3"));
    const std::vector<std::int16_t> played = p.output.played();
    // Frames of the first run as decoded; of the second from its third on.
    for (std::size_t k : {0u, 1u, 4u, 7u, 12u}) {
        const std::size_t source = k < 5 ? k : k + 5;
        const std::vector<short> got(played.begin() + static_cast<std::ptrdiff_t>(k * 2304),
                                     played.begin() + static_cast<std::ptrdiff_t>((k + 1) * 2304));
        EXPECT_TRUE(test::same_pcm(got, decoded.frames[source])) << "document frame " << k;
    }
}

TEST(DocumentPlay, UnenteredFrameIsNotPlayedAndLevelsStayWithTheirFrames)
{
    // A Layer II frame between entries 50 and 51 of a real file: the
    // playback sounds as the file without it, whatever targets the frames keep.
    const std::string fixture = test::fixture_path("cbr-crc.mp3");
    std::vector<std::uint8_t> bytes = test::read_file_bytes(fixture);
    Playing plain("cbr-crc.mp3");
    const std::size_t at = plain.doc.segments()[0].source->position_bits(51) / 8;
    test::BitWriter w;
    write_synth_frame(w, test::layer2_frame());
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), w.bytes().begin(), w.bytes().end());
    test::TempFile file(bytes);
    Playing inside(false, file.path());
    ASSERT_EQ(inside.doc.GetFrameCount(), plain.doc.GetFrameCount());
    ASSERT_TRUE(plain.doc.PlayRange(40, 70));
    ASSERT_TRUE(inside.doc.PlayRange(40, 70));
    ASSERT_TRUE(plain.host.WaitForEnd());
    ASSERT_TRUE(inside.host.WaitForEnd());
    ASSERT_EQ(inside.frames_played(), 31u);
    EXPECT_EQ(inside.output.played(), plain.output.played());
}

TEST(DocumentPlay, UnselectedPlaysBothPartsAndJumpsOverTheSelection)
{
    Playing p("cbr-crc.mp3");
    const std::uint32_t last = p.doc.GetFrameCount() - 1;
    ASSERT_TRUE(p.doc.PlayUnselected(50, 99));
    ASSERT_TRUE(p.host.WaitForEnd());
    // 0..50, then 99..last, both ends included.
    EXPECT_EQ(p.frames_played(), 51u + (last - 99 + 1));
    const auto jumps = p.host.Jumps();
    ASSERT_FALSE(jumps.empty());
    EXPECT_EQ(jumps.front(), 99u);
    // After each buffer the cursor stands on the frame that plays next:
    // 1..50, then 99 once frame 50 has played, on to the last frame.
    const std::vector<std::uint32_t> at = p.host.Positions();
    ASSERT_EQ(at.size(), p.frames_played());
    EXPECT_EQ(at[49], 50u);
    EXPECT_EQ(at[50], 99u);
    EXPECT_EQ(at[at.size() - 2], last);
    EXPECT_EQ(*std::max_element(at.begin(), at.end()), last);
}

TEST(DocumentPlay, LoopRestartsWithoutReopeningTheDevice)
{
    Playing p("cbr-crc.mp3", true);
    p.doc.SetLoop(true);
    ASSERT_TRUE(p.doc.PlayRange(30, 39));
    while (p.host.events < 25)
        std::this_thread::sleep_for(10ms);
    p.doc.SetLoop(false);
    ASSERT_TRUE(p.host.WaitForEnd());
    EXPECT_GE(p.frames_played(), 25u);
    EXPECT_EQ(p.frames_played() % 10, 0u);  // whole turns of the range
    EXPECT_EQ(p.output.opens().size(), 1u);
    const auto jumps = p.host.Jumps();
    ASSERT_GE(jumps.size(), 2u);
    for (std::uint32_t frame : jumps)
        EXPECT_EQ(frame, 30u);
}

TEST(DocumentPlay, StopAndImmediateRestart)
{
    Playing p("cbr-crc.mp3", true);
    ASSERT_TRUE(p.doc.PlayRange(0, 148));
    std::this_thread::sleep_for(100ms);
    p.doc.StopPlayback();
    EXPECT_FALSE(p.doc.isPlaying);
    // Nothing of the stopped playback comes after the stop: neither sound
    // nor cursor steps.
    const std::size_t before = p.output.played().size();
    p.host.advances = 0;
    p.host.events = 0;
    const std::size_t jumps_before = p.host.Jumps().size();
    ASSERT_TRUE(p.doc.PlayRange(140, 148));
    ASSERT_TRUE(p.host.WaitForEnd());
    EXPECT_EQ(p.host.ended, 1);  // the stopped playback reported no end
    EXPECT_FALSE(p.doc.isPlaying);
    const std::vector<std::int16_t> played = p.output.played();
    ASSERT_EQ(played.size() - before, 9u * 2304);
    const test::Decoded decoded = test::decode_with_mpg123(test::fixture_path("cbr-crc.mp3"));
    for (std::size_t k : {2u, 5u, 8u}) {
        const auto at = played.begin() + static_cast<std::ptrdiff_t>(before + k * 2304);
        EXPECT_TRUE(test::same_pcm(std::vector<short>(at, at + 2304), decoded.frames[140 + k])) << k;
    }
    EXPECT_EQ(p.host.events, 9);
    EXPECT_EQ(p.host.advances, 8);
    EXPECT_EQ(p.host.Jumps().size(), jumps_before + 1);
    EXPECT_EQ(p.host.Jumps().back(), 140u);
}

TEST(DocumentPlay, EditsAndSavesNeverReachAPlayback)
{
    // A playback goes on while the document is edited and saved over and
    // over, even over the very file it plays; edits are refused until it
    // ends, by a stop or by itself. Under ThreadSanitizer: no race.
    test::TempFile copy(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    test::TempFile other;
    Playing p(true, copy.path());
    // The device plays nothing while held, so a playback that ends by itself
    // cannot end before the edits are tried, however slow the machine.
    std::mutex gate_mutex;
    std::condition_variable gate;
    bool held = false;
    std::atomic<std::size_t> samples_played{0};
    p.output.set_recorder([&](const std::int16_t*, std::size_t count) {
        std::unique_lock lock(gate_mutex);
        gate.wait(lock, [&] { return !held; });
        samples_played += count;
    });
    const auto hold = [&](bool on) {
        {
            const std::lock_guard lock(gate_mutex);
            held = on;
        }
        gate.notify_all();
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const bool by_itself = round % 2 == 1;
        p.doc.SetLoop(!by_itself);
        const std::uint32_t count = p.doc.GetFrameCount();
        hold(by_itself);
        ASSERT_TRUE(p.doc.PlayRange(0, by_itself ? 9 : count - 1));
        for (int k = 0; k < 4; ++k) {
            p.doc.CopyToClipboard(0, 9);
            p.doc.EraseSelection(0, 4);
            p.doc.PasteFromClipboard(3);
            p.doc.ClearUnselected(5, 9);
            p.doc.Undo();
            EXPECT_EQ(p.doc.GetFrameCount(), count);
            ASSERT_TRUE(p.doc.OnSaveDocument(k % 2 ? other.path() : copy.path())) << p.doc.SaveError();
        }
        if (by_itself) {
            hold(false);
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (p.doc.isPlaying && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_FALSE(p.doc.isPlaying);
        } else {
            p.doc.StopPlayback();
        }
        // Free again the moment it ends, while the worker may still be closing.
        p.doc.EraseSelection(0, 1);
        EXPECT_EQ(p.doc.GetFrameCount(), count - 2);
        p.doc.Undo();
        EXPECT_EQ(p.doc.GetFrameCount(), count);
    }
    EXPECT_GT(samples_played / 2304, 10u);
}

TEST(RenderPaths, PlaybackAndLoudnessGetTheFramesASaveWrites)
{
    // One edited document (joins, pasted frames, gain, a fade) played,
    // saved and measured: libmpg123's decode of the saved file is sample
    // for sample what played, and the saved file measures as the edits did.
    for (const char* fixture : {"cbr-crc.mp3", "vbr-xing.mp3"}) {
        SCOPED_TRACE(fixture);
        Playing p(fixture);
        p.doc.CopyToClipboard(30, 59);
        p.doc.EraseSelection(10, 19);
        ASSERT_EQ(p.doc.PasteFromClipboard(70), 30u);
        ASSERT_TRUE(p.doc.ChangeGain(0, 40, 3));
        ASSERT_TRUE(p.doc.ApplyFade(80, 100, CSondrelDoc::Fade::in, -8));
        const std::uint32_t last = p.doc.GetFrameCount() - 1;
        ASSERT_TRUE(p.doc.ChangeGain(last - 20, last, -2));
        ASSERT_GT(p.doc.segments().size(), 3u);

        test::TempFile saved;
        ASSERT_TRUE(p.doc.OnSaveDocument(saved.path(), SaveKind::copy)) << p.doc.SaveError();
        ASSERT_TRUE(p.doc.PlayRange(0, last));
        ASSERT_TRUE(p.host.WaitForEnd());

        const test::Decoded decoded = test::decode_with_mpg123(saved.path());
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.frames.size(), last + 1u);  // no carrier: every frame is one of the document's
        const std::vector<std::int16_t> played = p.output.played();
        ASSERT_EQ(played.size(), decoded.samples() * 2);
        for (std::size_t k = 0, at = 0; k < decoded.frames.size(); at += decoded.frames[k].size(), ++k)
            ASSERT_TRUE(std::equal(decoded.frames[k].begin(), decoded.frames[k].end(), played.begin() + static_cast<std::ptrdiff_t>(at)))
                << "frame " << k;

        HeadlessHost host;
        InProcessClipboard clipboard;
        CSondrelDoc reopened(host, clipboard);
        ASSERT_TRUE(reopened.OnOpenDocument(saved.path()));
        reopened.RunScan();
        ASSERT_EQ(reopened.GetFrameCount(), last + 1);
        const auto measured = measure_loudness(p.doc, 0, last);
        const auto of_saved = measure_loudness(reopened, 0, last);
        ASSERT_TRUE(measured && measured.value() && of_saved && of_saved.value());
        EXPECT_EQ(measured.value()->integrated_lufs, of_saved.value()->integrated_lufs);
        EXPECT_EQ(measured.value()->true_peak_dbtp, of_saved.value()->true_peak_dbtp);
        EXPECT_EQ(measured.value()->range_lu, of_saved.value()->range_lu);
    }
}

TEST(DocumentPlay, ASourceLivesWhileAnyHolderNamesIt)
{
    // The document, an undo step, the clipboard and a playback each keep
    // the source; once none does, it goes (and its file with it). A save
    // keeps the history, so its steps keep the sources they name.
    test::TempFile copy(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    test::TempFile saved;
    Playing p(true, copy.path());
    const std::weak_ptr<FrameSource> source = p.doc.frame(0).source->shared_from_this();
    p.doc.CopyToClipboard(0, 9);
    p.doc.EraseSelection(20, 29);
    ASSERT_TRUE(p.doc.PlayRange(0, 60));
    ASSERT_TRUE(p.doc.OnSaveDocument(saved.path()));  // the document now names the saved file
    EXPECT_NE(p.doc.frame(0).source, source.lock().get());
    ASSERT_TRUE(p.doc.CanUndo());
    p.doc.StopPlayback();
    EXPECT_FALSE(source.expired());  // the erase's step names its frames
    p.doc.Undo();
    EXPECT_EQ(p.doc.frame(20).source, source.lock().get());
}

TEST(DocumentPlay, ASourceNoListNamesGoesWithItsFile)
{
    test::TempFile copy(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), "show.mp3");
    test::TempFile saved;
    Playing p(true, copy.path());
    const std::weak_ptr<FrameSource> source = p.doc.frame(0).source->shared_from_this();
    ASSERT_TRUE(p.doc.PlayRange(0, 60));
    ASSERT_TRUE(p.doc.OnSaveDocument(saved.path()));  // nothing to undo: nothing names the first file
    EXPECT_FALSE(source.expired());  // the playback still reads it
    p.doc.StopPlayback();
    EXPECT_TRUE(source.expired());
}

TEST(PlayPlan, KeepsWhatItTookWhateverTheListDoesAfter)
{
    std::shared_ptr<FrameSource> source = FrameSource::create();
    FrameList list;
    for (std::uint32_t k = 0; k < 5; ++k) {
        ASSERT_TRUE(source->add_frame(k * 3336ull, static_cast<std::uint16_t>(10 + k), 44100, 1, 128, 26, 26 * (k + 1)));
        // Frames 0..3 made louder, frame 4 as it was.
        list.append({source.get(), k, static_cast<std::int16_t>(k < 4 ? 20 + k : 10 + k), 0});
    }
    const std::vector<Segment> segments = {{source.get(), 0, 4, 0, 4, 5}};
    PlayPlan plan(list, segments);
    const std::weak_ptr<FrameSource> held = source;
    list.clear();
    source.reset();
    ASSERT_FALSE(held.expired());
    for (std::int64_t k = 0; k < 4; ++k)
        EXPECT_EQ(plan.TargetLevel(k), 20 + k);
    EXPECT_EQ(plan.TargetLevel(4), kKeepLevel);
    EXPECT_EQ(plan.TargetLevel(5), kKeepLevel);
    EXPECT_EQ(plan.TargetLevel(-1), kKeepLevel);
    PlaySegment first;
    ASSERT_TRUE(plan.StartRange(1, 3, first));
    EXPECT_EQ(first.source, held.lock().get());
    EXPECT_EQ(first.first, 1u);
    EXPECT_EQ(first.last, 3u);
    EXPECT_EQ(first.first_index, 1);
}

// Eight frames of one source as two runs of the document (0..3, 4..7).
struct TwoRuns {
    std::shared_ptr<FrameSource> source = FrameSource::create();
    FrameList list;
    std::vector<Segment> segments;

    TwoRuns()
    {
        for (std::uint32_t k = 0; k < 8; ++k) {
            EXPECT_TRUE(source->add_frame(k * 3336ull, 100, 44100, 1, 128, 26, 26 * (k + 1)));
            list.append({source.get(), k, 100, 0});
        }
        segments = {{source.get(), 0, 3, 0, 3, 4}, {source.get(), 4, 7, 4, 7, 4}};
    }
};

TEST(PlayPlan, TurnsRestartWhereTheyBeganAndTheCursorJumpsAfterEachWholeTurn)
{
    TwoRuns runs;
    {
        PlayPlan once(runs.list, runs.segments);
        PlaySegment s;
        ASSERT_TRUE(once.StartRange(1, 2, s));  // ends inside the first run
        EXPECT_EQ(s.last, 2u);
        EXPECT_FALSE(once.Next(s));
    }
    {
        // A loop flag on, but one turn asked for: one turn.
        const std::atomic<bool> on{true};
        PlayPlan one_turn(runs.list, runs.segments);
        one_turn.SetLoop(&on, 1);
        PlaySegment s;
        ASSERT_TRUE(one_turn.StartRange(1, 2, s));
        EXPECT_FALSE(one_turn.Next(s));
    }
    PlayPlan plan(runs.list, runs.segments);
    plan.SetLoop(nullptr, 3);
    PlaySegment s;
    ASSERT_TRUE(plan.StartRange(1, 5, s));
    EXPECT_EQ(s.first_index, 1);
    for (int turn = 0; turn < 3; ++turn) {
        SCOPED_TRACE(turn);
        ASSERT_TRUE(plan.Next(s));  // the rest of the range, in the second run
        EXPECT_EQ(s.first, 4u);
        EXPECT_EQ(s.last, 5u);
        EXPECT_EQ(s.first_index, -1);  // numbered on from the frames before
        if (turn < 2) {
            ASSERT_TRUE(plan.Next(s));  // the next turn, numbered from its start
            EXPECT_EQ(s.first, 1u);
            EXPECT_EQ(s.first_index, 1);
        }
    }
    EXPECT_FALSE(plan.Next(s));
    std::vector<std::uint32_t> jumps_after;
    for (std::uint32_t buffer = 1; buffer <= 15; ++buffer)
        if (std::uint32_t to = 0; plan.BufferPlayed(to)) {
            EXPECT_EQ(to, 1u);
            jumps_after.push_back(buffer);
        }
    EXPECT_EQ(jumps_after, (std::vector<std::uint32_t>{5, 10, 15}));

    // Around a selection, each turn plays 0..a, then b..the end.
    PlayPlan around(runs.list, runs.segments);
    around.SetLoop(nullptr, 2);
    ASSERT_TRUE(around.StartUnselected(2, 5, s));
    EXPECT_EQ(s.first_index, 0);
    ASSERT_TRUE(around.Next(s));
    EXPECT_EQ(s.first_index, 5);
    EXPECT_EQ(s.first, 5u);
    ASSERT_TRUE(around.Next(s));
    EXPECT_EQ(s.first_index, 0);  // the second turn starts at frame 0 again
    EXPECT_EQ(s.first, 0u);
    ASSERT_TRUE(around.Next(s));
    EXPECT_EQ(s.first_index, 5);
    EXPECT_FALSE(around.Next(s));
}

TEST(DocumentPlay, NothingToPlayFails)
{
    PlayHost host;
    InProcessClipboard clipboard;
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    CSondrelDoc empty(host, clipboard);
    empty.AttachAudio(output, settings);
    EXPECT_FALSE(empty.PlayRange(0, 0));
    EXPECT_FALSE(empty.isPlaying);
}

}  // namespace
}  // namespace sondrel
