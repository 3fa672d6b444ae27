/*
 * Plays 16-bit stereo through PortAudio and offers its output devices under numbers of their own.
 * The constructor starts the library and lists the devices that have outputs; Open() turns a
 * position in that list into a running stream. Buffers written to the device wait in the inherited
 * queue until PortAudio's callback copies them out, and each goes back through the notice sink as
 * done, either when played or when a reset or close returns it. The queue, the pause flag and the
 * play offset are shared with the callback under the mutex.
 */
#include "audio/portaudio_output.h"

#include "audio/queued_wave_device.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

namespace sondrel {

namespace {

// Asks PortAudio whether the device takes the same format open() uses, two channels of 16-bit
// samples, without opening a stream.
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

// One open stream. The callback plays the queued buffers in order; a buffer
// is done when its last byte went to the device.
class PortAudioDevice : public QueuedWaveDevice {
public:
    // Starts out closed, so Write() refuses buffers until open() has a running stream.
    explicit PortAudioDevice(WaveNoticeSink notices) : QueuedWaveDevice(std::move(notices)) { closed_ = true; }
    ~PortAudioDevice() override { Close(); }

    bool open(int device, unsigned rate, std::string* error)
    {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        PaStreamParameters out{};
        out.device = device;
        out.channelCount = 2;
        out.sampleFormat = paInt16;
        out.suggestedLatency = info ? info->defaultHighOutputLatency : 0.1;
        // With the frame count left unspecified, the callback may be asked for a different amount
        // each time, so play() must cope with requests that end anywhere inside a buffer.
        PaError result = Pa_OpenStream(&stream_, nullptr, &out, rate, paFramesPerBufferUnspecified, paNoFlag,
                                       &PortAudioDevice::callback, this);
        if (result == paNoError)
            result = Pa_StartStream(stream_);
        if (result != paNoError) {
            if (error)
                *error = Pa_GetErrorText(result);
            // The stream exists if the open worked and the start failed, and must then be closed
            // here. Clearing the pointer makes the later Close() do nothing.
            if (stream_)
                Pa_CloseStream(stream_);
            stream_ = nullptr;
            return false;
        }
        {
            // The callback may already be running by now; it finds an empty queue and plays
            // silence until the first Write().
            std::lock_guard lock(mutex_);
            closed_ = false;
        }
        notices_(WaveNoticeKind::opened, nullptr);
        return true;
    }

    void Close() override
    {
        // The destructor calls this too; the check keeps the closed notice to one for each opened
        // stream.
        if (!stream_)
            return;
        // Stopped before the mutex is taken: PortAudio waits here for the callback to finish, so
        // afterwards no buffer is being read while Reset() gives them back.
        Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
        stream_ = nullptr;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        // Comes after closed_ is set, so no Write() can slip a buffer in behind the reset and
        // leave it unreturned. The done notices therefore precede the closed one.
        Reset();
        notices_(WaveNoticeKind::closed, nullptr);
    }

private:
    static int callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        // A frame is two channels of two bytes: 256 frames are 1024 bytes.
        static_cast<PortAudioDevice*>(self)->play(static_cast<std::uint8_t*>(output), frames * 4);
        return paContinue;
    }

    void play(std::uint8_t* out, std::size_t bytes)
    {
        // Gathered under the lock and reported after it, so the sink never runs with the mutex
        // held, as in Reset().
        std::vector<WaveBuffer*> finished;
        {
            // The sound callback must not wait for another thread. If the mutex is taken, this
            // round is silent and the queue and offset stay as they are.
            std::unique_lock lock(mutex_, std::try_to_lock);
            while (lock.owns_lock() && !paused_ && bytes > 0 && !queue_.empty()) {
                WaveBuffer* buffer = queue_.front();
                // If 1024 bytes are wanted and the front buffer has 400 left, those 400 are
                // copied, the buffer is finished, and the next one supplies 624 from its start.
                const std::size_t take = std::min<std::size_t>(bytes, buffer->length - offset_);
                std::memcpy(out, buffer->pcm.data() + offset_, take);
                out += take;
                bytes -= take;
                offset_ += take;
                if (offset_ == buffer->length) {
                    queue_.pop_front();
                    offset_ = 0;
                    finished.push_back(buffer);
                }
            }
        }
        std::memset(out, 0, bytes);  // nothing queued (or paused): silence
        for (WaveBuffer* buffer : finished)
            notices_(WaveNoticeKind::done, buffer);
    }

    // The partly played front buffer is gone; an old offset would skip the beginning of the next
    // one written.
    void reset_locked() override { offset_ = 0; }

    PaStream* stream_ = nullptr;
    std::size_t offset_ = 0;  // bytes of the front buffer already played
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
    // Keeps a duplicate of standard error so the destructor can put it back. If either descriptor
    // cannot be had, the output is left as it was.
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
    // Set before the library starts, because the devices are probed during Pa_Initialize().
    snd_lib_error_set_handler(quiet_alsa);
    {
        const QuietStderr quiet;
        initialised_ = Pa_Initialize() == paNoError;
    }
    if (!initialised_)
        return;
    const int count = Pa_GetDeviceCount();
    // Callers use positions in devices_, not PortAudio's indices: if index 0 is an input and 1 and
    // 2 have outputs, device 0 here is index 1. A negative count, PortAudio's error, leaves the
    // list empty.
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
    // A device that takes none of the three rates in stereo reports one channel, even if it has
    // more, and MpegPlayer passes over it because it wants exactly two.
    caps.channels = (caps.stereo_11k || caps.stereo_22k || caps.stereo_44k) ? 2 : std::min(info->maxOutputChannels, 1);
    return true;
}

std::unique_ptr<WaveDevice> PortAudioOutput::Open(unsigned device, unsigned rate, WaveNoticeSink notices,
                                                  std::string* error)
{
    if (device >= devices_.size()) {
        if (error)
            *error = "No such device.";
        return nullptr;
    }
    auto open = std::make_unique<PortAudioDevice>(std::move(notices));
    // On failure the error text is already filled in, and the discarded device sends no closed
    // notice since it has no stream.
    if (!open->open(devices_[device], rate, error))
        return nullptr;
    return open;
}

}  // namespace sondrel
