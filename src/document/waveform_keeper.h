#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "document/chunked_decode.h"
#include "document/waveform.h"

namespace sondrel {

class CSondrelDoc;

// A document's waveform for its windows: the one they draw, kept in step
// with the document's frames on the user-interface thread, and decodes in
// the background of what it does not know exactly (the whole file once it
// is read, then the frames an edit changed), one at a time, from snapshots
// of the frames, so the user edits on meanwhile.
class WaveformKeeper {
public:
    // Called on the decoding thread when a decode has ended: the owner
    // then calls TakeDecoded on its own thread.
    using Ended = std::function<void()>;

    explicit WaveformKeeper(Ended ended, ChunkedDecodeSettings settings = {});
    ~WaveformKeeper();  // a decode running is cancelled and waited for
    WaveformKeeper(const WaveformKeeper&) = delete;
    WaveformKeeper& operator=(const WaveformKeeper&) = delete;

    // The document changed: the waveform follows its frames, and a decode
    // starts for what it does not know exactly unless one runs.
    void Follow(const CSondrelDoc& doc);
    // After Ended: takes what the decode found, follows the document again
    // and starts the next decode when one is needed. True when what is
    // drawn changed.
    bool TakeDecoded(const CSondrelDoc& doc);

    const Waveform& Shown() const { return *shown_; }
    // Whether the whole document has been decoded once (the waveform is
    // then the window's drawing; before, its level curve).
    bool Ready() const { return !shown_->empty(); }
    bool Decoding() const { return job_ != nullptr; }
    // The running decode's share done, 0..1.
    double Progress() const;
    // The frames cannot be drawn as a waveform: more than one rate or
    // channel count, or a source that no longer holds its frames.
    bool Unavailable() const { return unavailable_; }
    // Waits until the running decode has ended (its Ended has been called).
    void WaitForDecode();

private:
    struct Job;
    void Start(const CSondrelDoc& doc);
    void Stop();

    Ended ended_;
    ChunkedDecodeSettings settings_;
    // Never changed once shown: a decode starting copies it on its own
    // thread, and an edit puts a new one in its place.
    std::shared_ptr<const Waveform> shown_ = std::make_shared<const Waveform>();
    std::uint64_t saves_seen_ = 0;
    bool unavailable_ = false;
    std::uint32_t unavailable_frames_ = 0;  // how many frames the document held then
    std::unique_ptr<Job> job_;
};

}  // namespace sondrel
