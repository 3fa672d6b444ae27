/*
 * Wraps a libmpg123 handle in feed mode. CreateAudioDecoder sets the handle up; the caller then
 * feeds bytes and calls Decode until it asks for more data. Feed limits how much may wait inside
 * the library, so a caller has to decode to make room. Decode also keeps info_ in step with the
 * PCM it gives out.
 */
#include "audio/audio_decoder.h"

#include <algorithm>
#include <cstring>
#include <mpg123.h>

namespace sondrel {

namespace {

// Frames are fed one at a time; more than this waiting means the caller
// feeds without decoding.
constexpr std::uint64_t kInputStoreBytes = 64 * 1024;

// The local static starts the library once, even when several threads arrive together; a failed
// start is remembered and not tried again.
bool library_ready()
{
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

}  // namespace

void AudioDecoder::CloseHandle::operator()(mpg123_handle* mh) const
{
    mpg123_close(mh);
    mpg123_delete(mh);
}

AudioDecoder::AudioDecoder(Handle handle) : handle_(std::move(handle)) {}

AudioDecoder::~AudioDecoder() = default;

Result<std::unique_ptr<AudioDecoder>> CreateAudioDecoder(SampleFormat format)
{
    using Created = Result<std::unique_ptr<AudioDecoder>>;
    if (!library_ready())
        return Created::failure("libmpg123 could not be started");
    int error = 0;
    AudioDecoder::Handle mh(mpg123_new(nullptr, &error));
    if (!mh)
        return Created::failure(std::string("no decoder: ") + mpg123_plain_strerror(error));
    // Every sample of every frame, nothing trimmed, no chatter on stderr.
    mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(mh.get(), MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    // Clears the default formats, then allows each native rate in mono and stereo with the one
    // wanted encoding, so the library has no need to resample or mix channels.
    mpg123_format_none(mh.get());
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    const int encoding = format == SampleFormat::float32 ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16;
    for (std::size_t k = 0; k < count; ++k)
        mpg123_format(mh.get(), rates[k], MPG123_MONO | MPG123_STEREO, encoding);
    if (mpg123_open_feed(mh.get()) != MPG123_OK)
        return Created::failure(std::string("the decoder takes no input: ") + mpg123_strerror(mh.get()));
    return Created(std::unique_ptr<AudioDecoder>(new AudioDecoder(std::move(mh))));
}

std::uint32_t AudioDecoder::Feed(const std::uint8_t* bytes, std::uint32_t count)
{
    if (!bytes || count == 0)
        return 0;
    long fill = 0;
    if (mpg123_getstate(handle_.get(), MPG123_BUFFERFILL, &fill, nullptr) != MPG123_OK)
        fill = 0;
    const std::uint64_t waiting = fill > 0 ? static_cast<std::uint64_t>(fill) : 0;
    if (waiting >= kInputStoreBytes)
        return 0;
    // With 65,000 bytes waiting and 1,000 offered, 536 are taken; the caller offers the rest again
    // after decoding.
    const auto taken = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kInputStoreBytes - waiting));
    return mpg123_feed(handle_.get(), bytes, taken) == MPG123_OK ? taken : 0;
}

DecoderStatus AudioDecoder::Decode(std::uint8_t* pcm, std::uint32_t capacity, std::uint32_t* length)
{
    if (!pcm || !length)
        return kDecodeBadParameter;
    *length = 0;
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int result = mpg123_decode_frame(handle_.get(), &number, &audio, &bytes);
        // The library reports a new format on its own, ahead of the audio it applies to, so info_
        // is set and the loop goes round for the frame itself.
        if (result == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(handle_.get(), &rate, &channels, &encoding);
            info_.sample_rate = rate;
            info_.channels = channels;
            continue;
        }
        if (result == MPG123_NEED_MORE)
            return kDecodeNeedData;
        if (result != MPG123_OK)
            return kDecodeFailed;
        // The library has already moved past this frame, so the buffer must hold the largest one:
        // 1152 stereo samples need 4608 bytes as int16 and 9216 as float32.
        if (bytes > capacity)
            return kDecodeBufferTooSmall;
        std::memcpy(pcm, audio, bytes);
        *length = static_cast<std::uint32_t>(bytes);
        return kDecodeOk;
    }
}

}  // namespace sondrel
