#pragma once

#include <atomic>
#include <cstdint>

namespace sondrel {

// Between a long job (a scan, a save, a measure) on a worker thread and the
// one who waits for it: how far it is, and whether it should stop. Every
// call is safe from any thread.
class JobProgress {
public:
    void start(std::uint64_t maximum)
    {
        maximum_ = maximum;
        position_ = 0;
        cancelled_ = false;
    }
    void set_position(std::uint64_t position) { position_.store(position, std::memory_order_relaxed); }
    std::uint64_t position() const { return position_.load(std::memory_order_relaxed); }
    std::uint64_t maximum() const { return maximum_; }
    // Asked by the waiter; the job stops at its next look.
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    std::atomic<std::uint64_t> maximum_{0};
    std::atomic<std::uint64_t> position_{0};
    std::atomic<bool> cancelled_{false};
};

}  // namespace sondrel
