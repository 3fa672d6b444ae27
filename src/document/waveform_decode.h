#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/chunked_decode.h"
#include "document/frame_ref.h"
#include "document/waveform.h"

namespace sondrel {

enum class WaveDecodeEnd {
    done,
    cancelled,
    not_one_format,  // frames of more than one rate, channel count or layer
    failed,          // why says
};
struct WaveDecoded {
    WaveDecodeEnd end = WaveDecodeEnd::done;
    std::string why;
};

// Decodes frames of snapshot into waveform's blocks, on every core, as a
// save writes them, and marks them known exactly: the runs wanted (in order,
// apart), each from a few frames before it so that it sounds as in the
// whole list. An empty waveform is made for the snapshot's frames first;
// any other must be of them (Waveform::follow). go_on(done) is asked every
// few hundred frames. On anything but done, blocks may be written but none
// is marked.
WaveDecoded decode_waveform(const FramesSnapshot& snapshot, const std::vector<FrameRun>& wanted, Waveform& waveform,
                            const std::function<bool(std::uint32_t)>& go_on = {},
                            const ChunkedDecodeSettings& settings = {});

}  // namespace sondrel
