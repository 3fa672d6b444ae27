/*
 * Runs a file through libmpg123 and keeps the output as 16-bit samples, with channels interleaved.
 * Gapless decoding gathers everything into a single entry of frames, while plain decoding makes
 * one entry per decoded frame. In both modes ok turns true only when the library reports the end
 * of the stream.
 */
#include "support/mpg123_decode.h"

#include <cstring>
#include <mpg123.h>

namespace sondrel::test {

// Counts per channel: two stereo frames of 2304 shorts each give 2304. A file that never opened
// has channels 0 and yields 0.
std::size_t Decoded::samples() const
{
    std::size_t n = 0;
    for (const auto& f : frames)
        n += f.size();
    return channels > 0 ? n / static_cast<std::size_t>(channels) : 0;
}

Decoded decode_with_mpg123(const std::string& path, bool gapless)
{
    Decoded result;
    // A static local, so the library is initialised once however many files are decoded.
    static const int init = mpg123_init();
    (void)init;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle)
        return result;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Gapless is on by default where libmpg123 supports it, so plain decoding has to remove the
    // flag.
    mpg123_param(handle, gapless ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
        mpg123_delete(handle);
        return result;
    }
    int encoding = 0;
    mpg123_getformat(handle, &result.rate, &result.channels, &encoding);
    if (gapless) {
        // Whole output in one piece: trimming happens across frames.
        std::vector<unsigned char> block(1 << 16);
        std::vector<short> all;
        for (;;) {
            std::size_t done = 0;
            const int status = mpg123_read(handle, block.data(), block.size(), &done);
            const auto* pcm = reinterpret_cast<const short*>(block.data());
            // Stored before the status is looked at, since the call that reports the end can still
            // deliver bytes.
            all.insert(all.end(), pcm, pcm + done / sizeof(short));
            if (status == MPG123_DONE)
                break;
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
                mpg123_close(handle);
                mpg123_delete(handle);
                return result;
            }
        }
        result.frames.push_back(std::move(all));
        result.ok = true;
    } else {
        for (;;) {
            off_t number = 0;
            unsigned char* audio = nullptr;
            std::size_t bytes = 0;
            const int status = mpg123_decode_frame(handle, &number, &audio, &bytes);
            if (status == MPG123_DONE) {
                result.ok = true;
                break;
            }
            if (status == MPG123_NEW_FORMAT) {
                mpg123_getformat(handle, &result.rate, &result.channels, &encoding);
                continue;
            }
            // An error leaves ok false, but the frames decoded up to then stay in the result.
            if (status != MPG123_OK)
                break;
            const auto* pcm = reinterpret_cast<const short*>(audio);
            // Copied at once: audio points into the handle's own buffer, which the next call
            // reuses.
            result.frames.emplace_back(pcm, pcm + bytes / sizeof(short));
        }
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return result;
}

}  // namespace sondrel::test
