#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/wave_output.h"

namespace sondrel {

// The player's worker thread: it takes the device's notices from a queue of
// its own and hands them, one at a time, to its handler.
class CWaveThread {
public:
    using Handler = std::function<void(WaveNoticeKind, WaveBufferPtr)>;
    explicit CWaveThread(Handler handler);
    ~CWaveThread();
    CWaveThread(const CWaveThread&) = delete;
    CWaveThread& operator=(const CWaveThread&) = delete;

    void Post(WaveNoticeKind kind, WaveBufferPtr buffer);
    // Handles what is queued, then ends the thread; idempotent.
    void Quit();

private:
    void run();
    struct Notice {
        WaveNoticeKind kind;
        WaveBufferPtr buffer;
    };
    Handler handler_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Notice> queue_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace sondrel
