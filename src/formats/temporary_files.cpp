#include "formats/temporary_files.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace sondrel {

namespace {

// Slots a signal handler can read: the path is written before the slot is
// marked in use, and the handler only unlinks (async-signal-safe).
constexpr int kSlots = 16;
struct Slot {
    std::atomic<bool> used{false};
    char path[PATH_MAX] = {};
};
Slot g_slots[kSlots];
std::atomic<bool> g_claimed[kSlots];

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

void on_ending_signal(int signal_number)
{
    for (Slot& slot : g_slots)
        if (slot.used.load(std::memory_order_acquire))
            ::unlink(slot.path);
    // End as the signal would have ended the program.
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void remove_temporary_files_on_signals()
{
    struct sigaction action {};
    action.sa_handler = on_ending_signal;
    sigemptyset(&action.sa_mask);
    for (const int s : kEndingSignals)
        sigaddset(&action.sa_mask, s);
    for (const int s : kEndingSignals) {
        struct sigaction previous {};
        // A signal the caller's parent ignores (nohup) stays ignored.
        if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
}

int note_temporary_file(const char* path)
{
    if (std::strlen(path) >= PATH_MAX)
        return -1;
    for (int k = 0; k < kSlots; ++k) {
        bool expected = false;
        if (!g_claimed[k].compare_exchange_strong(expected, true))
            continue;
        std::strcpy(g_slots[k].path, path);
        g_slots[k].used.store(true, std::memory_order_release);
        return k;
    }
    return -1;
}

void forget_temporary_file(int slot)
{
    if (slot < 0 || slot >= kSlots)
        return;
    g_slots[slot].used.store(false, std::memory_order_release);
    g_claimed[slot].store(false);
}

}  // namespace sondrel
