/*
 * Connects the MPEG player's hooks to a play plan and the document's host. The plan is handed over
 * in two steps: Play parks it in pending_, and the start hook moves it to plan_, where the level,
 * buffer and segment hooks use it until the playback stops or ends. The outer class only forwards
 * to this player.
 */
#include "document/document_player.h"

#include "audio/mpeg_player.h"

namespace sondrel {

class DocumentPlayer::Player : public MpegPlayer {
public:
    Player(DocumentHost& host, WaveOutput& output, Settings& settings, std::function<void()> on_end)
        : MpegPlayer(output, [&settings] { return settings.GetInt(kSettingsSection, kAudioDeviceEntry); }),
          host_(host),
          on_end_(std::move(on_end))
    {
    }
    // Called here and not left to the base class, as the overrides and the members they use are
    // gone by the time its destructor runs.
    ~Player() override { Shutdown(); }

    bool Play(std::unique_ptr<PlayPlan> plan, const PlaySegment& first)
    {
        pending_ = std::move(plan);
        const bool started = Start(first);
        // Drops a plan that the start did not take; after a start that took it, pending_ is
        // already null.
        pending_.reset();
        return started;
    }

protected:
    void OnStarting() override { plan_ = std::move(pending_); }
    // What the playback took goes with it: its sources live no longer.
    void OnStopped() override { plan_.reset(); }
    std::int32_t GetTargetLevel(std::int64_t frame) override { return plan_->TargetLevel(frame); }
    void OnBufferPlayed() override
    {
        std::uint32_t jump_to = 0;
        // True means the cursor has to jump to the frame written to jump_to; otherwise it moves on
        // by one step.
        if (plan_->BufferPlayed(jump_to))
            host_.SetPlayCursor(jump_to);
        else
            host_.AdvancePlayCursor();
    }
    bool NextSegment(PlaySegment& next) override { return plan_->Next(next); }
    void OnPlaybackEnd() override
    {
        // Released before the callback, so the plan's hold on its sources has ended when on_end_
        // runs.
        plan_.reset();
        on_end_();
    }
    void OnDeviceError(const std::string& text, const std::string& device) override
    {
        host_.ShowDeviceError(text, device);
    }

private:
    DocumentHost& host_;
    std::function<void()> on_end_;
    std::unique_ptr<PlayPlan> pending_;  // the starting thread's, until the start takes it
    std::unique_ptr<PlayPlan> plan_;     // read under the player's lock
};

DocumentPlayer::DocumentPlayer(DocumentHost& host, WaveOutput& output, Settings& settings, std::function<void()> on_end)
    : player_(std::make_unique<Player>(host, output, settings, std::move(on_end)))
{
}

DocumentPlayer::~DocumentPlayer() = default;

bool DocumentPlayer::Play(std::unique_ptr<PlayPlan> plan, const PlaySegment& first)
{
    return player_->Play(std::move(plan), first);
}

void DocumentPlayer::Stop()
{
    player_->Stop();
}

void DocumentPlayer::Pause()
{
    player_->Pause();
}

void DocumentPlayer::Resume()
{
    player_->Resume();
}

}  // namespace sondrel
