/*
 * Plays fixtures through the MPEG player into a virtual device and checks which samples arrive, at
 * which rates the device is opened, and when the end is reported. TestPlayer supplies the player's
 * hooks: it hands over the queued segments one after another, counts buffers and signals the end
 * through a condition variable. A test therefore builds segments, calls Play, waits with
 * WaitForEnd, and then reads what the virtual output recorded. SlowToOpenAt22k wraps that output
 * to hold the player inside a device open while the test calls Stop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "audio/mpeg_player.h"
#include "audio/virtual_output.h"
#include "document/settings.h"
#include "stream/file.h"
#include "support/bit_writer.h"
#include "support/mpg123_decode.h"
#include "support/pcm_compare.h"
#include "support/segment_writer.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

using namespace std::chrono_literals;

// A player whose hooks record what happens. The hooks are called while a test waits or sleeps on
// its own thread, so the end flag is guarded by a mutex and the buffer count is atomic.
class TestPlayer : public MpegPlayer {
public:
    // The device choice as the document gives it: from the settings store.
    TestPlayer(WaveOutput& output, Settings& settings)
        : MpegPlayer(output, [&settings] { return settings.GetInt(kSettingsSection, kAudioDeviceEntry); })
    {
    }
    // Shut down here and not in the base class: by the time the base destructor runs, the members
    // the hooks use are gone and calls no longer reach these overrides.
    ~TestPlayer() override { Shutdown(); }

    // Segments still to come after the one handed to Start. NextSegment takes them from the front.
    std::deque<PlaySegment> rest;
    std::atomic<int> buffers_played{0};
    // The tests read this only after WaitForEnd has returned.
    std::vector<std::string> device_errors;

    // Starts the first segment and queues the others, so the list must not be empty. Queue and
    // flag are set before Start, because playback may ask for the next segment, or even end,
    // before Start returns; clearing the flag afterwards could wipe out that end.
    bool Play(const std::vector<PlaySegment>& segments)
    {
        rest.assign(segments.begin() + 1, segments.end());
        ended_ = false;
        return Start(segments.front());
    }
    bool WaitForEnd(std::chrono::milliseconds limit = 20s)
    {
        std::unique_lock lock(mutex_);
        // The predicate covers an end that came before the wait began, as well as spurious
        // wakeups. The result is false if the limit passes first.
        return changed_.wait_for(lock, limit, [this] { return ended_; });
    }
    bool ended()
    {
        std::lock_guard lock(mutex_);
        return ended_;
    }

protected:
    // False means that the queue is used up, and the playback ends after the segment in hand.
    bool NextSegment(PlaySegment& next) override
    {
        if (rest.empty())
            return false;
        next = rest.front();
        rest.pop_front();
        return true;
    }
    void OnBufferPlayed() override { ++buffers_played; }
    void OnPlaybackEnd() override
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    void OnDeviceError(const std::string& text, const std::string&) override { device_errors.push_back(text); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
};

// Makes a segment of the frames first to last, both included, so segment(file, 5, 5) is one frame.
// Only the SourceRange part is assigned from source_range; the segment's own fields keep their
// defaults except first_index.
PlaySegment segment(const test::ScannedFile& file, std::uint32_t first, std::uint32_t last)
{
    PlaySegment s;
    static_cast<SourceRange&>(s) = source_range(*file.source, first, last);
    s.first_index = first;
    return s;
}

// The played samples cut into frames of the given size (in samples, both channels).
std::vector<std::vector<short>> frames_of(const std::vector<std::int16_t>& played, std::size_t size)
{
    std::vector<std::vector<short>> frames;
    // Samples left over after the last full frame are dropped, so tests that care about them check
    // the total size as well.
    for (std::size_t at = 0; at + size <= played.size(); at += size)
        frames.emplace_back(played.begin() + static_cast<std::ptrdiff_t>(at),
                            played.begin() + static_cast<std::ptrdiff_t>(at + size));
    return frames;
}

// One segment over all frames: the output must equal libmpg123's decode sample for sample, with
// one played buffer per frame and a single device open. 2304 is 1152 samples for each of two
// channels.
TEST(MpegPlayer, AWholeFilePlaysExactlyAsDecoded)
{
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile file(test::fixture_path("cbr-crc.mp3"));
    const std::uint32_t n = file.source->frame_count();
    ASSERT_TRUE(player.Play({segment(file, 0, n - 1)}));
    ASSERT_TRUE(player.WaitForEnd());
    const test::Decoded decoded = test::decode_with_mpg123(test::fixture_path("cbr-crc.mp3"));
    const auto played = frames_of(output.played(), 2304);
    // Every frame, the last one too.
    ASSERT_EQ(played.size(), decoded.frames.size());
    for (std::size_t k = 0; k < played.size(); ++k)
        ASSERT_EQ(played[k], decoded.frames[k]) << "frame " << k;
    EXPECT_EQ(player.buffers_played, static_cast<int>(n));
    ASSERT_EQ(output.opens().size(), 1u);
    EXPECT_EQ(output.opens()[0].rate, 44100u);
}

// Four ranges in one playback, one of them going backwards in the file. They hold 41 + 21 + 1 + 3
// = 66 frames. k counts through the played frames across the joins, while i is the frame's number
// in the file.
TEST(MpegPlayer, RangesAndJoinsSoundAsTheirFrames)
{
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile file(test::fixture_path("vbr-xing.mp3"));
    const test::Decoded decoded = test::decode_with_mpg123(test::fixture_path("vbr-xing.mp3"));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges = {{20, 60}, {100, 120}, {5, 5}, {70, 72}};
    std::vector<PlaySegment> segments;
    for (const auto& [first, last] : ranges)
        segments.push_back(segment(file, first, last));
    ASSERT_TRUE(player.Play(segments));
    ASSERT_TRUE(player.WaitForEnd());
    const auto played = frames_of(output.played(), 2304);
    ASSERT_EQ(played.size(), 41u + 21 + 1 + 3);
    std::size_t k = 0;
    for (const auto& [first, last] : ranges) {
        // Of 70..72 only frame 72 is compared, and of 5..5 none. Those frames still count towards
        // the total and move k along, so a frame lost there would shift the later comparisons.
        for (std::uint32_t i = first; i <= last; ++i, ++k) {
            // The first two frames after a join share the decoder's overlap
            // with what came before.
            if (i >= first + 2) {
                ASSERT_TRUE(test::same_pcm(played[k], decoded.frames[i])) << "frame " << i;
            }
        }
    }
}

// The runs hold 20, 20, 5, 1 and 5 frames and change the rate each time. A device is opened at one
// rate, so four changes after the first open make five opens, and none may cut off sound still
// queued on the previous one.
TEST(MpegPlayer, ARateChangeLetsTheQueuedSoundPlayOut)
{
    // In real time, so the device holds its full queue when the rate changes.
    VirtualOutput output({VirtualOutput::stereo_device("virtual")}, true);
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile at44(test::fixture_path("cbr-crc.mp3"));
    test::ScannedFile at22(test::fixture_path("mpeg2-22k.mp3"));
    ASSERT_TRUE(player.Play({segment(at44, 10, 29), segment(at22, 10, 29), segment(at44, 40, 44),
                             segment(at22, 60, 60), segment(at44, 70, 74)}));
    ASSERT_TRUE(player.WaitForEnd());
    // Every frame heard, in order: 30 of 1152 samples and 21 of 576, in stereo,
    // also the one frame at 22.05 kHz between two runs at 44.1 kHz.
    const std::vector<std::int16_t> played = output.played();
    ASSERT_EQ(played.size(), (30u * 1152 + 21u * 576) * 2);
    const auto opens = output.opens();
    ASSERT_EQ(opens.size(), 5u);
    for (std::size_t k = 0; k < opens.size(); ++k)
        EXPECT_EQ(opens[k].rate, k % 2 ? 22050u : 44100u) << k;
    const test::Decoded decoded = test::decode_with_mpg123(test::fixture_path("cbr-crc.mp3"));
    auto frame_at = [&played](std::size_t from) {
        return std::vector<short>(played.begin() + static_cast<std::ptrdiff_t>(from),
                                  played.begin() + static_cast<std::ptrdiff_t>(from + 2304));
    };
    // The last run's third frame on sounds as decoded, where it belongs.
    const std::size_t last_run = (25u * 1152 + 21u * 576) * 2;
    for (std::size_t i = 72; i <= 74; ++i)
        EXPECT_TRUE(test::same_pcm(frame_at(last_run + (i - 70) * 2304), decoded.frames[i])) << "frame " << i;
}

// Opens devices through a virtual output, but an open at 22.05 kHz waits
// until it is let go.
class SlowToOpenAt22k : public WaveOutput {
public:
    // Keeps a reference only, so the inner output has to outlive this one.
    explicit SlowToOpenAt22k(VirtualOutput& inner) : inner_(inner) {}
    unsigned DeviceCount() override { return inner_.DeviceCount(); }
    bool Capabilities(unsigned device, WaveCapabilities& caps) override { return inner_.Capabilities(device, caps); }
    // At 22.05 kHz the caller is announced through entered_ and then held without a time limit
    // until Release. The wait gives up the mutex, so WaitUntilEntered and Release can take it
    // meanwhile, and the lock is gone before the inner open runs. The done flag is set after the
    // inner open has returned, so seeing it true means the open is over. Other rates pass straight
    // through.
    Result<std::unique_ptr<WaveDevice>> Open(unsigned device, unsigned rate, WaveNoticeSink notices) override
    {
        if (rate == 22050) {
            std::unique_lock lock(mutex_);
            entered_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return released_; });
        }
        auto opened = inner_.Open(device, rate, std::move(notices));
        if (rate == 22050)
            slow_open_done = true;
        return opened;
    }
    bool WaitUntilEntered()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 20s, [this] { return entered_; });
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        // Stays set, so later opens at 22.05 kHz are not held.
        released_ = true;
        changed_.notify_all();
    }
    std::atomic<bool> slow_open_done{false};

private:
    VirtualOutput& inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

TEST(MpegPlayer, AStopWaitsUntilTheWorkerIsOutOfAnOpen)
{
    // The worker reopens the device at the change of rate, holding the
    // player; a stop meanwhile returns only once the open is over.
    VirtualOutput inner({VirtualOutput::stereo_device("virtual")});
    SlowToOpenAt22k output(inner);
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile at44(test::fixture_path("cbr-crc.mp3"));
    test::ScannedFile at22(test::fixture_path("mpeg2-22k.mp3"));
    ASSERT_TRUE(player.Play({segment(at44, 10, 49), segment(at22, 10, 19)}));
    // Stop must come while the open is held, so the test first waits until the player is inside
    // it.
    ASSERT_TRUE(output.WaitUntilEntered());
    // Released from another thread, because Stop is expected to block this one until the open has
    // finished. If Stop returned early, slow_open_done would still be false below.
    std::thread release([&output] {
        std::this_thread::sleep_for(400ms);  // longer than any timed wait a stop might give up after
        output.Release();
    });
    player.Stop();
    EXPECT_TRUE(output.slow_open_done);
    release.join();
    EXPECT_FALSE(player.ended());  // a stop calls no end hook
    // The player must be usable again after such a stop.
    ASSERT_TRUE(player.Play({segment(at44, 60, 64)}));
    ASSERT_TRUE(player.WaitForEnd());
}

// A single mono frame gives 1152 samples, each written to left and right, so 2304 values in all.
// It also shows that a playback of one frame is not lost.
TEST(MpegPlayer, MonoPlaysOnBothChannelsAndOneFrameIsHeard)
{
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile file(test::fixture_path("mono-crc.mp3"));
    ASSERT_TRUE(player.Play({segment(file, 40, 40)}));
    ASSERT_TRUE(player.WaitForEnd());
    const std::vector<std::int16_t> played = output.played();
    ASSERT_EQ(played.size(), 2304u);
    const test::Decoded decoded = test::decode_with_mpg123(test::fixture_path("mono-crc.mp3"));
    for (std::size_t k = 0; k < 1152; ++k)
        ASSERT_EQ(played[2 * k], played[2 * k + 1]) << k;
}

// The only entry points 3 bits past the start of frame 10, where no header can be read. Start
// still succeeds, nothing is played, and the end hook must come all the same, or a caller would
// wait for ever.
TEST(MpegPlayer, NothingToPlayEndsAtOnce)
{
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile file(test::fixture_path("cbr-crc.mp3"));
    // An entry where no frame starts.
    test::ListedSource listed(file.path, {file.source->position_bits(10) + 3});
    PlaySegment nowhere;
    static_cast<SourceRange&>(nowhere) = listed.segment(0, 0);
    ASSERT_TRUE(player.Play({nowhere}));
    EXPECT_TRUE(player.WaitForEnd(1s));
    EXPECT_TRUE(output.played().empty());
}

// The search starts at the stored device, or at the highest number if none is stored, and goes
// down to 0. Devices are skipped if they cannot be read, lack the rate or fail to open.
TEST(MpegPlayer, DeviceChoiceTriesTheStoredDeviceAndLowerOnly)
{
    test::ScannedFile file(test::fixture_path("mpeg2-22k.mp3"));
    struct Case {
        const char* name;
        std::vector<VirtualOutput::Device> devices;
        std::optional<int> stored;
        int opened;  // -1: none
    };
    auto device = [](const char* name, bool takes_22k, bool opens, bool readable = true) {
        VirtualOutput::Device d = VirtualOutput::stereo_device(name);
        d.caps.stereo_22k = takes_22k;
        d.opens = opens;
        d.readable = readable;
        return d;
    };
    // In the fourth case the stored 5 is beyond the three devices. Device 2 is unreadable and
    // device 1 does not take 22.05 kHz, which leaves 0. In the third case device 1 would work, but
    // it lies above the choice of 0, so nothing opens.
    const std::vector<Case> cases = {
        {"no choice: from the top", {device("a", true, true), device("b", true, true)}, std::nullopt, 1},
        {"chosen 1 fails: 0", {device("a", true, true), device("b", true, false), device("c", true, true)}, 1, 0},
        {"never above the choice", {device("a", true, false), device("b", true, true)}, 0, -1},
        {"capabilities unreadable or lacking", {device("a", true, true), device("b", false, true), device("c", true, true, false)}, 5, 0},
        {"no devices", {}, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualOutput output(c.devices);
        InMemorySettings settings;
        if (c.stored)
            settings.SetInt(kSettingsSection, kAudioDeviceEntry, *c.stored);
        TestPlayer player(output, settings);
        ASSERT_TRUE(player.Play({segment(file, 10, 20)}));
        ASSERT_TRUE(player.WaitForEnd());
        // With no device to be had, the playback still ends through the hook, after exactly one
        // reported error.
        if (c.opened < 0) {
            EXPECT_TRUE(output.opens().empty());
            EXPECT_EQ(player.device_errors.size(), 1u);
        } else {
            ASSERT_EQ(output.opens().size(), 1u);
            EXPECT_EQ(output.opens()[0].device, static_cast<unsigned>(c.opened));
            EXPECT_EQ(output.opens()[0].rate, 22050u);
            EXPECT_TRUE(player.device_errors.empty());
        }
    }
}

// Index 1 in the header's sampling frequency field is 48 kHz for MPEG-1. No fixture is used here;
// the 20 frames are written by the test.
TEST(MpegPlayer, A48kHzStreamOpensAt48kHz)
{
    test::BitWriter w;
    for (int k = 0; k < 20; ++k) {
        test::SynthFrame f;
        f.sampling_frequency = 1;
        write_synth_frame(w, f);
    }
    test::TempFile file(w.bytes());
    test::ScannedFile scanned(file.path());
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    TestPlayer player(output, settings);
    ASSERT_TRUE(player.Play({segment(scanned, 0, 19)}));
    ASSERT_TRUE(player.WaitForEnd());
    ASSERT_EQ(output.opens().size(), 1u);
    EXPECT_EQ(output.opens()[0].rate, 48000u);
    EXPECT_EQ(output.played().size(), 20u * 2304);
}

// The device runs in real time, and 149 frames last about 3.9 s. The sleeps add up to well under a
// second, so the file cannot run out by itself before the stop.
TEST(MpegPlayer, PauseResumeAndStop)
{
    VirtualOutput output({VirtualOutput::stereo_device("virtual")}, true);
    InMemorySettings settings;
    TestPlayer player(output, settings);
    test::ScannedFile file(test::fixture_path("cbr-crc.mp3"));
    ASSERT_TRUE(player.Play({segment(file, 0, 148)}));
    std::this_thread::sleep_for(150ms);
    player.Pause();
    // Gives buffers already on their way time to be counted before the number is taken.
    std::this_thread::sleep_for(50ms);
    const int at_pause = player.buffers_played;
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(player.buffers_played, at_pause);  // nothing plays while paused
    player.Resume();
    std::this_thread::sleep_for(150ms);
    EXPECT_GT(player.buffers_played, at_pause);
    player.Pause();
    player.Stop();  // while paused
    std::this_thread::sleep_for(100ms);
    const int at_stop = player.buffers_played;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(player.buffers_played, at_stop);
    EXPECT_FALSE(player.ended());  // a stop request calls no hook
    EXPECT_LT(output.played().size(), 149u * 2304);

    // And at once again: the stopped playback's buffers do not count.
    ASSERT_TRUE(player.Play({segment(file, 100, 110)}));
    ASSERT_TRUE(player.WaitForEnd());
}

}  // namespace
}  // namespace sondrel
