/*
 * Builds the stream in two passes: the first places every frame's noise in one run of main-data
 * areas and notes how far back it starts, the second writes headers and side information and
 * slices that run into frames. The noise comes from a fixed seed, so equal arguments give equal
 * bytes.
 */
#include "support/reservoir_stream.h"

#include <random>
#include <stdexcept>

#include "support/bit_writer.h"

namespace sondrel::test {

std::size_t ReservoirLayout::frame_bytes() const
{
    static const unsigned kbps[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const unsigned hz[3] = {44100, 48000, 32000};
    return 144 * kbps[bitrate_index] * 1000 / hz[sampling_frequency];
}

std::vector<std::uint8_t> reservoir_stream(const ReservoirLayout& layout, const std::vector<std::size_t>& needs,
                                           std::size_t lead_in)
{
    const std::size_t area = layout.area_bytes();
    std::mt19937 random(5);
    std::vector<std::uint8_t> main_stream(lead_in);  // main-data areas back to back
    std::vector<std::size_t> begins;
    std::size_t end = 0;  // end of the previous frame's data in main_stream
    for (std::size_t k = 0; k < needs.size(); ++k) {
        const std::size_t area_start = lead_in + k * area;
        // 511 is the most that nine bits of main_data_begin can hold. With 381-byte areas, no
        // lead_in and needs[0] = 300, frame 1 starts at max(300, 0) = 300 and reaches back 381 -
        // 300 = 81 bytes.
        std::size_t start = std::max(end, area_start > 511 ? area_start - 511 : 0);
        if (k == 0)
            start = 0;
        begins.push_back(area_start - start);
        main_stream.resize(area_start + area, 0);
        if (start + needs[k] > area_start + area)
            throw std::runtime_error("frame needs more than the reservoir holds");
        // Each noise byte is odd and below 0x80, so it can neither form a sync word nor pass for
        // the zero filling.
        for (std::size_t b = 0; b < needs[k]; ++b)
            main_stream[start + b] = static_cast<std::uint8_t>((random() & 0x7F) | 1);
        end = start + needs[k];
    }
    std::vector<std::uint8_t> file;
    for (std::size_t k = 0; k < needs.size(); ++k) {
        BitWriter w;
        // sync, MPEG-1, Layer III, no CRC, the bitrate, the rate, no padding, joint stereo
        w.put(0xFFFB0044u | layout.bitrate_index << 12 | layout.sampling_frequency << 10, 32);
        w.put(static_cast<std::uint32_t>(begins[k]), 9);
        w.put(0, 3 + 8);
        const std::uint32_t bits = static_cast<std::uint32_t>(needs[k] * 8);
        // Each part takes 12 + 9 + 8 + 30 = 59 bits; with the 20 before them, four make 256 bits,
        // the 32 bytes of stereo side information.
        for (unsigned g = 0; g < 4; ++g) {
            const std::uint32_t part = bits / 4 + (g == 3 ? bits % 4 : 0);
            w.put(part, 12);
            w.put(0, 9);
            w.put(static_cast<std::uint32_t>(g == 0 ? 100 + k % 100 : 90), 8);
            w.put(0, 4 + 1 + 22 + 1 + 1 + 1);
        }
        const std::size_t area_start = lead_in + k * area;
        std::vector<std::uint8_t> frame = w.bytes();
        // Slicing starts at lead_in, so the bytes before it never reach the file although frame 0
        // points back to them.
        frame.insert(frame.end(), main_stream.begin() + static_cast<std::ptrdiff_t>(area_start),
                     main_stream.begin() + static_cast<std::ptrdiff_t>(area_start + area));
        if (frame.size() != layout.frame_bytes())
            throw std::runtime_error("frame layout");
        file.insert(file.end(), frame.begin(), frame.end());
    }
    return file;
}

}  // namespace sondrel::test
