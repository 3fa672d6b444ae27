#include "device/portaudio_output.h"

#include "audio/spsc_ring.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <semaphore>
#include <thread>
#include <vector>
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

namespace sondrel {

namespace {

bool plays(int device, double rate)
{
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    if (!info)
        return false;
    PaStreamParameters out{};
    out.device = device;
    out.channelCount = 2;
    out.sampleFormat = paInt16;
    out.suggestedLatency = info->defaultLowOutputLatency;
    return Pa_IsFormatSupported(nullptr, &out, rate) == paFormatIsSupported;
}

// One open stream. The sound callback plays the queued buffers in order
// and hands each one, once its last byte went to the device, to a thread
// of the device's own that tells the player. Between the callback and the
// rest there are only lock-free rings and a semaphore: the callback never
// allocates and never waits for a lock the player's threads may hold.
class PortAudioDevice : public WaveDevice {
public:
    explicit PortAudioDevice(WaveNoticeSink notices) : notices_(std::move(notices)) {}
    ~PortAudioDevice() override { Close(); }

    // Empty when the stream runs, else PortAudio's reason.
    std::string open(int device, unsigned rate)
    {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        PaStreamParameters out{};
        out.device = device;
        out.channelCount = 2;
        out.sampleFormat = paInt16;
        out.suggestedLatency = info ? info->defaultHighOutputLatency : 0.1;
        PaError result = Pa_OpenStream(&stream_, nullptr, &out, rate, paFramesPerBufferUnspecified, paNoFlag,
                                       &PortAudioDevice::callback, this);
        if (result == paNoError)
            result = Pa_StartStream(stream_);
        if (result != paNoError) {
            if (stream_)
                Pa_CloseStream(stream_);
            stream_ = nullptr;
            return Pa_GetErrorText(result);
        }
        teller_ = std::thread([this] { tell_finished(); });
        notices_(WaveNoticeKind::opened, nullptr);
        return {};
    }

    // The rings hold plain pointers (the callback may not free memory): a
    // buffer is the device's from its push to its done notice.
    bool Write(WaveBufferPtr buffer) override
    {
        if (!stream_ || !queue_.push(buffer.get()))
            return false;
        buffer.release();
        return true;
    }
    void Pause() override { paused_ = true; }
    void Restart() override { paused_ = false; }

    void Reset() override
    {
        // With the callback stopped, the queue is this thread's alone.
        const bool running = stream_ && Pa_IsStreamActive(stream_) == 1;
        if (running)
            Pa_AbortStream(stream_);
        std::vector<WaveBuffer*> returned;
        for (WaveBuffer* buffer = nullptr; queue_.take(buffer);)
            returned.push_back(buffer);
        offset_ = 0;
        paused_ = false;
        if (running)
            Pa_StartStream(stream_);
        for (WaveBuffer* buffer : returned)
            notices_(WaveNoticeKind::done, WaveBufferPtr(buffer));
    }

    void Close() override
    {
        if (!stream_)
            return;
        Pa_StopStream(stream_);
        Reset();
        Pa_CloseStream(stream_);
        stream_ = nullptr;
        quit_ = true;
        finished_signal_.release();
        teller_.join();
        notices_(WaveNoticeKind::closed, nullptr);
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        static_cast<PortAudioDevice*>(self)->play(static_cast<std::uint8_t*>(output), frames * 4);
        return paContinue;
    }

    void play(std::uint8_t* out, std::size_t bytes)
    {
        WaveBuffer* buffer = nullptr;
        while (!paused_ && bytes > 0 && queue_.front(buffer)) {
            const std::size_t take = std::min<std::size_t>(bytes, buffer->length - offset_);
            std::memcpy(out, buffer->pcm.data() + offset_, take);
            out += take;
            bytes -= take;
            offset_ += take;
            if (offset_ == buffer->length) {
                queue_.pop();
                offset_ = 0;
                // The ring holds every buffer the queue can, so this never fails.
                finished_.push(buffer);
                finished_signal_.release();
            }
        }
        std::memset(out, 0, bytes);  // nothing queued (or paused): silence
    }

    void tell_finished()
    {
        for (;;) {
            finished_signal_.acquire();
            for (WaveBuffer* buffer = nullptr; finished_.take(buffer);)
                notices_(WaveNoticeKind::done, WaveBufferPtr(buffer));
            if (quit_)
                return;
        }
    }

    static constexpr std::size_t kRingBuffers = 64;
    WaveNoticeSink notices_;
    PaStream* stream_ = nullptr;
    SpscRing<WaveBuffer*, kRingBuffers> queue_;     // written, not yet played
    SpscRing<WaveBuffer*, kRingBuffers> finished_;  // played, not yet told
    std::counting_semaphore<> finished_signal_{0};
    std::atomic<bool> paused_{false};
    std::atomic<bool> quit_{false};
    std::size_t offset_ = 0;  // bytes of the front buffer already played (the callback's)
    std::thread teller_;
};

// ALSA reports every card it looks for and does not find on standard error
// while PortAudio lists the devices; the devices that work are listed all
// the same.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// JACK's client library, which PortAudio asks for a server while it starts,
// writes to standard error when there is none; this keeps it quiet for
// that one call.
class QuietStderr {
public:
    QuietStderr() : saved_(::dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace

PortAudioOutput::PortAudioOutput()
{
    snd_lib_error_set_handler(quiet_alsa);
    {
        const QuietStderr quiet;
        initialised_ = Pa_Initialize() == paNoError;
    }
    if (!initialised_)
        return;
    const int count = Pa_GetDeviceCount();
    for (int d = 0; d < count; ++d) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(d);
        if (info && info->maxOutputChannels > 0)
            devices_.push_back(d);
    }
}

PortAudioOutput::~PortAudioOutput()
{
    if (initialised_)
        Pa_Terminate();
}

unsigned PortAudioOutput::DeviceCount()
{
    return static_cast<unsigned>(devices_.size());
}

bool PortAudioOutput::Capabilities(unsigned device, WaveCapabilities& caps)
{
    if (device >= devices_.size())
        return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(devices_[device]);
    if (!info)
        return false;
    caps.name = info->name ? info->name : "";
    caps.stereo_11k = plays(devices_[device], 11025);
    caps.stereo_22k = plays(devices_[device], 22050);
    caps.stereo_44k = plays(devices_[device], 44100);
    caps.channels = (caps.stereo_11k || caps.stereo_22k || caps.stereo_44k) ? 2 : std::min(info->maxOutputChannels, 1);
    return true;
}

Result<std::unique_ptr<WaveDevice>> PortAudioOutput::Open(unsigned device, unsigned rate, WaveNoticeSink notices)
{
    using Opened = Result<std::unique_ptr<WaveDevice>>;
    if (device >= devices_.size())
        return Opened::failure("No such device.");
    auto open = std::make_unique<PortAudioDevice>(std::move(notices));
    if (const std::string why = open->open(devices_[device], rate); !why.empty())
        return Opened::failure(why);
    return {std::move(open)};
}

}  // namespace sondrel
