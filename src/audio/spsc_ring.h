#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace sondrel {

// A fixed ring between one producer and one consumer that neither locks
// nor allocates, so a sound callback can take from it or give to it.
template <class Item, std::size_t Capacity>
class SpscRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "a power of two");

public:
    // False when full.
    bool push(const Item& item)
    {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail - head_.load(std::memory_order_acquire) == Capacity)
            return false;
        items_[tail & (Capacity - 1)] = item;
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }
    // The oldest item without taking it; false when empty.
    bool front(Item& item) const
    {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire))
            return false;
        item = items_[head & (Capacity - 1)];
        return true;
    }
    void pop() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    bool take(Item& item)
    {
        if (!front(item))
            return false;
        pop();
        return true;
    }

private:
    std::array<Item, Capacity> items_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

}  // namespace sondrel
