/*
 * Edits a vector of marker records so that it follows what happens to the frames they sit on.
 * Insertions find their place by binary search and so rely on the records being in order of
 * position; the bulk changes sort afterwards instead. The later functions only read the records,
 * turning them into copies for another place or into chapters for a save.
 */
#include "document/document_markers.h"

#include <algorithm>

#include "formats/stream_writer.h"

namespace sondrel {

namespace {

bool before(const MarkerRecord& a, const MarkerRecord& b)
{
    return a.position < b.position;
}

MarkerRecord marker_record(std::uint32_t frame, std::size_t number, const std::string& name)
{
    MarkerRecord m;
    m.position = static_cast<std::int32_t>(frame);
    m.number = static_cast<std::int32_t>(number);
    set_marker_name(m, name);
    return m;
}

// A negative position counts as frame 0, which keeps the unsigned conversion from turning it into
// a huge frame number.
std::uint32_t frame_of(const MarkerRecord& m)
{
    return static_cast<std::uint32_t>(std::max(m.position, 0));
}

}  // namespace

void DocumentMarkers::assign(const std::vector<Named>& markers)
{
    std::vector<MarkerRecord> records;
    // The number is the place in the given order, taken before sorting: markers at 50 and 10 get
    // numbers 0 and 1, and then the one at 10 stands first with number 1.
    for (const auto& [position, name] : markers)
        records.push_back(marker_record(position, records.size(), name));
    std::stable_sort(records.begin(), records.end(), before);
    records_ = std::move(records);
}

std::optional<std::uint32_t> DocumentMarkers::at(std::uint32_t frame) const
{
    for (std::uint32_t k = 0; k < records_.size(); ++k)
        if (records_[k].position == static_cast<std::int32_t>(frame))
            return k;
    return std::nullopt;
}

std::optional<std::uint32_t> DocumentMarkers::next(std::uint32_t frame, bool forward) const
{
    // By position, whatever order the markers were read in.
    std::optional<std::uint32_t> best;
    for (std::uint32_t k = 0; k < records_.size(); ++k) {
        // Widened to 64 bits so that a negative position compares properly with an unsigned frame.
        // Both comparisons are strict: from frame 20 with markers at 10, 20 and 30, forward finds
        // 30 and backward 10.
        const std::int64_t p = records_[k].position;
        const bool beyond = forward ? p > frame : p < static_cast<std::int64_t>(frame);
        if (beyond && (!best || (forward ? p < records_[*best].position : p > records_[*best].position)))
            best = k;
    }
    return best;
}

std::vector<DocumentMarkers::Named> DocumentMarkers::fresh(const std::vector<Named>& added) const
{
    std::vector<Named> fresh;
    for (const auto& [frame, name] : added) {
        // The names already accepted are searched too, since they are not in records_ yet; this is
        // what drops the second of two on one frame.
        const bool taken = at(frame).has_value() ||
                           std::any_of(fresh.begin(), fresh.end(), [frame = frame](const Named& f) { return f.first == frame; });
        if (!taken)
            fresh.emplace_back(frame, name);
    }
    return fresh;
}

void DocumentMarkers::add(const std::vector<Named>& fresh)
{
    for (const auto& [frame, name] : fresh) {
        // The size grows with each insertion, so several added at once get successive numbers.
        const MarkerRecord m = marker_record(frame, records_.size(), name);
        records_.insert(std::upper_bound(records_.begin(), records_.end(), m, before), m);
    }
}

void DocumentMarkers::rename(std::uint32_t k, const std::string& name)
{
    set_marker_name(records_[k], name);
}

void DocumentMarkers::erase(std::uint32_t k)
{
    records_.erase(records_.begin() + k);
}

void DocumentMarkers::move(std::uint32_t k, std::uint32_t frame)
{
    // Copied first, as the erase would leave a reference pointing at another record. Erasing
    // before the search keeps the old entry from counting in the new place.
    MarkerRecord m = records_[k];
    m.position = static_cast<std::int32_t>(frame);
    records_.erase(records_.begin() + k);
    records_.insert(std::upper_bound(records_.begin(), records_.end(), m, before), m);
}

void DocumentMarkers::append(const std::vector<MarkerRecord>& moved)
{
    records_.insert(records_.end(), moved.begin(), moved.end());
    std::stable_sort(records_.begin(), records_.end(), before);
}

void DocumentMarkers::frames_removed(std::uint32_t first, std::uint32_t last)
{
    // Both ends are included: removing 10..14 takes 5 frames, so a marker at 12 goes and one at 20
    // moves to 15.
    const std::uint32_t n = last - first + 1;
    for (std::size_t k = 0; k < records_.size();) {
        MarkerRecord& m = records_[k];
        if (m.position >= static_cast<std::int64_t>(first) && m.position <= static_cast<std::int64_t>(last)) {
            // The next record slides into slot k, so k stays where it is for another look.
            records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(k));
            continue;
        }
        if (m.position > static_cast<std::int64_t>(last))
            m.position -= static_cast<std::int32_t>(n);
        ++k;
    }
}

