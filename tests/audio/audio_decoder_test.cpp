/*
 * Checks the streaming decoder against a decode of the whole file by mpg123, and checks the status
 * it returns when data or buffer space is short. Frames are cut out of the file at the positions
 * the scanner found and passed through Feed and Decode in turn, and the resulting samples must be
 * identical. The decoder keeps state between calls, so frames have to be fed in file order to one
 * instance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/audio_decoder.h"
#include "stream/frame_header.h"
#include "support/mpg123_decode.h"
#include "support/segment_writer.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// Feeds every entry frame of a fixture, one at a time as the player does,
// and collects each frame's PCM.
std::vector<std::vector<short>> decode_frames(const std::string& name, DecoderInfo* info)
{
    const std::vector<std::uint8_t> bytes = test::read_file_bytes(test::fixture_path(name));
    test::ScannedFile file(test::fixture_path(name));
    std::unique_ptr<AudioDecoder> decoder = CreateAudioDecoder().take();
    EXPECT_TRUE(decoder);
    std::vector<std::vector<short>> frames;
    // Room for the largest frame: 1152 samples for two channels at 2 bytes each is 4608 bytes.
    std::vector<std::uint8_t> pcm(4608);
    const std::uint32_t n = file.source->frame_count();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t start = file.source->position_bits(i) / 8;
        // A frame ends where the next begins; the last one runs to the end of the file.
        const std::size_t end = i + 1 < n ? file.source->position_bits(i + 1) / 8 : bytes.size();
        std::size_t fed = start;
        while (fed < end) {
            // Feed reports how much it took, which may be less than offered, so the loop goes on
            // from there and calls Decode after each portion.
            fed += decoder->Feed(bytes.data() + fed, static_cast<std::uint32_t>(end - fed));
            std::uint32_t length = 0;
            const DecoderStatus status = decoder->Decode(pcm.data(), static_cast<std::uint32_t>(pcm.size()), &length);
            // An information status comes with samples too, so it is collected like a success. The
            // length is in bytes: 4608 bytes make 2304 shorts.
            if (status_class(status) == DecoderStatusClass::success ||
                status_class(status) == DecoderStatusClass::information) {
                const auto* samples = reinterpret_cast<const short*>(pcm.data());
                frames.emplace_back(samples, samples + length / 2);
            }
        }
    }
    *info = decoder->GetInfo();
    return frames;
}

TEST(AudioDecoder, FramesFedOneByOneDecodeAsTheWholeFile)
{
    const struct {
        const char* name;
        int channels;
        long rate;
    } cases[] = {
        {"cbr-crc.mp3", 2, 44100},
        {"mono-crc.mp3", 1, 44100},
        {"mpeg2-22k.mp3", 2, 22050},
        {"mpeg25-8k-mono.mp3", 1, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecoderInfo info;
        const auto frames = decode_frames(c.name, &info);
        const test::Decoded whole = test::decode_with_mpg123(test::fixture_path(c.name));
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.sample_rate, c.rate);
        // The last frame waits for the next one's header, which never comes.
        std::printf("%zu of %zu\n", frames.size(), whole.frames.size());
        // One frame fewer than the whole file is accepted, but not two.
        ASSERT_GE(frames.size() + 1, whole.frames.size());
        for (std::size_t k = 0; k < frames.size(); ++k)
            ASSERT_EQ(frames[k], whole.frames[k]) << "frame " << k;
    }
}

TEST(AudioDecoder, StatusClasses)
{
    std::unique_ptr<AudioDecoder> decoder = CreateAudioDecoder().take();
    ASSERT_TRUE(decoder);
    std::vector<std::uint8_t> pcm(4608);
    // Starts at a value other than 0, so the check below shows that Decode itself reset it.
    std::uint32_t length = 7;
    // Nothing fed yet, then junk: more data wanted, nothing written.
    EXPECT_EQ(status_class(decoder->Decode(pcm.data(), 4608, &length)), DecoderStatusClass::warning);
    EXPECT_EQ(length, 0u);
    const std::vector<std::uint8_t> junk(300, 0x55);
    EXPECT_EQ(decoder->Feed(junk.data(), 300), 300u);
    EXPECT_EQ(status_class(decoder->Decode(pcm.data(), 4608, &length)), DecoderStatusClass::warning);
    EXPECT_EQ(status_class(decoder->Decode(nullptr, 4608, &length)), DecoderStatusClass::error);

    // A buffer smaller than a frame's output.
    const std::vector<std::uint8_t> file = test::read_file_bytes(test::fixture_path("cbr-crc.mp3"));
    std::unique_ptr<AudioDecoder> small = CreateAudioDecoder().take();
    ASSERT_TRUE(small);
    // Starting with "need data" lets the loop begin. It then feeds until the status is no longer a
    // warning.
    DecoderStatus status = kDecodeNeedData;
    for (std::size_t at = 0; at < file.size() && status_class(status) == DecoderStatusClass::warning; at += 418) {
        small->Feed(file.data() + at, 418);
        // The vector is larger, but the decoder is told 1000 bytes, less than a stereo frame
        // needs, and must refuse.
        status = small->Decode(pcm.data(), 1000, &length);
    }
    EXPECT_EQ(status, kDecodeBufferTooSmall);
}

}  // namespace
}  // namespace sondrel
