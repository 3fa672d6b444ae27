#pragma once

#include <cstdint>

namespace sondrel {

// The audio bar and the info bar as the views write them. -1 is no value
// and empties the field.
class InfoBars {
public:
    virtual ~InfoBars() = default;
    virtual void SetAudioInfo(int mode, int bitrate_kbps, int sample_rate, int version, int layer) = 0;
    // What players play (the length field), and where the last frame ends
    // (what the position counts down to when it shows the time remaining).
    virtual void SetTotalLength(std::int64_t playing_ms, std::int64_t end_ms) = 0;
    virtual void SetPosition(std::int64_t ms) = 0;
    virtual void SetSelection(std::int64_t begin_ms, std::int64_t length_ms) = 0;
    // Whether the main window has an active document window.
    virtual bool HasActiveDocument() const { return true; }
    // Every field empty.
    void Clear()
    {
        SetAudioInfo(-1, -1, -1, -1, -1);
        SetTotalLength(-1, -1);
        SetPosition(-1);
        SetSelection(-1, -1);
    }
};

}  // namespace sondrel
