#pragma once

#include <memory>
#include <vector>

#include "audio/wave_output.h"

namespace sondrel {

// Real devices through PortAudio (on Linux through ALSA, which reaches
// PulseAudio or PipeWire): the output-capable devices in PortAudio's order.
class PortAudioOutput : public WaveOutput {
public:
    PortAudioOutput();
    ~PortAudioOutput() override;
    PortAudioOutput(const PortAudioOutput&) = delete;
    PortAudioOutput& operator=(const PortAudioOutput&) = delete;

    bool ok() const { return initialised_; }
    unsigned DeviceCount() override;
    bool Capabilities(unsigned device, WaveCapabilities& caps) override;
    Result<std::unique_ptr<WaveDevice>> Open(unsigned device, unsigned rate, WaveNoticeSink notices) override;

private:
    bool initialised_ = false;
    std::vector<int> devices_;  // PortAudio device indexes that can play
};

}  // namespace sondrel
