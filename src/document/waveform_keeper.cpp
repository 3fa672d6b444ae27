/*
 * Runs at most one background decode at a time and publishes its result by swapping shown_ for a
 * new waveform. Follow brings shown_ up to the document and calls Start, which hands a snapshot
 * and the inexact runs to a thread. When the thread reports through ended_, TakeDecoded joins it,
 * adopts or drops the result and calls Start again for whatever is still inexact.
 */
#include "document/waveform_keeper.h"

#include "document/sondrel_doc.h"
#include "document/waveform_decode.h"

namespace sondrel {

namespace {

// Frames between two changed runs that are decoded with them rather than
// starting another stretch.
constexpr std::uint32_t kRunGap = 64;

}  // namespace

// While the thread runs, waveform, base and outcome are its own and may be read elsewhere only
// after the join. done and cancel are used from both sides meanwhile, hence atomic.
struct WaveformKeeper::Job {
    FramesSnapshot snapshot;
    std::shared_ptr<const Waveform> base;  // what was shown when it began
    Waveform waveform;
    std::vector<FrameRun> runs;
    std::uint32_t frames = 0;
    std::uint64_t saves = 0;  // of the document when it began
    std::atomic<std::uint32_t> done{0};
    std::atomic<bool> cancel{false};
    WaveDecoded outcome;
    std::thread thread;
};

WaveformKeeper::WaveformKeeper(Ended ended, ChunkedDecodeSettings settings)
    : ended_(std::move(ended)), settings_(settings)
{
}

WaveformKeeper::~WaveformKeeper()
{
    // The thread uses ended_ and settings_ through this, so it must be joined before the members
    // go.
    Stop();
}

void WaveformKeeper::Stop()
{
    if (!job_)
        return;
    job_->cancel = true;
    if (job_->thread.joinable())
        job_->thread.join();
    job_.reset();
}

void WaveformKeeper::WaitForDecode()
{
    // The job stays in place, so its result still has to be fetched with TakeDecoded.
    if (job_ && job_->thread.joinable())
        job_->thread.join();
}

double WaveformKeeper::Progress() const
{
    if (!job_ || job_->frames == 0)
        return 0;
    return static_cast<double>(job_->done.load()) / job_->frames;
}

void WaveformKeeper::Follow(const CSondrelDoc& doc)
{
    if (unavailable_ && doc.GetFrameCount() != unavailable_frames_)
        unavailable_ = false;  // other frames now: they may be of one format
    const CSondrelDoc::SavedFrames& saved = doc.LastSavedFrames();
    // Saves are looked at first: a save renames the frames, so their blocks are carried over by
    // place instead of by comparing frames.
    if (saved.saves != saves_seen_) {
        saves_seen_ = saved.saves;
        shown_ = std::make_shared<const Waveform>(shown_->saved_as(doc.frames(), saved.carriers_before));
    } else if (!shown_->empty() && !shown_->is_of(doc.frames())) {
        shown_ = std::make_shared<const Waveform>(shown_->followed(doc.frames()));
    }
    if (!job_)
        Start(doc);
}

void WaveformKeeper::Start(const CSondrelDoc& doc)
{
    if (doc.GetFrameCount() == 0 || doc.IsBusy())
        return;
    std::vector<FrameRun> runs;
    // The test for zero frames above keeps this subtraction from wrapping.
    if (shown_->empty())
        runs.push_back({0, doc.GetFrameCount() - 1});
    else
        runs = shown_->inexact_runs(kRunGap);
    if (runs.empty()) {
        unavailable_ = false;
        return;
    }
    if (unavailable_)
        return;  // until the frames change
    auto job = std::make_unique<Job>();
    job->snapshot = doc.Snapshot();
    job->base = shown_;
    job->runs = std::move(runs);
    job->saves = saves_seen_;
    for (const FrameRun& run : job->runs)
        job->frames += run.last - run.first + 1;
    // job_ is set only after the thread has started, so the thread gets the Job's own address,
    // which moving the unique_ptr does not change.
    Job* running = job.get();
    job->thread = std::thread([this, running] {
        running->waveform = *running->base;
        running->base.reset();
        running->outcome = decode_waveform(
            running->snapshot, running->runs, running->waveform,
            [running](std::uint32_t done) {
                running->done = done;
                return !running->cancel.load();
            },
            settings_);
        // This runs on the decoding thread, so calling TakeDecoded from inside ended_ would make
        // the thread join itself.
        if (!running->cancel)
            ended_();
    });
    job_ = std::move(job);
}

bool WaveformKeeper::TakeDecoded(const CSondrelDoc& doc)
{
    if (!job_)
        return false;
    if (job_->thread.joinable())
        job_->thread.join();
    // Emptied first, so that Start below can put the next job here.
    std::unique_ptr<Job> job = std::move(job_);
    bool changed = false;
    switch (job->outcome.end) {
    case WaveDecodeEnd::done:
        // A save since it began renamed the frames it knows: its blocks are
        // of frames no longer in the document.
        if (job->saves == saves_seen_) {
            // Edits made during the decode are caught up with here; the frames they changed are
            // left for the next Start.
            job->waveform.follow(doc.frames());
            shown_ = std::make_shared<const Waveform>(std::move(job->waveform));
            changed = true;
        }
        break;
    case WaveDecodeEnd::not_one_format:
    case WaveDecodeEnd::failed:
        unavailable_ = true;
        changed = true;
        break;
    case WaveDecodeEnd::cancelled:
        break;
    }
    // The count is the snapshot's, not the document's, so if frames were added or removed
    // meanwhile the next Follow tries again.
    if (unavailable_)
        unavailable_frames_ = job->snapshot.frames.count();
    Start(doc);
    return changed;
}

}  // namespace sondrel
