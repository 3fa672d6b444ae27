/*
 * Measures each frame from its own header, gathers the bytes behind the side information of Layer
 * III frames in one growing buffer, and cuts each frame's coded bits back out of it. frame_bytes
 * both validates a header and sets the step of the walk. Frames have to be taken in file order,
 * since main_data_begin counts back from the buffer's end as it stood before the frame's own bytes
 * joined it. audio_frames then filters the finished list.
 */
#include "support/main_data_checker.h"

#include <cstring>

namespace sondrel::test {

namespace {

// The standard's tables, written out again: nothing here uses the product.
int bitrate(unsigned id, unsigned layer, unsigned index)
{
    static const int mpeg1_l3[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int mpeg1_l2[16] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
    static const int lsf[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    if (id == 0)
        return lsf[index];
    // The raw layer code 1 means Layer III and 2 means Layer II; frame_bytes lets no other code
    // get this far.
    return layer == 1 ? mpeg1_l3[index] : mpeg1_l2[index];
}

int rate(unsigned version_bits, unsigned index)
{
    // Rows follow the raw version bits: MPEG-2.5, reserved, MPEG-2, MPEG-1.
    static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    return index < 3 ? rates[version_bits][index] : 0;
}

// Frame length in bytes of the header at p, 0 when it is none.
std::size_t frame_bytes(const std::uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return 0;
    const unsigned version = (p[1] >> 3) & 3;
    const unsigned layer = (p[1] >> 1) & 3;
    const unsigned index = p[2] >> 4;
    const unsigned sampling = (p[2] >> 2) & 3;
    const unsigned padding = (p[2] >> 1) & 1;
    if (version == 1 || (layer != 1 && layer != 2))
        return 0;
    const unsigned id = version & 1;
    const int kbps = bitrate(id, layer, index);
    const int hz = rate(version, sampling);
    if (kbps <= 0 || hz == 0)
        return 0;
    const int samples = (layer == 1 && id == 0) ? 576 : 1152;
    // Integer division drops the fraction: 128 kbit/s at 44100 Hz gives 144 * 128 * 1000 / 44100 =
    // 417 bytes, 418 with padding.
    return static_cast<std::size_t>(samples / 8 * kbps * 1000 / hz) + padding;
}

std::uint32_t bits_at(const std::vector<std::uint8_t>& bytes, std::size_t bit, unsigned n)
{
    std::uint32_t v = 0;
    for (unsigned k = 0; k < n; ++k, ++bit)
        v = v << 1 | (static_cast<std::uint32_t>(bytes[bit / 8]) >> (7 - bit % 8) & 1u);
    return v;
}

}  // namespace

std::vector<CheckedFrame> check_main_data(const std::vector<std::uint8_t>& file)
{
    std::vector<CheckedFrame> frames;
    std::size_t at = 0;
    // The tag size has seven bits per byte and leaves out the 10-byte header and the optional
    // 10-byte footer. Last bytes 2 and 1 mean 2 * 128 + 1 = 257, so frames start at 267 without a
    // footer.
    if (file.size() >= 10 && std::memcmp(file.data(), "ID3", 3) == 0)
        at = 10 + (static_cast<std::size_t>(file[6]) << 21 | static_cast<std::size_t>(file[7]) << 14 |
                   static_cast<std::size_t>(file[8]) << 7 | file[9]) + ((file[5] & 0x10) ? 10 : 0);
    std::vector<std::uint8_t> stream;  // main-data areas of the Layer III frames so far
    while (at + 6 <= file.size()) {
        const std::uint8_t* p = file.data() + at;
        const std::size_t length = frame_bytes(p);
        // A frame cut off by the end of the file ends the walk and is not listed.
        if (length == 0 || at + length > file.size())
            break;
        CheckedFrame f;
        f.offset = at;
        f.layer = (p[1] >> 1) & 3;
        f.header_fixed = (static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[2] & 0x0D) << 8 | p[3]) &
                         0xFEFFFF;  // protection bit, bitrate and padding out
        if (f.layer == 1) {
            const unsigned id = (p[1] >> 3) & 1;
            const bool mono = (p[3] >> 6) == 3;
            const std::size_t head = (p[1] & 1) ? 4 : 6;
            const std::size_t side_bytes = id ? (mono ? 17 : 32) : (mono ? 9 : 17);
            std::vector<std::uint8_t> side(p + head, p + head + side_bytes);
            side.resize(side.size() + 4, 0);
            f.main_data_begin = bits_at(side, 0, id ? 9 : 8);
            // The first 12-bit part2_3_length follows main_data_begin, the private bits and, in
            // MPEG-1, scfsi: 9 + 3 + 8 = 20 bits for stereo. The others follow one stride apart,
            // per granule and channel.
            const std::size_t lead = id ? (mono ? 18 : 20) : (mono ? 9 : 10);
            const std::size_t stride = id ? 59 : 63;
            const unsigned granules = id ? 2 : 1;
            const unsigned channels = mono ? 1 : 2;
            std::uint32_t used = 0;
            for (unsigned k = 0; k < granules * channels; ++k)
                used += bits_at(side, lead + k * stride, 12);
            f.silent = used == 0;
            const char* tag = reinterpret_cast<const char*>(p + 4 + side_bytes);
            f.info_tag = frames.empty() && (std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0 ||
                                            std::memcmp(p + 36, "VBRI", 4) == 0);
            side.resize(side_bytes);
            // main_data_begin out of the comparison: it may differ by design.
            side[0] = 0;
            // main_data_begin has nine bits in MPEG-1, so its last one is the top bit of the
            // second byte.
            if (id)
                side[1] &= 0x7F;
            f.side = side;
            if (!f.info_tag) {
                // Taken before the insert below, because main_data_begin counts back from the
                // start of this frame's area. The area is added even if the reach back fails, so
                // that later frames still count correctly.
                const std::size_t begin_in_stream = stream.size();
                f.reservoir_ok = f.main_data_begin <= begin_in_stream;
                stream.insert(stream.end(), p + head + side_bytes, p + length);
                if (f.reservoir_ok) {
                    const std::size_t start = begin_in_stream - f.main_data_begin;
                    const std::size_t bytes = (used + 7) / 8;
                    if (start + bytes <= stream.size()) {
                        f.main.assign(stream.begin() + static_cast<std::ptrdiff_t>(start),
                                      stream.begin() + static_cast<std::ptrdiff_t>(start + bytes));
                        // Bits after the last used one belong to something else and would upset
                        // comparisons. With used = 13, two bytes are copied and the mask 0xF8
                        // keeps five bits of the second.
                        if (used % 8 && !f.main.empty())
                            f.main.back() &= static_cast<std::uint8_t>(0xFF << (8 - used % 8));
                    } else {
                        f.reservoir_ok = false;
                    }
                }
            }
        }
        frames.push_back(std::move(f));
        at += length;
    }
    return frames;
}

// Layer II frames are never marked silent, so drop_silent keeps them; frames with reservoir_ok
// false stay as well.
std::vector<CheckedFrame> audio_frames(const std::vector<CheckedFrame>& frames, bool drop_silent)
{
    std::vector<CheckedFrame> out;
    for (const CheckedFrame& f : frames)
        if (!f.info_tag && !(drop_silent && f.silent))
            out.push_back(f);
    return out;
}

}  // namespace sondrel::test
