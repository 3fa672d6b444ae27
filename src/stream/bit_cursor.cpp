/*
 * Reads, writes and moves over a byte ring at single-bit precision. Reading and writing go in
 * pieces that stay inside one byte, each ending in advance_in_byte, which wraps at the ring's end;
 * skipping and stepping back compute the new position directly. All but peeking also adjust count
 * modulo 65536, so the difference of two counts holds for spans below 65536 bits.
 */
#include "stream/bit_cursor.h"

namespace sondrel {

namespace {

// Moves past take bits of the current byte (take <= its unread bits).
void advance_in_byte(BitCursor& cursor, unsigned take)
{
    // The sum is at most 8, since take never exceeds the unread bits; 8 becomes bit 0 of the
    // following byte.
    cursor.bit = static_cast<std::uint8_t>(cursor.bit + take);
    if (cursor.bit == 8) {
        cursor.bit = 0;
        if (++cursor.byte == cursor.size)
            cursor.byte = 0;
    }
}

}  // namespace

std::uint32_t read_bits(BitCursor& cursor, unsigned n)
{
    cursor.count = static_cast<std::uint16_t>(cursor.count + n);
    std::uint32_t value = 0;
    while (n > 0) {
        const unsigned available = 8u - cursor.bit;
        const unsigned take = n < available ? n : available;
        const unsigned byte = cursor.data[cursor.byte];
        // With bit 6 and n 5, the first pass takes the byte's low 2 bits (available 2, shift 0)
        // and the second the top 3 of the next byte (available 8, shift 5).
        const unsigned bits = (byte >> (available - take)) & ((1u << take) - 1u);
        value = (value << take) | bits;
        n -= take;
        advance_in_byte(cursor, take);
    }
    return value;
}

std::uint32_t peek_bits(const BitCursor& cursor, unsigned n)
{
    BitCursor copy = cursor;
    return read_bits(copy, n);
}

void write_bits(BitCursor& cursor, unsigned n, std::uint32_t value)
{
    cursor.count = static_cast<std::uint16_t>(cursor.count + n);
    while (n > 0) {
        const unsigned available = 8u - cursor.bit;
        const unsigned take = n < available ? n : available;
        const unsigned shift = available - take;
        // With bit 2 and n 3, available is 6, shift 3 and the mask 0x38. Bits of value above its
        // low n are masked away.
        const unsigned mask = ((1u << take) - 1u) << shift;
        const unsigned bits = ((value >> (n - take)) << shift) & mask;
        std::uint8_t& byte = cursor.data[cursor.byte];
        byte = static_cast<std::uint8_t>((byte & ~mask) | bits);
        n -= take;
        advance_in_byte(cursor, take);
    }
}

void skip_bits(BitCursor& cursor, std::uint32_t n)
{
    cursor.count = static_cast<std::uint16_t>(cursor.count + n);
    const std::uint64_t total = cursor.bit + static_cast<std::uint64_t>(n);
    std::uint64_t byte = cursor.byte + total / 8;
    // Skips are shorter than the ring in every use; the division is the rare case.
    byte = byte < cursor.size ? byte : (byte - cursor.size < cursor.size ? byte - cursor.size : byte % cursor.size);
    cursor.byte = static_cast<std::uint32_t>(byte);
    cursor.bit = static_cast<std::uint8_t>(total % 8);
}

void step_back_bits(BitCursor& cursor, std::uint32_t n)
{
    cursor.count = static_cast<std::uint16_t>(cursor.count - n);
    // Work in bits from the ring's start, modulo the ring's length in bits.
    const std::uint64_t ring_bits = static_cast<std::uint64_t>(cursor.size) * 8;
    const std::uint64_t here = static_cast<std::uint64_t>(cursor.byte) * 8 + cursor.bit;
    // Adding the ring's length first keeps the unsigned difference from going below zero: in a
    // 4-byte ring, 10 back from bit 3 is (3 + 32 - 10) % 32 = 25, byte 3 bit 1.
    const std::uint64_t there = (here + ring_bits - (n % ring_bits)) % ring_bits;
    cursor.byte = static_cast<std::uint32_t>(there / 8);
    cursor.bit = static_cast<std::uint8_t>(there % 8);
}

}  // namespace sondrel
