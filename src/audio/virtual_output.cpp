/*
 * Plays sound into memory: each open device runs a clock thread that takes buffers from its queue,
 * passes their samples to the recorder or to the record in memory, and then gives each buffer back
 * with a done notice. Two mutexes are at work: the device's guards its queue and state, the
 * output's guards what its devices share. The clock takes them in that order, device first.
 */
#include "audio/virtual_output.h"

#include "audio/queued_wave_device.h"

#include <chrono>
#include <cstring>

namespace sondrel {

// One open virtual device: its queue and the clock thread that plays it.
class VirtualOutput::OpenDevice : public QueuedWaveDevice {
public:
    OpenDevice(VirtualOutput& output, unsigned rate, WaveNoticeSink notices)
        : QueuedWaveDevice(std::move(notices)), output_(output), rate_(rate), clock_([this] { run(); })
    {
        notices_(WaveNoticeKind::opened, nullptr);
    }
    ~OpenDevice() override { Close(); }

    // The clock is joined before Reset, so nothing is playing while the remaining buffers go back,
    // and closed is the last notice. The lock is released before the join because run() needs it
    // to wake and see closed_.
    void Close() override
    {
        {
            std::lock_guard lock(mutex_);
            if (closed_)
                return;
            closed_ = true;
            wake_.notify_all();
        }
        clock_.join();
        Reset();
        notices_(WaveNoticeKind::closed, nullptr);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return closed_ || (!paused_ && !queue_.empty()); });
            if (closed_)
                return;
            WaveBuffer* const buffer = queue_.front().get();
            if (output_.real_time_) {
                // Four bytes make a stereo frame: 4608 bytes at 44100 Hz are 1152 frames, or 26122
                // microseconds. A pause leaves the buffer queued, so it waits its full time again
                // after a restart.
                const auto duration = std::chrono::microseconds(1000000ull * buffer->length / 4 / rate_);
                wake_.wait_for(lock, duration, [this] { return closed_ || paused_; });
                // Paused, closed or reset meanwhile: not played. A reset has
                // returned it already.
                if (closed_ || paused_ || queue_.empty() || queue_.front().get() != buffer)
                    continue;
            }
            WaveBufferPtr played = std::move(queue_.front());
            queue_.pop_front();
            {
                // The recorder runs with this lock held, so it must not call set_recorder, played
                // or opens.
                std::lock_guard record(output_.mutex_);
                const auto* samples = reinterpret_cast<const std::int16_t*>(buffer->pcm.data());
                if (output_.recorder_)
                    output_.recorder_(samples, buffer->length / 2);
                else
                    output_.played_.insert(output_.played_.end(), samples, samples + buffer->length / 2);
            }
            // Released so that the sink can call device methods that take this lock.
            lock.unlock();
            notices_(WaveNoticeKind::done, std::move(played));
            lock.lock();
        }
    }

    VirtualOutput& output_;
    unsigned rate_;
    // Declared last: the thread starts during construction and run() reads the members above.
    std::thread clock_;
};

VirtualOutput::VirtualOutput(std::vector<Device> devices, bool real_time)
    : devices_(std::move(devices)), real_time_(real_time)
{
}

VirtualOutput::~VirtualOutput() = default;

VirtualOutput::Device VirtualOutput::stereo_device(const std::string& name)
{
    Device d;
    d.caps = {name, true, true, true, 2};
    return d;
}

unsigned VirtualOutput::DeviceCount()
{
    return static_cast<unsigned>(devices_.size());
}

bool VirtualOutput::Capabilities(unsigned device, WaveCapabilities& caps)
{
    if (device >= devices_.size() || !devices_[device].readable)
        return false;
    caps = devices_[device].caps;
    return true;
}

Result<std::unique_ptr<WaveDevice>> VirtualOutput::Open(unsigned device, unsigned rate, WaveNoticeSink notices)
{
    if (device >= devices_.size() || !devices_[device].opens)
        return Result<std::unique_ptr<WaveDevice>>::failure("The device is in use.");
    {
        // Held only for the record, since the device's constructor already sends a notice.
        std::lock_guard lock(mutex_);
        opens_.push_back({device, rate});
    }
    // The device keeps a reference to this output, which must outlive it.
    return {std::make_unique<OpenDevice>(*this, rate, std::move(notices))};
}

void VirtualOutput::set_recorder(Recorder recorder)
{
    std::lock_guard lock(mutex_);
    recorder_ = std::move(recorder);
}

std::vector<std::int16_t> VirtualOutput::played() const
{
    std::lock_guard lock(mutex_);
    return played_;
}

std::vector<VirtualOutput::OpenRecord> VirtualOutput::opens() const
{
    std::lock_guard lock(mutex_);
    return opens_;
}

}  // namespace sondrel
