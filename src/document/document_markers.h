#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/marker_record.h"

namespace sondrel {

struct ChapterMark;

// The markers a document holds: as many chapters as one ID3v2 table of
// contents can name (its entry count is one byte). An L3-RIFF file's marker
// records hold fewer (kMaxMarkers).
inline constexpr std::size_t kMaxDocumentMarkers = 255;
// The part before the first marker: the first part of a split, the first
// chapter and cue track.
inline constexpr const char* kLeadInName = "Part 1";
// Whether the first of count chapters (or cue tracks) is the lead-in a save
// or an export wrote before the first marker: read back, it is no marker of
// its own (the next save writes it again).
inline bool is_written_lead_in(std::size_t index, std::uint64_t start_ms, const std::string& name, std::size_t count)
{
    return index == 0 && start_ms == 0 && name == kLeadInName && count > 1;
}

// A document's markers by document frame, kept in order of position, with
// what frame edits do to them. It knows no history: the document records
// a step before it changes them.
class DocumentMarkers {
public:
    using Named = std::pair<std::uint32_t, std::string>;

    const std::vector<MarkerRecord>& records() const { return records_; }
    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    const MarkerRecord& operator[](std::size_t k) const { return records_[k]; }
    // In place of all (as read from a file, or as a step of the history had them).
    void assign(std::vector<MarkerRecord> records) { records_ = std::move(records); }
    // Numbered in the given order, then ordered by position.
    void assign(const std::vector<Named>& markers);

    std::optional<std::uint32_t> at(std::uint32_t frame) const;
    // The nearest after (or before) frame, by position.
    std::optional<std::uint32_t> next(std::uint32_t frame, bool forward) const;
    // Of added, those whose frame holds no marker yet (the first of two on
    // one frame): a frame holds one marker.
    std::vector<Named> fresh(const std::vector<Named>& added) const;

    void add(const std::vector<Named>& fresh);
    void rename(std::uint32_t k, const std::string& name);
    void erase(std::uint32_t k);
    void move(std::uint32_t k, std::uint32_t frame);
    // Markers moved in with frames, put in order.
    void append(const std::vector<MarkerRecord>& moved);

    // Frames first..last went: their markers go, the later ones move down.
    void frames_removed(std::uint32_t first, std::uint32_t last);
    // count frames came in at position: the markers from there move up.
    void frames_inserted(std::uint32_t position, std::uint32_t count);
    // A save added a carrier before each of these frames (in order): the
    // markers behind one move up with their frames.
    void carriers_added(const std::vector<std::uint32_t>& carriers_before);

    // The markers on frames first..last of each run, at the frames they get
    // when the runs are appended one after another from frame `at` on.
    std::vector<MarkerRecord> on_runs(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs,
                                      std::uint32_t at) const;
    // The markers on frames first..last as the chapters of a file that
    // begins at first.
    std::vector<ChapterMark> chapters_in(std::uint32_t first, std::uint32_t last) const;
    // The chapters a save of frames 0..last writes: the markers', and the
    // lead-in's before them (unless the table of contents is full).
    std::vector<ChapterMark> saved_chapters(std::uint32_t last) const;

private:
    std::vector<MarkerRecord> records_;
};

}  // namespace sondrel
