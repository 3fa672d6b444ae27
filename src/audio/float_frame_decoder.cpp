/*
 * Feeds compressed frames to an AudioDecoder and hands each decoded piece to a callback as floats.
 * take pushes the bytes in and drain pulls out what is ready. Both reuse the one buffer pcm_, so
 * the samples passed to got hold only during that call.
 */
#include "audio/float_frame_decoder.h"

namespace sondrel {

namespace {

// The most a frame decodes to: 1152 samples of two float channels.
constexpr std::uint32_t kPcmBytes = 1152 * 2 * sizeof(float);

}  // namespace

Result<std::unique_ptr<FloatFrameDecoder>> FloatFrameDecoder::create()
{
    using Made = Result<std::unique_ptr<FloatFrameDecoder>>;
    Result<std::unique_ptr<AudioDecoder>> decoder = CreateAudioDecoder(SampleFormat::float32);
    if (!decoder)
        return Made::failure_of(decoder);
    return Made(std::unique_ptr<FloatFrameDecoder>(new FloatFrameDecoder(decoder.take())));
}

FloatFrameDecoder::FloatFrameDecoder(std::unique_ptr<AudioDecoder> decoder)
    : decoder_(std::move(decoder)), pcm_(kPcmBytes / sizeof(float))
{
}

bool FloatFrameDecoder::take(const std::uint8_t* bytes, std::uint32_t size, const Got& got)
{
    std::uint32_t at = 0;
    while (at < size) {
        const std::uint32_t taken = decoder_->Feed(bytes + at, size - at);
        // When the decoder takes nothing, draining makes room and the same bytes are offered
        // again.
        if (taken == 0 && !drain(got))
            return false;
        at += taken;
    }
    return drain(got);
}

bool FloatFrameDecoder::drain(const Got& got)
{
    for (;;) {
        std::uint32_t length = 0;
        const DecoderStatus status = decoder_->Decode(reinterpret_cast<std::uint8_t*>(pcm_.data()), kPcmBytes, &length);
        // Needing more data, or meeting a frame that will not decode, just ends the draining, and
        // take carries on.
        if (status != kDecodeOk)
            return status != kDecodeNoMemory;
        const DecoderInfo& info = decoder_->GetInfo();
        if (info.channels <= 0 || info.sample_rate <= 0)
            continue;
        const auto channels = static_cast<unsigned>(info.channels);
        // length is in bytes: 9216 of stereo come to 9216 / 4 / 2 = 1152 frames.
        if (!got(pcm_.data(), length / sizeof(float) / channels, channels, static_cast<unsigned long>(info.sample_rate)))
            return false;
    }
}

}  // namespace sondrel
