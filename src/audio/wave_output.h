#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "stream/result.h"

namespace sondrel {

// One decoded frame on its way to a device: 16-bit stereo PCM.
struct WaveBuffer {
    std::array<std::uint8_t, 9216> pcm{};
    std::uint32_t length = 0;      // bytes
    std::uint64_t generation = 0;  // which playback queued it
};

// A buffer goes to the device and comes back with its done notice: whoever
// holds it owns it.
using WaveBufferPtr = std::unique_ptr<WaveBuffer>;

struct WaveCapabilities {
    std::string name;
    bool stereo_11k = false;  // 11.025 kHz 16-bit stereo
    bool stereo_22k = false;  // 22.05 kHz 16-bit stereo
    bool stereo_44k = false;  // 44.1 kHz 16-bit stereo
    int channels = 0;
};

enum class WaveNoticeKind { opened, closed, done };

// Where a device sends its notices (the player's worker thread).
using WaveNoticeSink = std::function<void(WaveNoticeKind, WaveBufferPtr)>;

// An open device playing 16-bit stereo PCM at one rate. Every buffer written
// comes back exactly once through a done notice: when played, or at reset.
class WaveDevice {
public:
    virtual ~WaveDevice() = default;
    // False, dropping the buffer, when the device takes no more.
    virtual bool Write(WaveBufferPtr buffer) = 0;
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Returns every queued buffer as done, at once.
    virtual void Reset() = 0;
    // Only when nothing is queued.
    virtual void Close() = 0;
};

// The platform's wave output: its devices and how to open one.
class WaveOutput {
public:
    virtual ~WaveOutput() = default;
    virtual unsigned DeviceCount() = 0;
    virtual bool Capabilities(unsigned device, WaveCapabilities& caps) = 0;
    // Fails with the system's text when the device will not open.
    virtual Result<std::unique_ptr<WaveDevice>> Open(unsigned device, unsigned rate, WaveNoticeSink notices) = 0;
};

}  // namespace sondrel
