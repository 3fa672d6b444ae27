#pragma once

#include <cstddef>
#include <new>

namespace sondrel {

// Memory that starts on a page. A buffer that file reads land in must: the
// kernel copies from page-aligned cache pages, and a destination a few bytes
// past a page start (as malloc's is) makes every load alias the store before
// it, which made reading a file three times slower.
template <typename T>
struct PageAlignedAllocator {
    using value_type = T;
    static constexpr std::size_t kAlignment = 4096;

    PageAlignedAllocator() = default;
    template <typename U>
    PageAlignedAllocator(const PageAlignedAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{kAlignment}));
    }
    void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, std::align_val_t{kAlignment}); }
    template <typename U>
    bool operator==(const PageAlignedAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace sondrel
