#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "stream/encoder_info.h"
#include "stream/frame_table.h"

namespace sondrel {

class File;
struct FrameHeader;
struct SideInfo;

// One frame of a scanned or written file. The seven values are the fields
// of a stored 'sync' record, here ordered by size to pack tightly.
struct FrameEntry {
    std::uint64_t position_bits = 0;  // first sync bit, from the start of the file
    std::uint32_t sample_rate = 0;    // Hz
    std::uint32_t end_ms = 0;         // running time at the frame's end, truncated
    std::uint16_t level = 0;          // largest global_gain, 0..255
    std::uint16_t channel_mode = 0;   // the header's mode
    std::uint16_t bitrate = 0;        // kbit/s
    std::uint16_t duration_ms = 0;    // truncated
};
// An opened document may spend at most 64 bytes per frame in all; an entry
// takes 24 of them.
static_assert(sizeof(FrameEntry) <= 24);

// One scanned or written file: its frame entries, layer and version.
// Shared: every document, undo step, clipboard block and playback that
// names its frames holds it (std::shared_ptr), so it lives while any does.
class FrameSource : public std::enable_shared_from_this<FrameSource> {
public:
    // nullptr when memory is short.
    static std::shared_ptr<FrameSource> create();

    FrameSource() = default;
    virtual ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // Called for each entry as it is added; a hook may throw std::bad_alloc.
    virtual void frame_added(const FrameEntry& entry);

    // False, with the table as it was, when the entry cannot be stored.
    [[nodiscard]] bool add_entry(const FrameEntry& entry);
    [[nodiscard]] bool add_frame(std::uint64_t position_bits, std::uint16_t level, std::uint32_t sample_rate,
                                 std::uint16_t channel_mode, std::uint16_t bitrate, std::uint16_t duration_ms,
                                 std::uint32_t end_ms);

    std::uint32_t frame_count() const { return entries_.count(); }
    const FrameEntry& entry(std::uint32_t i) const { return entries_.get(i); }
    std::uint64_t position_bits(std::uint32_t i) const { return entries_.get(i).position_bits; }
    std::uint16_t level(std::uint32_t i) const { return entries_.get(i).level; }
    std::uint32_t sample_rate(std::uint32_t i) const { return entries_.get(i).sample_rate; }
    std::uint16_t channel_mode(std::uint32_t i) const { return entries_.get(i).channel_mode; }
    std::uint16_t bitrate(std::uint32_t i) const { return entries_.get(i).bitrate; }
    std::uint16_t duration_ms(std::uint32_t i) const { return entries_.get(i).duration_ms; }
    std::uint32_t end_ms(std::uint32_t i) const { return entries_.get(i).end_ms; }

    // The header of entry i, and its side information when side is given
    // and the frame is Layer III, as its file holds them now. False when
    // the file cannot give them or holds no frame header there.
    bool read_frame_head(std::uint32_t i, FrameHeader& header, SideInfo* side = nullptr) const;

    // Playing time of source frames first..last (first <= last < count).
    std::uint32_t span_ms(std::uint32_t first, std::uint32_t last) const;

    void set_path(const std::string& path) { path_ = path; }
    const std::string& get_path() const { return path_; }
    void set_layer(std::uint16_t layer) { layer_ = layer; }
    std::uint16_t get_layer() const { return layer_; }
    void set_version(std::uint16_t version) { version_ = version; }
    std::uint16_t get_version() const { return version_; }

    // The file stays open for the source's whole life, so its frames can be
    // read even after the path was replaced or removed.
    void set_file(std::shared_ptr<const File> file) { file_ = std::move(file); }
    const std::shared_ptr<const File>& file() const { return file_; }

    void set_encoder_info(const EncoderInfo& info) { encoder_info_ = info; }
    const EncoderInfo& encoder_info() const { return encoder_info_; }
    void set_id3v2_size(std::uint64_t bytes) { id3v2_size_ = bytes; }
    std::uint64_t id3v2_size() const { return id3v2_size_; }
    // The frames before the first entry that get no entries (a leading
    // carrier, a part's preroll; see frames_before_entries), in order: not
    // heard, but read before the first entry whenever reading starts there,
    // for its reservoir and its decoder's state.
    void set_lead_frames(std::vector<std::uint64_t> position_bits) { lead_frames_bits_ = std::move(position_bits); }
    const std::vector<std::uint64_t>& lead_frames() const { return lead_frames_bits_; }
    // The scan stopped before the end of the file: the last entry is no
    // last frame (its end padding is not its own).
    void set_scan_cut_short() { scan_cut_short_ = true; }
    bool scan_cut_short() const { return scan_cut_short_; }

private:
    FrameTable<FrameEntry> entries_;
    std::string path_;
    std::uint16_t layer_ = 0;
    std::uint16_t version_ = 0;
    std::shared_ptr<const File> file_;
    EncoderInfo encoder_info_;
    std::uint64_t id3v2_size_ = 0;
    std::vector<std::uint64_t> lead_frames_bits_;
    bool scan_cut_short_ = false;
};

}  // namespace sondrel
