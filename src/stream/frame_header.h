#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "stream/bit_cursor.h"
#include "stream/bit_reader.h"
#include "stream/field_descriptor.h"

namespace sondrel {

// Raw layer codes as stored in the header.
inline constexpr std::uint16_t kLayerCodeIII = 1;
inline constexpr std::uint16_t kLayerCodeII = 2;

// The longest accepted frame: MPEG-2.5 Layer II, 160 kbit/s, 8 kHz, padded.
inline constexpr std::size_t kMaxFrameBytes = 23048 / 8;

// The header's mode of a single channel (0 stereo, 1 joint, 2 dual channel).
inline constexpr std::uint16_t kChannelModeMono = 3;

// Version codes stored with a source and shown to the user.
inline constexpr std::uint16_t kVersionMpeg2 = 0;
inline constexpr std::uint16_t kVersionMpeg1 = 1;
inline constexpr std::uint16_t kVersionMpeg25 = 2;

// The decoded fields of one frame header, in stream order.
struct FrameHeader {
    std::uint16_t syncword = 0;
    std::uint16_t version_ext = 0;
    std::uint16_t ID = 0;
    std::uint16_t layer = 0;
    std::uint16_t protection_bit = 0;
    std::uint16_t bitrate_index = 0;
    std::uint16_t sampling_frequency = 0;
    std::uint16_t padding_bit = 0;
    std::uint16_t private_bit = 0;
    std::uint16_t mode = 0;
    std::uint16_t mode_extension = 0;
    std::uint16_t copyright = 0;
    std::uint16_t original_copy = 0;
    std::uint16_t emphasis = 0;
    std::uint16_t crc_check = 0;

    // Whole frame length in bits; 0 marks an invalid header.
    std::uint16_t frame_bits = 0;
    // 32, or 48 with the CRC word.
    std::uint16_t header_bits = 0;

    // What the fields say, from the tables below (0 where they name none).
    std::uint32_t sample_rate_hz() const;
    std::uint16_t bitrate_kbps() const;
    std::uint32_t samples() const;
    // Playing time in ms as every running time here counts it: samples
    // over the single-precision kHz rate, in double precision.
    double duration_ms() const;
};

// The header's layout, written once: its fields in stream order with their
// widths, which fill the 32-bit header word; the CRC word follows when
// protection_bit is 0. The rows, the wide read, the header writer and the
// bit positions the rewriters use all derive from it.
struct HeaderFieldLayout {
    std::uint16_t FrameHeader::*field;
    unsigned width;
};
inline constexpr std::array<HeaderFieldLayout, 14> kHeaderLayout = {{
    {&FrameHeader::syncword, 11},
    {&FrameHeader::version_ext, 1},
    {&FrameHeader::ID, 1},
    {&FrameHeader::layer, 2},
    {&FrameHeader::protection_bit, 1},
    {&FrameHeader::bitrate_index, 4},
    {&FrameHeader::sampling_frequency, 2},
    {&FrameHeader::padding_bit, 1},
    {&FrameHeader::private_bit, 1},
    {&FrameHeader::mode, 2},
    {&FrameHeader::mode_extension, 2},
    {&FrameHeader::copyright, 1},
    {&FrameHeader::original_copy, 1},
    {&FrameHeader::emphasis, 2},
}};
inline constexpr unsigned kHeaderWordBits = 32;
inline constexpr unsigned kCrcWordBits = 16;
inline constexpr std::uint16_t kSyncWord = 0x7FF;

// Where a field of the header word starts, in bits from the first sync bit.
constexpr unsigned header_bit_of(std::uint16_t FrameHeader::*field)
{
    unsigned at = 0;
    for (const HeaderFieldLayout& row : kHeaderLayout) {
        if (row.field == field)
            return at;
        at += row.width;
    }
    return at;
}
static_assert(header_bit_of(nullptr) == kHeaderWordBits, "the fields fill the header word");

// A field's value in a header word read as one big-endian 32-bit number.
constexpr std::uint32_t header_word_field(std::uint32_t word, std::uint16_t FrameHeader::*field)
{
    for (const HeaderFieldLayout& row : kHeaderLayout)
        if (row.field == field)
            return (word >> (kHeaderWordBits - header_bit_of(field) - row.width)) & ((1u << row.width) - 1u);
    return 0;
}

// Whether a header read at some place can be a frame's: the sync word, and
// a format and bitrate that give the frame a length (sets frame_bits). The
// one test every reader of headers makes.
bool could_be_header(FrameHeader& header);

// Writes the header word (not the CRC word) from header's fields.
void write_header_word(BitCursor& cursor, const FrameHeader& header);

// The fifteen header rows, bound to one FrameHeader. Not copyable: the rows
// point into the header it was built for.
struct HeaderFields {
    explicit HeaderFields(FrameHeader& header);
    HeaderFields(const HeaderFields&) = delete;
    HeaderFields& operator=(const HeaderFields&) = delete;
    FrameHeader* header;
    std::array<FieldDescriptor, 15> rows;
};

// Reads the header fields with the reader on the first sync bit and records
// header_bits; leaves the reader after the header.
void read_header(BitCursor& cursor, FrameHeader& header);
void read_header(BitReader& reader, FrameHeader& header);
// The same through tables built once for their header.
void read_header(BitReader& reader, const HeaderFields& fields);
// Walks the rows one by one; the reference the wide reads are held to.
void read_header_by_table(BitReader& reader, FrameHeader& header);

// frame_bits of the header (0 = invalid); also stored in header.frame_bits.
std::uint16_t compute_frame_bits(FrameHeader& header);

// Table lookups. Arguments outside a table give 0 (or -1 for a bitrate).
std::int16_t bitrate_kbps(unsigned id, unsigned layer, unsigned bitrate_index);
std::uint16_t sampling_frequency_hz(unsigned version_ext, unsigned id, unsigned index);
float sampling_frequency_khz(unsigned version_ext, unsigned id, unsigned index);
std::int16_t samples_per_frame(unsigned id, unsigned layer);
std::uint16_t slot_bits(unsigned layer);
std::uint16_t version_code(const FrameHeader& header);

// The playing time of a frame of the layer at sample_rate_hz, exactly as
// FrameHeader::duration_ms gives it for a header of that rate (0 for a rate
// no header names): the one rule every running time here follows.
double frame_duration_ms(std::uint32_t sample_rate_hz, std::uint16_t layer_code);
// The samples a frame of the layer at sample_rate_hz holds (0 for a rate no
// header names).
std::uint32_t frame_samples(std::uint32_t sample_rate_hz, std::uint16_t layer_code);

// Whether two headers are of one stream's format: version, layer and
// sampling frequency (bitrate, padding and mode may change frame to frame).
inline bool same_stream_format(const FrameHeader& a, const FrameHeader& b)
{
    return a.version_ext == b.version_ext && a.ID == b.ID && a.layer == b.layer &&
           a.sampling_frequency == b.sampling_frequency;
}

// Bits of Layer III side information after the header (and CRC word).
std::uint16_t side_info_bits(const FrameHeader& header);
// Bits before a Layer III frame's main data area: header, CRC word and side
// information.
inline unsigned frame_head_bits(const FrameHeader& header)
{
    return header.header_bits + side_info_bits(header);
}

// CRC-16 (polynomial 0x8005, start 0xFFFF) of a Layer III frame as it stands
// in the ring: the header's last 16 bits, then the side information.
// frame_start stands on the first sync bit.
std::uint16_t compute_layer3_crc(const BitCursor& frame_start, const FrameHeader& header);

}  // namespace sondrel
