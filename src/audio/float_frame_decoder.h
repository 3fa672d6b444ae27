#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "audio/audio_decoder.h"

namespace sondrel {

// Whole frames in, float samples out, as measurements decode: every frame
// of sound the decoder has ready goes to got; a frame it cannot decode is
// left out, as a player would leave it.
class FloatFrameDecoder {
public:
    // samples: frames of channels interleaved floats at rate Hz. False stops.
    using Got = std::function<bool(const float* samples, std::size_t frames, unsigned channels, unsigned long rate)>;

    // Nothing, saying why, when libmpg123 gives no decoder.
    static Result<std::unique_ptr<FloatFrameDecoder>> create();

    // False when memory ran out or got said stop.
    bool take(const std::uint8_t* bytes, std::uint32_t size, const Got& got);

private:
    explicit FloatFrameDecoder(std::unique_ptr<AudioDecoder> decoder);
    bool drain(const Got& got);

    std::unique_ptr<AudioDecoder> decoder_;
    std::vector<float> pcm_;
};

}  // namespace sondrel
