#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/wave_output.h"

namespace sondrel {

// A wave output in memory: devices as configured, a clock that plays in
// real time or as fast as buffers arrive, and a record of every sample
// played (interleaved stereo) and of every open.
class VirtualOutput : public WaveOutput {
public:
    struct Device {
        WaveCapabilities caps;
        bool readable = true;  // capabilities can be read
        bool opens = true;
    };
    explicit VirtualOutput(std::vector<Device> devices, bool real_time = false);
    ~VirtualOutput() override;

    unsigned DeviceCount() override;
    bool Capabilities(unsigned device, WaveCapabilities& caps) override;
    Result<std::unique_ptr<WaveDevice>> Open(unsigned device, unsigned rate, WaveNoticeSink notices) override;

    // A device that reports all three formats and two channels.
    static Device stereo_device(const std::string& name);

    // Where played samples go instead of memory (from the device's clock
    // thread): a render of any length then takes no memory for its sound.
    using Recorder = std::function<void(const std::int16_t* samples, std::size_t count)>;
    void set_recorder(Recorder recorder);

    std::vector<std::int16_t> played() const;
    struct OpenRecord {
        unsigned device;
        unsigned rate;
    };
    std::vector<OpenRecord> opens() const;

private:
    class OpenDevice;
    friend class OpenDevice;
    std::vector<Device> devices_;
    bool real_time_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> played_;
    Recorder recorder_;
    std::vector<OpenRecord> opens_;
};

}  // namespace sondrel
