/*
 * Keeps the newest main-data bytes in a ring, splitting a copy in two where it crosses the ring's
 * end.
 */
#include "stream/main_data_store.h"

#include <algorithm>
#include <cstring>

namespace sondrel {

void MainDataStore::append(const std::uint8_t* bytes, std::size_t count)
{
    // The two copies below can wrap just once, so older bytes are dropped first.
    if (count > kCapacity) {
        bytes += count - kCapacity;
        count = kCapacity;
    }
    const std::size_t first = std::min(count, kCapacity - write_);
    std::memcpy(ring_.data() + write_, bytes, first);
    std::memcpy(ring_.data(), bytes + first, count - first);
    write_ = (write_ + count) % kCapacity;
    fill_ = std::min(kCapacity, fill_ + count);
}

void MainDataStore::copy_last(std::size_t count, std::uint8_t* out) const
{
    count = std::min(count, fill_);
    // With write_ at 100 and count 300, start is 16900: 200 bytes come from the end, then 100 from
    // the front.
    const std::size_t start = (write_ + kCapacity - count) % kCapacity;
    const std::size_t first = std::min(count, kCapacity - start);
    std::memcpy(out, ring_.data() + start, first);
    std::memcpy(out + first, ring_.data(), count - first);
}

}  // namespace sondrel
