/*
 * Finds which samples of a source's decoded output are heard, then how many samples of a range's
 * first and last entries fall outside them. Positions are 64-bit, so long sources and negative
 * differences do not wrap.
 */
#include "stream/gapless.h"

#include <algorithm>

#include "stream/frame_source.h"

namespace sondrel {

std::int64_t heard_from(const FrameSource& source)
{
    const EncoderInfo& info = source.encoder_info();
    if (!info.has_delay_padding)
        return 0;
    return info.entries_delay() + std::int64_t{kDecoderDelaySamples};
}

std::int64_t heard_to(const FrameSource& source, unsigned samples_per_frame)
{
    const EncoderInfo& info = source.encoder_info();
    const std::int64_t frames_end = std::int64_t{source.frame_count()} * samples_per_frame;
    // Padding shorter than the decoder's delay would put the end past the last frame.
    if (!info.has_delay_padding || info.end_padding < kDecoderDelaySamples)
        return frames_end;
    return frames_end - (info.end_padding - kDecoderDelaySamples);
}

std::uint32_t unheard_before(const FrameSource& source, std::uint32_t first, unsigned samples_per_frame)
{
    return static_cast<std::uint32_t>(
        std::max<std::int64_t>(heard_from(source) - std::int64_t{first} * samples_per_frame, 0));
}

// With 10 frames of 1152 samples heard to 11000, last 9 gives 520 and last 8 gives 0.
std::uint32_t unheard_after(const FrameSource& source, std::uint32_t last, unsigned samples_per_frame)
{
    return static_cast<std::uint32_t>(
        std::max<std::int64_t>((std::int64_t{last} + 1) * samples_per_frame - heard_to(source, samples_per_frame), 0));
}

}  // namespace sondrel
