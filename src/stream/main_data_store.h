#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sondrel {

// The main-data areas of the Layer III frames read since the last reset, in
// input order, as one ring: the bit reservoir a range's first frame reaches
// back into.
class MainDataStore {
public:
    static constexpr std::size_t kCapacity = 17100;

    void reset()
    {
        write_ = 0;
        fill_ = 0;
    }
    void append(const std::uint8_t* bytes, std::size_t count);
    // Copies the last count bytes appended (count <= fill()).
    void copy_last(std::size_t count, std::uint8_t* out) const;
    std::size_t fill() const { return fill_; }

private:
    std::array<std::uint8_t, kCapacity> ring_{};
    std::size_t write_ = 0;
    std::size_t fill_ = 0;
};

}  // namespace sondrel
