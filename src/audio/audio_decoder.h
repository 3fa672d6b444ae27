#pragma once

#include <cstdint>
#include <memory>

#include "stream/result.h"

// libmpg123's handle, as its header declares it.
struct mpg123_handle_struct;
typedef struct mpg123_handle_struct mpg123_handle;  // NOLINT: the library's own spelling

namespace sondrel {

// Decoder status: 32 bits whose top two give the class.
using DecoderStatus = std::uint32_t;
enum class DecoderStatusClass : std::uint32_t { success = 0, information = 1, warning = 2, error = 3 };

inline DecoderStatusClass status_class(DecoderStatus status)
{
    return static_cast<DecoderStatusClass>(status >> 30);
}

inline constexpr DecoderStatus kDecodeOk = 0x00000000u;
inline constexpr DecoderStatus kDecodeNeedData = 0x80000001u;      // warning
inline constexpr DecoderStatus kDecodeBufferTooSmall = 0xC0000001u;
inline constexpr DecoderStatus kDecodeNoMemory = 0xC0000002u;
inline constexpr DecoderStatus kDecodeBadParameter = 0xC0000003u;
inline constexpr DecoderStatus kDecodeFailed = 0xC0000004u;

// What the last decoded frame was.
struct DecoderInfo {
    int channels = 0;         // 1 or 2, as the output has them
    long sample_rate = 0;     // Hz
};

// What the decoder gives out: signed 16-bit samples (playback), or 32-bit
// floats that keep what lies above full scale (measuring).
enum class SampleFormat { int16, float32 };

// An MPEG audio decoder (libmpg123 in feed mode) that takes whole frames in
// stream order and keeps the bit reservoir across them. A frame's PCM comes
// out once the next frame's header has been fed.
class AudioDecoder {
public:
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Takes as many of the bytes as its input store has room for.
    std::uint32_t Feed(const std::uint8_t* bytes, std::uint32_t count);
    // At most one frame into pcm, in the decoder's sample format, channels
    // interleaved; *length receives the bytes written.
    DecoderStatus Decode(std::uint8_t* pcm, std::uint32_t capacity, std::uint32_t* length);
    const DecoderInfo& GetInfo() const { return info_; }

    // The library's handle, closed and deleted with the decoder.
    struct CloseHandle {
        void operator()(mpg123_handle* mh) const;
    };
    using Handle = std::unique_ptr<mpg123_handle, CloseHandle>;

private:
    friend Result<std::unique_ptr<AudioDecoder>> CreateAudioDecoder(SampleFormat);
    explicit AudioDecoder(Handle handle);
    Handle handle_;
    DecoderInfo info_;
};

// A decoder of every frame at its own rate and channels, nothing trimmed;
// fails, saying why, when libmpg123 gives none.
Result<std::unique_ptr<AudioDecoder>> CreateAudioDecoder(SampleFormat format = SampleFormat::int16);

}  // namespace sondrel
