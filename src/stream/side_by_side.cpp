/*
 * Runs handed-in jobs on a fixed set of threads through one bounded queue. hand() appends under
 * the lock, serve() takes from the front and runs the job unlocked. One condition variable
 * announces each state change, so every waiter rechecks its own condition on waking.
 */
#include "stream/side_by_side.h"

namespace sondrel {

SideBySideQueue::SideBySideQueue(std::size_t width) : width_(std::max<std::size_t>(1, width))
{
    threads_.reserve(width_);
    for (std::size_t k = 0; k < width_; ++k)
        threads_.emplace_back([this] { serve(); });
}

SideBySideQueue::~SideBySideQueue()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

void SideBySideQueue::hand(std::function<void()> job)
{
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return waiting_.size() < width_; });
        waiting_.push_back(std::move(job));
    }
    changed_.notify_all();
}

bool SideBySideQueue::wait_for(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, limit, [this] { return waiting_.empty() && running_ == 0; });
}

void SideBySideQueue::serve()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold, [this] { return closing_ || !waiting_.empty(); });
            // Still empty here means closing_ is set; jobs left in the queue at destruction are
            // therefore run before the threads leave.
            if (waiting_.empty())
                return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            // Counted under the same lock as the pop, so wait_for() cannot find the queue empty
            // and nothing running while this job is about to start.
            ++running_;
        }
        changed_.notify_all();
        job();
        {
            std::lock_guard<std::mutex> hold(lock_);
            --running_;
        }
        changed_.notify_all();
    }
}

}  // namespace sondrel
