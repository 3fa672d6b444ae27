#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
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

}  // namespace sondrel
