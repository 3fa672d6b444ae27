#include "stream/frame_header.h"

#include <array>

#include "stream/field_descriptor.h"

namespace sondrel {

void read_header(BitCursor& cursor, FrameHeader& h)
{
    const std::uint16_t* always = &kAlwaysPresent;
    const std::array<FieldDescriptor, 15> fields{{
        {11, 1, always, 0, &h.syncword},
        {1, 1, always, 0, &h.version_ext},
        {1, 1, always, 0, &h.ID},
        {2, 1, always, 0, &h.layer},
        {1, 1, always, 0, &h.protection_bit},
        {4, 1, always, 0, &h.bitrate_index},
        {2, 1, always, 0, &h.sampling_frequency},
        {1, 1, always, 0, &h.padding_bit},
        {1, 1, always, 0, &h.private_bit},
        {2, 1, always, 0, &h.mode},
        {2, 1, always, 0, &h.mode_extension},
        {1, 1, always, 0, &h.copyright},
        {1, 1, always, 0, &h.original_copy},
        {2, 1, always, 0, &h.emphasis},
        {16, 1, &h.protection_bit, 1, &h.crc_check},
    }};
    const std::uint16_t before = cursor.count;
    read_fields(cursor, fields);
    h.header_bits = static_cast<std::uint16_t>(cursor.count - before);
}

std::int16_t bitrate_kbps(unsigned id, unsigned layer, unsigned bitrate_index)
{
    // [ID][layer code][bitrate_index]; index 0 is free format, 15 forbidden.
    static constexpr std::int16_t kTable[2][4][16] = {
        {
            {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
            {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
            {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
            {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
        },
        {
            {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
            {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},
            {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
            {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
        },
    };
    if (id > 1 || layer > 3 || bitrate_index > 15)
        return -1;
    return kTable[id][layer][bitrate_index];
}

std::uint16_t sampling_frequency_hz(unsigned version_ext, unsigned id, unsigned index)
{
    // [version_ext][ID][index]; version_ext 0 with ID 1 is reserved.
    static constexpr std::uint16_t kTable[2][2][4] = {
        {{11025, 12000, 8000, 0}, {0, 0, 0, 0}},
        {{22050, 24000, 16000, 0}, {44100, 48000, 32000, 0}},
    };
    if (version_ext > 1 || id > 1 || index > 3)
        return 0;
    return kTable[version_ext][id][index];
}

float sampling_frequency_khz(unsigned version_ext, unsigned id, unsigned index)
{
    // Durations are computed from these single-precision values, so 44.1
    // enters as 44.09999847; running times depend on it.
    static constexpr float kTable[2][2][4] = {
        {{11.025f, 12.0f, 8.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        {{22.05f, 24.0f, 16.0f, 0.0f}, {44.1f, 48.0f, 32.0f, 0.0f}},
    };
    if (version_ext > 1 || id > 1 || index > 3)
        return 0.0f;
    return kTable[version_ext][id][index];
}

std::int16_t samples_per_frame(unsigned id, unsigned layer)
{
    // [ID][layer code]
    static constexpr std::int16_t kTable[2][4] = {{0, 576, 1152, 384}, {0, 1152, 1152, 384}};
    if (id > 1 || layer > 3)
        return 0;
    return kTable[id][layer];
}

std::uint16_t slot_bits(unsigned layer)
{
    static constexpr std::uint16_t kTable[4] = {0, 8, 8, 32};
    return layer > 3 ? 0 : kTable[layer];
}

std::uint16_t version_code(const FrameHeader& h)
{
    return static_cast<std::uint16_t>(h.version_ext == 0 ? h.ID + 2 : h.ID);
}

std::uint16_t compute_frame_bits(FrameHeader& h)
{
    h.frame_bits = 0;
    if (h.ID > 1 || (h.layer != kLayer3 && h.layer != kLayer2) || h.bitrate_index >= 16 ||
        h.sampling_frequency > 2)
        return 0;
    const std::int32_t bitrate = bitrate_kbps(h.ID, h.layer, h.bitrate_index) * 1000;
    const std::int32_t hz = sampling_frequency_hz(h.version_ext, h.ID, h.sampling_frequency);
    if (bitrate <= 0 || hz == 0)
        return 0;
    const std::int32_t slot = slot_bits(h.layer);
    std::int32_t bits = samples_per_frame(h.ID, h.layer) * bitrate / hz;
    bits = bits / slot * slot;
    if (h.padding_bit)
        bits += slot;
    h.frame_bits = static_cast<std::uint16_t>(bits);
    return h.frame_bits;
}

std::uint16_t side_info_bits(const FrameHeader& h)
{
    const bool mono = h.mode == 3;
    if (h.ID == 1)
        return mono ? 136 : 256;
    return mono ? 72 : 136;
}

std::uint16_t compute_layer3_crc(const BitCursor& frame_start, const FrameHeader& h)
{
    std::uint32_t crc = 0xFFFF;
    auto feed = [&crc](BitCursor& cursor, std::uint32_t bits) {
        for (; bits > 0; --bits) {
            const std::uint32_t in = read_bits(cursor, 1);
            const std::uint32_t out = (crc >> 15) & 1u;
            crc = (crc << 1) & 0xFFFFu;
            if (out != in)
                crc ^= 0x8005u;
        }
    };
    BitCursor cursor = frame_start;
    // | sync 11 | ver 2 | layer 2 | prot 1 | rest 16 | crc 16 | side info |
    skip_bits(cursor, 16);
    feed(cursor, 16);
    skip_bits(cursor, 16);
    feed(cursor, side_info_bits(h));
    return static_cast<std::uint16_t>(crc);
}

}  // namespace sondrel
