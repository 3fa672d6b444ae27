#include "audio/mpeg_player.h"

#include <cstring>

#include "stream/file.h"
#include "stream/gain_step.h"

namespace sondrel {

namespace {

constexpr std::uint32_t kDecodeCapacity = 4608;
// Fill returns once more buffers than this are at the device.
constexpr int kBuffersAhead = 14;

// The capability a stream's rate needs of a device.
bool device_takes(const WaveCapabilities& caps, unsigned rate)
{
    if (rate == 11025)
        return caps.stereo_11k;
    if (rate == 22050)
        return caps.stereo_22k;
    return caps.stereo_44k;
}

}  // namespace

MpegPlayer::MpegPlayer(WaveOutput& output, StoredDevice stored_device)
    : output_(output),
      stored_device_(std::move(stored_device)),
      spare_(std::make_unique<WaveBuffer>()),
      thread_([this](WaveNoticeKind kind, WaveBufferPtr buffer) {
          if (kind == WaveNoticeKind::done)
              BufferDone(std::move(buffer));
      })
{
}

MpegPlayer::~MpegPlayer()
{
    Shutdown();
}

void MpegPlayer::Shutdown()
{
    if (shut_down_)
        return;
    shut_down_ = true;
    Stop();
    thread_.Quit();
    // With the worker gone, nothing else touches the player.
    ReleaseReader();
    if (device_) {
        device_->Reset();
        device_->Close();
        device_.reset();
    }
}

void MpegPlayer::OnStarting() {}

void MpegPlayer::OnStopped() {}

std::int32_t MpegPlayer::GetTargetLevel(std::int64_t)
{
    return kKeepLevel;
}

void MpegPlayer::OnBufferPlayed() {}

bool MpegPlayer::NextSegment(PlaySegment&)
{
    return false;
}

void MpegPlayer::OnPlaybackEnd() {}

void MpegPlayer::OnDeviceError(const std::string&, const std::string&) {}

bool MpegPlayer::SeekTo(const PlaySegment& segment)
{
    std::optional<std::uint32_t> first;
    if (segment.first_index >= 0)
        first = static_cast<std::uint32_t>(segment.first_index);
    return renderer_->begin(segment, first);
}

bool MpegPlayer::Start(const PlaySegment& segment)
{
    std::unique_lock lock(lock_);
    OnStarting();
    chosen_device_ = stored_device_ ? stored_device_() : std::nullopt;
    ++generation_;
    queued_ = 0;
    running_ = true;
    renderer_ = std::make_unique<FrameRenderer>(
        [this](std::uint32_t frame) { return GetTargetLevel(frame); },
        [this](OutputFrame& frame, std::uint16_t) { return EmitFrame(frame); });
    Result<std::unique_ptr<AudioDecoder>> decoder = CreateAudioDecoder();
    decoder_ = decoder ? decoder.take() : nullptr;
    if (!renderer_->ok() || !segment.valid() || !decoder_) {
        ReleaseReader();
        running_ = false;
        return false;
    }
    report_device_error_ = true;
    device_error_.reset();
    awaiting_.clear();
    held_.clear();
    if (!SeekTo(segment)) {
        ReleaseReader();
        running_ = false;
        return false;
    }
    Fill();
    EndIfDrained();
    UnlockAndReport(lock);
    return true;
}

void MpegPlayer::UnlockAndReport(std::unique_lock<std::mutex>& lock)
{
    // The error is told outside the lock: a host may show the message at
    // once, and a stop asked for meanwhile must not wait for it.
    std::optional<std::pair<std::string, std::string>> error;
    error.swap(device_error_);
    lock.unlock();
    if (error)
        OnDeviceError(error->first, error->second);
}

void MpegPlayer::ReleaseReader()
{
    renderer_.reset();
}

void MpegPlayer::Fill()
{
    while (renderer_ && held_.empty()) {
        const FrameRenderer::Step step = renderer_->step();
        if (step == FrameRenderer::Step::stopped) {
            ReleaseReader();  // the output failed: the end of the data
            return;
        }
        if (step != FrameRenderer::Step::frame) {
            // A source that no longer holds its frames ends the data as its end does.
            AdvanceSegment();
            continue;
        }
        if (queued_ > kBuffersAhead)
            return;
    }
}

void MpegPlayer::AdvanceSegment()
{
    PlaySegment next;
    if (!NextSegment(next) || !SeekTo(next))
        EndOfData();
}

void MpegPlayer::EndOfData()
{
    // The frame still held goes out too, and a silent frame after it gets
    // the decoder to give out the last frame's sound.
    OutputFrame flush;
    if (renderer_ && renderer_->finish() && decoder_ && renderer_->flush_frame(flush))
        QueueOutput(flush.bytes.data(), flush.size, false);
    ReleaseReader();
}

void MpegPlayer::Stop()
{
    running_ = false;
    // The worker may hold the lock for a refill or a device open; it never
    // waits for this thread, so the wait ends.
    const std::lock_guard lock(lock_);
    ReleaseReader();
    held_.clear();
    if (device_)
        device_->Reset();  // every queued buffer comes back through BufferDone
    OnStopped();
}

void MpegPlayer::Pause()
{
    const std::lock_guard lock(lock_);
    if (device_)
        device_->Pause();
}

void MpegPlayer::Resume()
{
    const std::lock_guard lock(lock_);
    if (device_)
        device_->Restart();
}

bool MpegPlayer::EmitFrame(OutputFrame& frame)
{
    if (!frame.layer3())
        return true;  // other layers are never decoded
    // A failure stops the joiner; its caller ends the reading.
    return QueueOutput(frame.bytes.data(), frame.size, !frame.carrier);
}

bool MpegPlayer::QueueOutput(const std::uint8_t* bytes, std::size_t count, bool produces_audio)
{
    awaiting_.push_back(produces_audio);
    std::size_t fed = 0;
    while (fed < count) {
        const std::uint32_t taken = decoder_->Feed(bytes + fed, static_cast<std::uint32_t>(count - fed));
        fed += taken;
        std::uint32_t length = 0;
        const DecoderStatus status = decoder_->Decode(spare_->pcm.data(), kDecodeCapacity, &length);
        const DecoderStatusClass kind = status_class(status);
        if (kind == DecoderStatusClass::warning || kind == DecoderStatusClass::error) {
            if (taken == 0)
                break;  // the store takes nothing more: drop the rest
            continue;
        }
        // This is the sound of the oldest frame fed and not yet heard.
        const bool queue_it = !awaiting_.empty() && awaiting_.front();
        if (!awaiting_.empty())
            awaiting_.pop_front();
        if (!queue_it || length == 0)
            continue;
        const DecoderInfo& info = decoder_->GetInfo();
        const auto rate = static_cast<unsigned>(info.sample_rate);
        if (info.channels == 1) {
            // Mono to both channels, spread in place from the end.
            auto* samples = reinterpret_cast<std::int16_t*>(spare_->pcm.data());
            for (std::uint32_t k = length / 2; k-- > 0;)
                samples[2 * k] = samples[2 * k + 1] = samples[k];
            length *= 2;
        }
        spare_->length = length;
        spare_->generation = generation_;
        std::unique_ptr<WaveBuffer> buffer = std::move(spare_);
        spare_ = std::make_unique<WaveBuffer>();
        // A new rate waits until what the device holds at the old one has played.
        if (!held_.empty() || (device_ && open_rate_ != rate && queued_ > 0)) {
            held_.push_back({std::move(buffer), rate});
            continue;
        }
        if (!OpenOutput(rate) || !WriteToDevice(std::move(buffer)))
            return false;
    }
    return true;
}

bool MpegPlayer::WriteToDevice(std::unique_ptr<WaveBuffer> buffer)
{
    ++queued_;
    if (!device_->Write(std::move(buffer))) {
        --queued_;
        return false;
    }
    return true;  // the device's until it comes back as done
}

bool MpegPlayer::ReleaseHeld()
{
    while (!held_.empty()) {
        HeldBuffer& next = held_.front();
        if (device_ && open_rate_ != next.rate && queued_ > 0)
            return true;  // a third rate: it waits in turn
        if (!OpenOutput(next.rate) || !WriteToDevice(std::move(next.buffer))) {
            held_.clear();
            return false;
        }
        held_.pop_front();
    }
    return true;
}

bool MpegPlayer::OpenOutput(unsigned rate)
{
    if (device_ && open_rate_ == rate)
        return true;
    if (device_) {
        // Nothing of the old rate is queued by now (see QueueOutput).
        device_->Reset();
        device_->Close();
        device_.reset();
    }
    const unsigned n = output_.DeviceCount();
    const int stored = chosen_device_.value_or(static_cast<int>(n));
    const unsigned first = stored >= 0 && static_cast<unsigned>(stored) < n ? static_cast<unsigned>(stored) : n - 1;
    std::string error = "No audio output device can play this stream.";
    std::string caption = "Sondrel";
    for (unsigned d = first + 1; n > 0 && d-- > 0;) {
        WaveCapabilities caps;
        if (!output_.Capabilities(d, caps))
            continue;
        caption = caps.name;
        if (!device_takes(caps, rate) || caps.channels != 2)
            continue;
        Result<std::unique_ptr<WaveDevice>> opened =
            output_.Open(d, rate, [this](WaveNoticeKind kind, WaveBufferPtr buffer) {
                thread_.Post(kind, std::move(buffer));
            });
        if (opened) {
            device_ = opened.take();
            open_rate_ = rate;
            return true;
        }
        error = opened.error().substr(0, 256);
    }
    if (report_device_error_) {
        report_device_error_ = false;
        device_error_ = {error, caption};
    }
    return false;
}

void MpegPlayer::CloseDevice()
{
    if (device_) {
        device_->Close();
        device_.reset();
    }
}

void MpegPlayer::EndIfDrained()
{
    if (queued_ > 0 || renderer_)
        return;
    CloseDevice();
    if (running_) {
        running_ = false;
        OnPlaybackEnd();
    }
}

void MpegPlayer::BufferDone(WaveBufferPtr buffer)
{
    std::unique_lock lock(lock_);
    const bool current = buffer->generation == generation_;
    buffer.reset();
    if (!current)
        return;  // returned by a stop before the playback that runs now
    --queued_;
    if (running_ && queued_ == 0 && !held_.empty() && !ReleaseHeld())
        ReleaseReader();  // the device will not take the new rate: the end
    if (running_) {
        OnBufferPlayed();
        Fill();
    }
    if (!running_ && (renderer_ || !held_.empty())) {
        // A stop came while this thread held the lock: it finishes here.
        ReleaseReader();
        held_.clear();
        if (device_)
            device_->Reset();
    }
    if (queued_ == 0 && !renderer_ && held_.empty()) {
        CloseDevice();
        if (running_) {
            running_ = false;
            OnPlaybackEnd();
        }
    }
    UnlockAndReport(lock);
}

}  // namespace sondrel
