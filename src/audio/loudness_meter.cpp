/*
 * Measures loudness on a second thread and true peak on the caller's. Samples gather into blocks
 * of one format, which pass through a bounded queue to a loop that feeds them to libebur128.
 * Finishing hands over the last partial block, lets the loop drain the queue and joins it, and
 * only then reads the state, so finish() must be the last call.
 */
#include "audio/loudness_meter.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/ebur128_state.h"
#include "audio/true_peak.h"

namespace sondrel {

namespace {

// Samples go to the filtering thread in blocks of about this many frames,
// with at most kBlocksAhead waiting: enough to ride out a slow stretch of
// either side, little memory.
constexpr std::size_t kBlockFrames = 1 << 15;
// For stereo a block is 32768 * 2 floats, 256 KiB, so a full queue holds about 2 MiB.
constexpr std::size_t kBlocksAhead = 8;

struct Block {
    std::vector<float> samples;
    unsigned channels = 0;
    unsigned long rate = 0;
};

}  // namespace

struct LoudnessMeter::Impl {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Block> waiting;
    bool closing = false;
    bool failed = false;  // the filtering thread's, read after it ended
    Ebur128State state;
    // Declared after all that run() uses, because the thread starts while Impl is still being
    // constructed.
    std::thread filtering;

    Block gathering;  // the caller's, until a block is full
    std::unique_ptr<TruePeakMeter> peak;
    unsigned peak_channels = 0;
    double largest_peak = 0;
    bool any = false;

    Impl() : filtering([this] { run(); }) {}
    ~Impl() { close(); }

    // Runs from finish() and again from the destructor; the second time the thread is no longer
    // joinable.
    void close()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            closing = true;
        }
        changed.notify_all();
        if (filtering.joinable())
            filtering.join();
    }

    void run()
    {
        for (;;) {
            Block block;
            {
                std::unique_lock<std::mutex> hold(lock);
                // Closing alone does not end the loop: blocks still queued are measured first.
                changed.wait(hold, [this] { return closing || !waiting.empty(); });
                if (waiting.empty())
                    return;
                block = std::move(waiting.front());
                waiting.pop_front();
            }
            changed.notify_all();
            // After a failure blocks are still taken off and dropped, or hand_over() would wait
            // forever on a full queue.
            if (!failed)
                failed = !measure(block);
        }
    }

    bool measure(const Block& block)
    {
        if (!state)
            state.reset(ebur128_init(block.channels, block.rate, kLoudnessModes));
        else if (state->channels != block.channels || state->samplerate != block.rate)
            // Keeps the blocks measured so far; only the filters start anew.
            if (ebur128_change_parameters(state.get(), block.channels, block.rate) == EBUR128_ERROR_NOMEM)
                return false;
        if (!state)
            return false;
        return ebur128_add_frames_float(state.get(), block.samples.data(), block.samples.size() / block.channels) ==
               EBUR128_SUCCESS;
    }

    // Blocks the caller while kBlocksAhead blocks wait. Afterwards gathering has 0 channels, so
    // the next add() sets its format anew.
    void hand_over()
    {
        if (gathering.samples.empty())
            return;
        {
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [this] { return waiting.size() < kBlocksAhead; });
            waiting.push_back(std::move(gathering));
        }
        changed.notify_all();
        gathering = Block{};
    }
};

double dbtp_of_peak(double linear)
{
    // Full scale 1.0 gives 0 dB, and 0.5 gives about -6.02.
    return linear > 0 ? 20 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

LoudnessMeter::LoudnessMeter() : impl_(std::make_unique<Impl>()) {}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::add(const float* samples, std::size_t frames, unsigned channels, unsigned long rate)
{
    Impl& m = *impl_;
    if (frames == 0 || channels == 0 || rate == 0)
        return true;
    if (channels != m.gathering.channels || rate != m.gathering.rate) {
        m.hand_over();
        m.gathering.channels = channels;
        m.gathering.rate = rate;
    }
    // A TruePeakMeter is built for one channel count, so the old one's peak is kept before it is
    // replaced; a new rate alone keeps the meter.
    if (channels != m.peak_channels) {
        if (m.peak)
            m.largest_peak = std::max(m.largest_peak, m.peak->peak());
        m.peak = std::make_unique<TruePeakMeter>(channels);
        m.peak_channels = channels;
    }
    m.peak->add(samples, frames);
    try {
        m.gathering.samples.insert(m.gathering.samples.end(), samples, samples + frames * channels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m.any = true;
    if (m.gathering.samples.size() >= kBlockFrames * channels)
        m.hand_over();
    return true;
}

std::optional<Loudness> LoudnessMeter::finish()
{
    Impl& m = *impl_;
    m.hand_over();
    m.close();
    // Reading failed needs no lock here, since close() has joined the thread that writes it.
    if (!m.any || m.failed || !m.state)
        return std::nullopt;
    Loudness result;
    if (ebur128_loudness_global(m.state.get(), &result.integrated_lufs) != EBUR128_SUCCESS)
        return std::nullopt;
    // A range that cannot be had counts as 0 and does not discard the integrated loudness.
    if (ebur128_loudness_range(m.state.get(), &result.range_lu) != EBUR128_SUCCESS)
        result.range_lu = 0;
    const double peak = std::max(m.largest_peak, m.peak ? m.peak->peak() : 0.0);
    result.true_peak_dbtp = dbtp_of_peak(peak);
    return result;
}

}  // namespace sondrel
