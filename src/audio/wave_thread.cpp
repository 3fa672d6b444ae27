#include "audio/wave_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sondrel {

namespace {

// Best effort: the worker refills the device, so it asks to run ahead of the
// user interface while a device is open. Without the right to raise its
// priority it stays as it is; it is never lowered below normal, so a failed
// raise can never leave it starved.
void set_priority(bool raised)
{
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, tid, raised ? -5 : 0);
}

}  // namespace

CWaveThread::CWaveThread(Handler handler) : handler_(std::move(handler)), thread_([this] { run(); }) {}

CWaveThread::~CWaveThread()
{
    Quit();
}

void CWaveThread::Post(WaveNoticeKind kind, WaveBufferPtr buffer)
{
    std::lock_guard lock(mutex_);
    queue_.push_back({kind, std::move(buffer)});
    wake_.notify_one();
}

void CWaveThread::Quit()
{
    {
        std::lock_guard lock(mutex_);
        if (quit_)
            return;
        quit_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void CWaveThread::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        Notice notice = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (notice.kind == WaveNoticeKind::opened)
            set_priority(true);
        else if (notice.kind == WaveNoticeKind::closed)
            set_priority(false);
        handler_(notice.kind, std::move(notice.buffer));
        lock.lock();
    }
}

}  // namespace sondrel
