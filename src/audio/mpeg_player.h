#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <string>

#include "audio/audio_decoder.h"
#include "audio/wave_output.h"
#include "audio/wave_thread.h"
#include "stream/frame_renderer.h"

namespace sondrel {


// A range of a source's entries to play.
struct PlaySegment : SourceRange {
    std::int64_t first_index = -1;  // document index of its first frame; -1: the count runs on
};

// Plays a sequence of segments through a wave-output device from a worker
// thread: frames are finished by FrameRenderer exactly as a save finishes
// them (one bit reservoir, target levels, CRCs), decoded and queued, at
// most 14 buffers ahead. Owners override the hooks; a derived class must
// call Shutdown() in its destructor, before its hooks go away.
class MpegPlayer {
public:
    // stored_device: the device the user chose, if any; asked once per
    // Start, on the thread that starts (devices below it are tried after it).
    using StoredDevice = std::function<std::optional<int>()>;
    MpegPlayer(WaveOutput& output, StoredDevice stored_device);
    virtual ~MpegPlayer();
    MpegPlayer(const MpegPlayer&) = delete;
    MpegPlayer& operator=(const MpegPlayer&) = delete;

    // Expects the player stopped. False when nothing can be read or decoded.
    bool Start(const PlaySegment& segment);
    // The user's stop: queued buffers are returned unplayed and no hook is
    // called. Returns only when the worker is out of every fill, open and hook.
    void Stop();
    void Pause();
    void Resume();
    // Stops, and ends the worker thread; idempotent.
    void Shutdown();

protected:
    // Under the player's lock: before Start reads anything, and when the
    // user's stop has ended the playback (no hook follows it).
    virtual void OnStarting();
    virtual void OnStopped();
    virtual std::int32_t GetTargetLevel(std::int64_t frame);
    virtual void OnBufferPlayed();
    virtual bool NextSegment(PlaySegment& next);
    virtual void OnPlaybackEnd();
    // No device could be opened; shown at most once per Start.
    virtual void OnDeviceError(const std::string& text, const std::string& caption);

private:
    void BufferDone(WaveBufferPtr buffer);
    void Fill();
    void AdvanceSegment();
    void EndOfData();
    void EndIfDrained();
    bool SeekTo(const PlaySegment& segment);
    bool EmitFrame(OutputFrame& frame);
    bool QueueOutput(const std::uint8_t* bytes, std::size_t count, bool produces_audio);
    bool OpenOutput(unsigned rate);
    bool WriteToDevice(std::unique_ptr<WaveBuffer> buffer);
    // The old rate has played out: the device reopens for the held buffers.
    bool ReleaseHeld();
    void CloseDevice();
    void ReleaseReader();

    WaveOutput& output_;
    StoredDevice stored_device_;
    std::optional<int> chosen_device_;  // as stored_device_ said at the start
    std::mutex lock_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<int> queued_{0};  // buffers of this playback at the device

    std::unique_ptr<FrameRenderer> renderer_;
    std::unique_ptr<AudioDecoder> decoder_;
    // Frames fed to the decoder whose PCM has not come out yet: whether
    // each will be queued (carriers and the flush frame are not).
    std::deque<bool> awaiting_;

    std::unique_ptr<WaveDevice> device_;
    unsigned open_rate_ = 0;
    // Buffers of a new rate, held until the old rate's queued ones have
    // played out and the device is reopened; reading waits meanwhile.
    struct HeldBuffer {
        std::unique_ptr<WaveBuffer> buffer;
        unsigned rate = 0;
    };
    std::deque<HeldBuffer> held_;
    bool report_device_error_ = true;
    // Found under the lock, told after it: text and caption.
    std::optional<std::pair<std::string, std::string>> device_error_;
    // Releases the lock, then tells a device error found under it.
    void UnlockAndReport(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<WaveBuffer> spare_;
    bool shut_down_ = false;
    CWaveThread thread_;
};

}  // namespace sondrel
