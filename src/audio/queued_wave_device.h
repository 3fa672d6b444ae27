#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "audio/wave_output.h"

namespace sondrel {

// The queue every device keeps: buffers written and not yet played, the
// pause flag, and the return of every queued buffer at reset. A device plays
// from the front of the queue under the mutex and is woken when buffers come
// or the pause ends.
class QueuedWaveDevice : public WaveDevice {
public:
    explicit QueuedWaveDevice(WaveNoticeSink notices) : notices_(std::move(notices)) {}

    bool Write(WaveBufferPtr buffer) override
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        queue_.push_back(std::move(buffer));
        wake_.notify_all();
        return true;
    }
    void Pause() override
    {
        std::lock_guard lock(mutex_);
        paused_ = true;
    }
    void Restart() override
    {
        std::lock_guard lock(mutex_);
        paused_ = false;
        wake_.notify_all();
    }
    void Reset() override
    {
        std::deque<WaveBufferPtr> returned;
        {
            std::lock_guard lock(mutex_);
            returned.swap(queue_);
            paused_ = false;
            reset_locked();
        }
        for (WaveBufferPtr& buffer : returned)
            notices_(WaveNoticeKind::done, std::move(buffer));
    }

protected:
    // Called under the mutex when a reset has emptied the queue.
    virtual void reset_locked() {}

    WaveNoticeSink notices_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<WaveBufferPtr> queue_;
    bool paused_ = false;
    bool closed_ = false;
};

}  // namespace sondrel
