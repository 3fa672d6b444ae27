#pragma once

#include <cstdint>

namespace sondrel {

// A bit position over a ring of bytes. Bits are taken most significant first;
// moving past the ring's last byte continues at its first. Invariant:
// byte < size and bit < 8 (bit = bits already consumed of the current byte).
struct BitCursor {
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t byte = 0;
    std::uint8_t bit = 0;
    // Running count of consumed bits, used to measure a header's length.
    std::uint16_t count = 0;

    unsigned unread_in_byte() const { return 8u - bit; }
};

// n <= 32.
std::uint32_t read_bits(BitCursor& cursor, unsigned n);
// Reads without moving the cursor; n <= 32.
std::uint32_t peek_bits(const BitCursor& cursor, unsigned n);
// Overwrites the next n bits (n <= 32) with value, leaving all others.
void write_bits(BitCursor& cursor, unsigned n, std::uint32_t value);
void skip_bits(BitCursor& cursor, std::uint32_t n);
void step_back_bits(BitCursor& cursor, std::uint32_t n);

}  // namespace sondrel
