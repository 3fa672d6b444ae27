#pragma once

#include <cstdint>
#include <vector>

namespace sondrel {

// A growable array kept in pages of 1000 items, so that appending never
// copies more than one page. Items are held by value: a ten-hour file has
// about 1.4 million frames, and a separate heap object per frame would cost
// more than the frame's data. Invariant: pages.size() == count / 1000 + 1 and
// item i lives in page i / 1000, slot i % 1000.
template <class Item>
class FrameTable {
public:
    static constexpr std::uint32_t kPageItems = 1000;

    FrameTable() { add_page(); }

    std::uint32_t append(const Item& item)
    {
        pages_[current_page_].push_back(item);
        ++count_;
        if (count_ % kPageItems == 0) {
            add_page();
            ++current_page_;
        }
        return count_;
    }

    // Callers keep i < count().
    const Item& get(std::uint32_t i) const { return pages_[i / kPageItems][i % kPageItems]; }
    Item& get(std::uint32_t i) { return pages_[i / kPageItems][i % kPageItems]; }
    void set(std::uint32_t i, const Item& item) { get(i) = item; }

    // Keeps the first n items (n <= count()) and gives back spare storage.
    void truncate(std::uint32_t n)
    {
        const std::uint32_t keep_page = n / kPageItems;
        pages_.resize(keep_page + 1);
        std::vector<Item>& page = pages_[keep_page];
        page.resize(n % kPageItems);
        page.shrink_to_fit();
        pages_.shrink_to_fit();
        current_page_ = keep_page;
        count_ = n;
    }

    std::uint32_t count() const { return count_; }
    bool is_empty() const { return count_ == 0; }
    std::uint32_t last_index() const { return count_ == 0 ? 0 : count_ - 1; }
    std::uint32_t page_count() const { return static_cast<std::uint32_t>(pages_.size()); }
    std::uint32_t current_page() const { return current_page_; }

private:
    void add_page()
    {
        pages_.emplace_back();
        pages_.back().reserve(kPageItems);
    }

    std::vector<std::vector<Item>> pages_;
    std::uint32_t count_ = 0;
    std::uint32_t current_page_ = 0;
};

}  // namespace sondrel
