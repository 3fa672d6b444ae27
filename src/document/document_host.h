#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/job_progress.h"

namespace sondrel {

enum class MessageButtons { ok, ok_cancel };
enum class MessageAnswer { ok, cancel };

// Everything a document asks of its user interface. The defaults do
// nothing, as a host without one would.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    // A message box with one of the document's fixed texts.
    virtual MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) = 0;
    // Playback found no device for its stream; device names the one it
    // tried (a window shows it in its caption).
    virtual void ShowDeviceError(const std::string& text, const std::string& device)
    {
        (void)device;
        ShowMessage(text, MessageButtons::ok);
    }
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    // Runs a long job (what: "Saving show.mp3") and returns when it has
    // ended. A user interface runs it on a worker thread and stays alive
    // meanwhile, showing progress with a Cancel that calls progress.cancel();
    // the job touches nothing of the interface. Without one it runs here.
    virtual void RunJob(const std::string& what, JobProgress& progress, const std::function<void()>& job)
    {
        (void)what;
        (void)progress;
        job();
    }
    virtual void UpdateAllViews() {}
    // The play cursor (called by playback).
    virtual void SetPlayCursor(std::uint32_t frame) { (void)frame; }
    virtual void AdvancePlayCursor() {}
    virtual void PlaybackEnded() {}
};

// A host without a user interface: message boxes are answered by a policy
// and recorded (and echoed to standard error when asked).
class HeadlessHost : public DocumentHost {
public:
    explicit HeadlessHost(MessageAnswer answer = MessageAnswer::ok, bool echo = false) : answer_(answer), echo_(echo) {}
    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
    const std::vector<std::string>& messages() const { return messages_; }
    void set_answer(MessageAnswer answer) { answer_ = answer; }

private:
    MessageAnswer answer_;
    bool echo_;
    std::vector<std::string> messages_;
};

}  // namespace sondrel
