#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sondrel {

// How many jobs run at a time: the machine's cores.
inline std::size_t side_by_side_width()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// Runs job(k) for k in from..to-1, each on a thread of its own, and returns
// when all have ended. Jobs must not touch what another changes.
inline void run_side_by_side(std::size_t from, std::size_t to, const std::function<void(std::size_t)>& job)
{
    std::vector<std::thread> threads;
    threads.reserve(to > from ? to - from : 0);
    for (std::size_t k = from; k < to; ++k)
        threads.emplace_back(job, k);
    for (std::thread& thread : threads)
        thread.join();
}

// Jobs handed in run on `width` threads, in the order handed. hand() waits
// while as many jobs wait unstarted as there are threads, so whoever hands
// them in stays only a little ahead (and holds little memory for them).
// Jobs must not touch what another changes.
class SideBySideQueue {
public:
    explicit SideBySideQueue(std::size_t width);
    // Lets every job handed in run to its end.
    ~SideBySideQueue();
    SideBySideQueue(const SideBySideQueue&) = delete;
    SideBySideQueue& operator=(const SideBySideQueue&) = delete;

    void hand(std::function<void()> job);
    // True once every job handed in has ended; false when `limit` passed first.
    bool wait_for(std::chrono::milliseconds limit);

private:
    void serve();

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> waiting_;
    std::size_t running_ = 0;
    bool closing_ = false;
    std::size_t width_;
    std::vector<std::thread> threads_;
};

}  // namespace sondrel