void DocumentMarkers::frames_inserted(std::uint32_t position, std::uint32_t count)
{
    for (MarkerRecord& m : records_)
        if (m.position >= static_cast<std::int64_t>(position))
            m.position += static_cast<std::int32_t>(count);
}

void DocumentMarkers::carriers_added(const std::vector<std::uint32_t>& carriers_before)
{
    for (MarkerRecord& m : records_) {
        // Counts the carriers placed before the marker's frame or an earlier one, in frame numbers
        // from before the save. With carriers before 5 and 10, a marker at 4 stays, one at 7 moves
        // to 8 and one at 10 to 12. The binary search needs the carriers in ascending order.
        const auto after = std::upper_bound(carriers_before.begin(), carriers_before.end(), frame_of(m));
        m.position += static_cast<std::int32_t>(after - carriers_before.begin());
    }
}

std::vector<MarkerRecord> DocumentMarkers::on_runs(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs,
                                                   std::uint32_t at) const
{
    std::vector<MarkerRecord> moved;
    for (const auto& [first, last] : runs) {
        for (const MarkerRecord& m : records_) {
            // Markers with a negative position are left out here, though frame_of would place them
            // on frame 0.
            if (m.position >= 0 && frame_of(m) >= first && frame_of(m) <= last) {
                MarkerRecord copy = m;
                copy.position = static_cast<std::int32_t>(at + frame_of(m) - first);
                moved.push_back(copy);
            }
        }
        // The next run starts behind this one: with runs 10..14 and 30..31 put at 100, a marker at
        // 12 lands on 102 and one at 30 on 105.
        at += last - first + 1;
    }
    return moved;
}

std::vector<ChapterMark> DocumentMarkers::chapters_in(std::uint32_t first, std::uint32_t last) const
{
    // Each chapter runs to the next, timed from the first of those frames.
    std::vector<ChapterMark> chapters;
    for (const MarkerRecord& m : records_)
        if (frame_of(m) >= first && frame_of(m) <= last)
            chapters.push_back({frame_of(m) - first, m.name});
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const ChapterMark& a, const ChapterMark& b) { return a.document_frame < b.document_frame; });
    return chapters;
}

std::vector<ChapterMark> DocumentMarkers::saved_chapters(std::uint32_t last) const
{
    // Without markers the result stays empty, so a lone lead-in is not written. A first marker at
    // 40 gives chapters at 0 and 40; one at 0 needs no lead-in.
    std::vector<ChapterMark> chapters = chapters_in(0, last);
    // The audio before the first marker is a chapter of its own, as it is
    // the first part of a split and the first track of a cue sheet.
    if (!chapters.empty() && chapters.front().document_frame != 0 && chapters.size() < kMaxDocumentMarkers)
        chapters.insert(chapters.begin(), {0, kLeadInName});
    return chapters;
}

}  // namespace sondrel
