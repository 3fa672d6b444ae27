#include "document/save_notes.h"

#include "document/display_text.h"

namespace sondrel {

std::string added_frame_text(std::uint32_t ms, std::uint32_t kbps)
{
    std::string text = "added 1 frame at " + format_time_ms(ms) + ": no room for the reservoir";
    if (kbps > 0)
        text += " at " + std::to_string(kbps) + " kbit/s";
    return text;
}

std::vector<std::string> added_frame_notes(const CSondrelDoc& saved)
{
    std::vector<std::string> notes;
    const std::vector<std::uint32_t>& carriers = saved.LastSavedFrames().carriers_before;
    for (std::size_t k = 0; k < carriers.size(); ++k) {
        // Each carrier before it is a frame of the saved file too.
        const auto at = static_cast<std::uint32_t>(carriers[k] + k);
        notes.push_back(added_frame_text(saved.GetTimeAt(at), at > 0 ? saved.GetFrameBitrate(at - 1) : 0));
    }
    return notes;
}

std::string moved_join_text(const SeamMove& move, std::uint32_t ms)
{
    std::string how;
    if (move.end_by != 0)
        how = std::string("the part before it ends 1 frame ") + (move.end_by > 0 ? "later" : "earlier");
    if (move.start_by != 0)
        how += std::string(how.empty() ? "" : " and ") + "the part after it starts 1 frame " +
               (move.start_by > 0 ? "later" : "earlier");
    return "moved the join at " + format_time_ms(ms) + ": " + how + " (no frame added)";
}

}  // namespace sondrel
