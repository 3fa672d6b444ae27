#pragma once

#include <functional>
#include <memory>

#include "audio/wave_output.h"
#include "document/document_host.h"
#include "document/play_plan.h"
#include "document/settings.h"

namespace sondrel {

// A document's playback: plays a plan taken from the document when it
// starts, on the player's worker thread. It reads nothing of the document
// there; cursor moves and device errors go to the host (which posts them
// to its own thread), the end of a playback that ends by itself to on_end.
class DocumentPlayer {
public:
    // The device the user chose is read from settings at each start.
    DocumentPlayer(DocumentHost& host, WaveOutput& output, Settings& settings, std::function<void()> on_end);
    ~DocumentPlayer();
    DocumentPlayer(const DocumentPlayer&) = delete;
    DocumentPlayer& operator=(const DocumentPlayer&) = delete;

    // Expects no playback running; false when nothing could be started.
    bool Play(std::unique_ptr<PlayPlan> plan, const PlaySegment& first);
    // Returns once the worker is out of every hook; on_end is not called.
    void Stop();
    void Pause();
    void Resume();

private:
    class Player;
    std::unique_ptr<Player> player_;
};

}  // namespace sondrel
