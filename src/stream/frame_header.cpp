/*
 * Reads and writes MPEG audio frame headers and derives from their fields the rates, sample
 * counts, durations, frame lengths and the Layer III checksum. Bits go through one shared layout,
 * kHeaderLayout, whether a header is taken out of a single 32-bit word or field by field from a
 * reader or ring cursor. Reading checks nothing: could_be_header decides afterwards whether the
 * fields make sense and fills in frame_bits, so that length must not be used before it or
 * compute_frame_bits has run. The lookup functions return 0 or -1 for indexes out of range.
 */
#include "stream/frame_header.h"

#include <array>
#include <optional>
#include <utility>

#include "stream/field_descriptor.h"
#include "stream/side_info.h"

namespace sondrel {

// The rows point into h, so the header must stay where it is for as long as this object is used.
HeaderFields::HeaderFields(FrameHeader& h) : header(&h)
{
    for (std::size_t k = 0; k < kHeaderLayout.size(); ++k)
        rows[k] = {static_cast<std::uint16_t>(kHeaderLayout[k].width), 1, &kAlwaysPresent, 0,
                   &(h.*kHeaderLayout[k].field)};
    // Present when protection_bit is 0. Being the last row, it is tested after protection_bit has
    // itself been read from the same header.
    rows[kHeaderLayout.size()] = {kCrcWordBits, 1, &h.protection_bit, 1, &h.crc_check};
}

namespace {

// Row K of the layout out of the header word, its shift known when compiling.
template <std::size_t K>
void take_field(std::uint32_t word, FrameHeader& h)
{
    constexpr HeaderFieldLayout row = kHeaderLayout[K];
    // Bits are numbered from the top of the word: the 4-bit bitrate index at bit 16 is shifted by
    // 32 - 16 - 4 = 12, which gives 9 for 0xFFFB9064.
    constexpr unsigned shift = kHeaderWordBits - header_bit_of(row.field) - row.width;
    h.*row.field = static_cast<std::uint16_t>((word >> shift) & ((1u << row.width) - 1u));
}

template <std::size_t... K>
void take_fields(std::uint32_t word, FrameHeader& h, std::index_sequence<K...>)
{
    (take_field<K>(word, h), ...);
}

}  // namespace

void read_header(BitReader& reader, const HeaderFields& fields)
{
    // Every frame's path: the layout out of one wide read, then the CRC word.
    FrameHeader& h = *fields.header;
    take_fields(reader.read(kHeaderWordBits), h, std::make_index_sequence<kHeaderLayout.size()>{});
    h.header_bits = kHeaderWordBits;
    // Must follow take_fields, which sets protection_bit. Without a CRC word crc_check keeps its
    // earlier value, and header_bits is 32 instead of 48.
    if (h.protection_bit == 0) {
        h.crc_check = static_cast<std::uint16_t>(reader.read(kCrcWordBits));
        h.header_bits = kHeaderWordBits + kCrcWordBits;
    }
}

// Covers the 32-bit word alone; a CRC word is left for the caller to write.
void write_header_word(BitCursor& cursor, const FrameHeader& header)
{
    for (const HeaderFieldLayout& row : kHeaderLayout)
        write_bits(cursor, row.width, header.*row.field);
}

void read_header(BitReader& reader, FrameHeader& header)
{
    const HeaderFields fields(header);
    read_header(reader, fields);
}

// Gives the same fields as the wide read above, but row by row through the table, and measures
// header_bits from the reader's position. A change to the layout has to keep both in step.
void read_header_by_table(BitReader& reader, FrameHeader& header)
{
    const HeaderFields fields(header);
    const unsigned before = reader.position();
    read_fields(reader, fields.rows);
    header.header_bits = static_cast<std::uint16_t>(reader.position() - before);
}

void read_header(BitCursor& cursor, FrameHeader& header)
{
    const HeaderFields fields(header);
    const std::uint16_t before = cursor.count;
    read_fields(cursor, fields.rows);
    // count is 16 bits wide and may wrap during the read; the cast back to 16 bits keeps the
    // difference right: from 65520 to 16 is still 32.
    header.header_bits = static_cast<std::uint16_t>(cursor.count - before);
}

// Layer codes run backwards: 1 is Layer III, 2 Layer II and 3 Layer I, while 0 is reserved.
// Callers must tell 0 (free format) from -1 (no such bitrate).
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

// Layer III is the one layer whose count depends on ID: 1152 samples with ID 1, 576 with ID 0.
std::int16_t samples_per_frame(unsigned id, unsigned layer)
{
    // [ID][layer code]
    static constexpr std::int16_t kTable[2][4] = {{0, 576, 1152, 384}, {0, 1152, 1152, 384}};
    if (id > 1 || layer > 3)
        return 0;
    return kTable[id][layer];
}

// The unit that padding adds and frame lengths are rounded to: one byte, or four in Layer I.
std::uint16_t slot_bits(unsigned layer)
{
    static constexpr std::uint16_t kTable[4] = {0, 8, 8, 32};
    return layer > 3 ? 0 : kTable[layer];
}

std::uint32_t FrameHeader::sample_rate_hz() const
{
    return sampling_frequency_hz(version_ext, ID, sampling_frequency);
}

std::uint16_t FrameHeader::bitrate_kbps() const
{
    const std::int16_t kbps = sondrel::bitrate_kbps(ID, layer, bitrate_index);
    // Free format and forbidden indexes both come out as 0 here.
    return kbps > 0 ? static_cast<std::uint16_t>(kbps) : 0;
}

std::uint32_t FrameHeader::samples() const
{
    return static_cast<std::uint32_t>(samples_per_frame(ID, layer));
}

double FrameHeader::duration_ms() const
{
    const float khz = sampling_frequency_khz(version_ext, ID, sampling_frequency);
    // The division is done in double, but on the single-precision rate. A reserved rate gives 0.0
    // instead of a division by zero.
    return khz > 0.0f ? samples() / static_cast<double>(khz) : 0.0;
}

namespace {

// A header of the layer at sample_rate_hz, or none where no header names it.
std::optional<FrameHeader> header_of_rate(std::uint32_t sample_rate_hz, std::uint16_t layer_code)
{
    FrameHeader header;
    header.layer = layer_code;
    // Each nonzero rate stands in the table once, so the order of the loops does not affect which
    // header is found. Index 3 is left out because it is reserved.
    for (std::uint16_t version_ext = 0; version_ext < 2; ++version_ext)
        for (std::uint16_t id = 0; id < 2; ++id)
            for (std::uint16_t index = 0; index < 3; ++index)
                if (sampling_frequency_hz(version_ext, id, index) == sample_rate_hz) {
                    header.version_ext = version_ext;
                    header.ID = id;
                    header.sampling_frequency = index;
                    return header;
                }
    return std::nullopt;
}

}  // namespace

double frame_duration_ms(std::uint32_t sample_rate_hz, std::uint16_t layer_code)
{
    const std::optional<FrameHeader> header = header_of_rate(sample_rate_hz, layer_code);
    return header ? header->duration_ms() : 0.0;
}

std::uint32_t frame_samples(std::uint32_t sample_rate_hz, std::uint16_t layer_code)
{
    const std::optional<FrameHeader> header = header_of_rate(sample_rate_hz, layer_code);
    return header ? header->samples() : 0;
}

std::uint16_t version_code(const FrameHeader& h)
{
    // 1 for MPEG-1, 0 for MPEG-2 and 2 for MPEG-2.5; the reserved pair of version_ext 0 and ID 1
    // gives 3.
    return static_cast<std::uint16_t>(h.version_ext == 0 ? h.ID + 2 : h.ID);
}

namespace {

// frame_bits without padding, by the rule below, for every combination of
// the fields it depends on; 0 for invalid ones.
std::uint16_t unpadded_frame_bits(unsigned version_ext, unsigned id, unsigned layer, unsigned bitrate_index,
                                  unsigned sampling_index)
{
    if (id > 1 || (layer != kLayerCodeIII && layer != kLayerCodeII) || bitrate_index >= 16 || sampling_index > 2)
        return 0;
    const std::int32_t bitrate = bitrate_kbps(id, layer, bitrate_index) * 1000;
    const std::int32_t hz = sampling_frequency_hz(version_ext, id, sampling_index);
    // Catches free format (0), forbidden bitrates (-1000) and reserved rates before the division.
    if (bitrate <= 0 || hz == 0)
        return 0;
    const std::int32_t slot = slot_bits(layer);
    // Multiplied before dividing to keep precision; the largest product, 1152 * 384000, still fits
    // 32 bits. Layer III at 128 kbps and 44100 Hz gives 3343, cut to whole slots as 3336 bits, or
    // 417 bytes.
    const std::int32_t bits = samples_per_frame(id, layer) * bitrate / hz;
    return static_cast<std::uint16_t>(bits / slot * slot);
}

struct FrameBitsTable {
    // [version_ext][ID][layer][bitrate_index][sampling_frequency]
    std::uint16_t bits[2][2][4][16][4];
    FrameBitsTable()
    {
        for (unsigned v = 0; v < 2; ++v)
            for (unsigned id = 0; id < 2; ++id)
                for (unsigned layer = 0; layer < 4; ++layer)
                    for (unsigned b = 0; b < 16; ++b)
                        for (unsigned sf = 0; sf < 4; ++sf)
                            bits[v][id][layer][b][sf] = unpadded_frame_bits(v, id, layer, b, sf);
    }
};

}  // namespace

std::uint16_t compute_frame_bits(FrameHeader& h)
{
    // Built on the first call and only read after that; C++ makes this initialisation happen once
    // even when threads race to it.
    static const FrameBitsTable table;
    // Cleared first, so a header that fails below does not keep the length of an earlier one.
    h.frame_bits = 0;
    // Keeps the table lookup within its bounds, as the header's fields are plain 16-bit values
    // that may hold anything.
    if (h.version_ext > 1 || h.ID > 1 || h.layer > 3 || h.bitrate_index > 15 || h.sampling_frequency > 3)
        return 0;
    const std::uint16_t bits = table.bits[h.version_ext][h.ID][h.layer][h.bitrate_index][h.sampling_frequency];
    if (bits == 0)
        return 0;
    // Padding adds one slot: the 417-byte frame becomes 418.
    h.frame_bits = static_cast<std::uint16_t>(bits + (h.padding_bit ? slot_bits(h.layer) : 0));
    return h.frame_bits;
}

bool could_be_header(FrameHeader& header)
{
    // With a wrong syncword compute_frame_bits is not called, and frame_bits keeps whatever it
    // held.
    return header.syncword == kSyncWord && compute_frame_bits(header) != 0;
}

std::uint16_t side_info_bits(const FrameHeader& h)
{
    // Takes in MPEG-2.5 as well, whose ID is 0 like that of MPEG-2.
    const bool lsf = h.ID != 1;
    const bool mono = h.mode == kChannelModeMono;
    const unsigned granules = SideInfoLayout::granules(lsf);
    const unsigned channels = mono ? 1 : 2;
    // By the Layer III format this comes to 256 bits for MPEG-1 stereo, 136 for MPEG-1 mono and
    // MPEG-2 stereo, and 72 for MPEG-2 mono.
    return static_cast<std::uint16_t>(SideInfoLayout::lead_bits(lsf, mono) +
                                      granules * channels * SideInfoLayout::granule_bits(lsf));
}

std::uint16_t compute_layer3_crc(const BitCursor& frame_start, const FrameHeader& h)
{
    std::uint32_t crc = 0xFFFF;
    auto feed = [&crc](BitCursor& cursor, std::uint32_t bits) {
        for (; bits > 0; --bits) {
            const std::uint32_t in = read_bits(cursor, 1);
            const std::uint32_t out = (crc >> 15) & 1u;
            crc = (crc << 1) & 0xFFFFu;
            // The bit shifted out is compared with the incoming one, so message bits enter at the
            // top of the register and no trailing zero bits need to be fed.
            if (out != in)
                crc ^= 0x8005u;
        }
    };
    // The header word's last 16 bits, then (past the CRC word) the side information.
    constexpr unsigned kCoveredHeaderBits = 16;
    // A copy, so the caller's cursor does not move; reading through it also lets the frame wrap
    // around the end of the ring.
    BitCursor cursor = frame_start;
    skip_bits(cursor, kHeaderWordBits - kCoveredHeaderBits);
    feed(cursor, kCoveredHeaderBits);
    // Skipped without looking at protection_bit, so the result is meaningful only for a frame that
    // has a CRC word. h must describe this same frame, as it sets how many bits follow.
    skip_bits(cursor, kCrcWordBits);
    feed(cursor, side_info_bits(h));
    return static_cast<std::uint16_t>(crc);
}

}  // namespace sondrel
