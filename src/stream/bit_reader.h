#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace sondrel {

__extension__ using WideBits = unsigned __int128;

// Reads bits most significant first from a contiguous buffer. Invariant: the
// buffer holds at least 8 readable bytes past the byte of the last bit read,
// so every read is one unaligned 64-bit load.
class BitReader {
public:
    BitReader(const std::uint8_t* data, unsigned bit_offset) : data_(data), position_(bit_offset) {}

    // n <= 32.
    std::uint32_t read(unsigned n)
    {
        if (n == 0)
            return 0;
        std::uint64_t window;
        std::memcpy(&window, data_ + position_ / 8, sizeof window);
        if constexpr (std::endian::native == std::endian::little)
            window = __builtin_bswap64(window);
        window <<= position_ % 8;
        position_ += n;
        return static_cast<std::uint32_t>(window >> (64 - n));
    }
    // The next 120 or more bits, the next one most significant; needs 16
    // readable bytes from the current byte on.
    WideBits peek_wide() const
    {
        std::uint64_t high;
        std::uint64_t low;
        std::memcpy(&high, data_ + position_ / 8, sizeof high);
        std::memcpy(&low, data_ + position_ / 8 + 8, sizeof low);
        if constexpr (std::endian::native == std::endian::little) {
            high = __builtin_bswap64(high);
            low = __builtin_bswap64(low);
        }
        const WideBits window = static_cast<WideBits>(high) << 64 | low;
        return window << (position_ % 8);
    }
    void skip(unsigned n) { position_ += n; }
    unsigned position() const { return position_; }

private:
    const std::uint8_t* data_;
    unsigned position_;
};

}  // namespace sondrel
