#pragma once

#include <cstdint>
#include <vector>

namespace sondrel::test {

// Writes bits most significant first, for building streams at any bit offset.
class BitWriter {
public:
    void put(std::uint32_t value, unsigned n)
    {
        for (unsigned k = n; k > 0; --k) {
            if (bits_ % 8 == 0)
                bytes_.push_back(0);
            if ((value >> (k - 1)) & 1u)
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80u >> (bits_ % 8)));
            ++bits_;
        }
    }
    void put_bytes(const std::vector<std::uint8_t>& bytes)
    {
        for (std::uint8_t b : bytes)
            put(b, 8);
    }
    // n junk bits alternating 1 and 0 and ending with 0, so that they never
    // hold a sync word nor lengthen the one that follows.
    void put_junk(std::uint64_t n)
    {
        for (std::uint64_t k = 0; k < n; ++k)
            put(static_cast<std::uint32_t>((n - 1 - k) & 1u), 1);
    }
    void pad_to_byte()
    {
        while (bits_ % 8 != 0)
            put(0, 1);
    }

    std::uint64_t bit_count() const { return bits_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t bits_ = 0;
};

}  // namespace sondrel::test
