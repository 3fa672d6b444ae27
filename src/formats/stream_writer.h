#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/byte_sink.h"
#include "formats/chapter_tag.h"
#include "formats/xing_frame.h"
#include "stream/frame_renderer.h"

namespace sondrel {

class File;
class FrameSource;

// A range of a source's entries to write.
using WriteSegment = SourceRange;

// A chapter to write: it starts at a document frame and runs to the next.
struct ChapterMark {
    std::uint32_t document_frame = 0;
    std::string title;
};

// Writes segments of frames from any files as one plain MPEG stream: the
// first source's ID3v2 tag, a fresh Xing or Info frame describing what was
// written, the frames as FrameRenderer finishes them (one bit reservoir,
// target levels, CRCs), then the first source's APEv2 and ID3v1 tags.
// Users override the hooks.
class StreamWriter {
public:
    StreamWriter();
    virtual ~StreamWriter();
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;

    // False on any failure: a source that cannot be read or ends before its
    // segment does, a write that fails. target, when given, receives the
    // written file's frame table (positions in the output, as a scan finds them).
    bool WriteAll(ByteSink& out, const WriteSegment& first, FrameSource* target);
    // The written ID3v2 tag's chapters (by document frame, in order): the
    // first source's tag, or a new one, with these CHAP frames and a CTOC
    // instead of its own. Without a call the tag is copied byte for byte.
    void set_chapters(std::vector<ChapterMark> chapters) { chapters_ = std::move(chapters); }
    // The written tag's own title and track number (a part of a split).
    void set_part_tags(PartTags part) { part_ = std::move(part); }
    // Runs of frames that pass as they are go out as blocks read at once
    // (the default); off, every frame goes on its own, to the same bytes.
    void set_frames_in_blocks(bool on) { frames_in_blocks_ = on; }
    std::uint32_t frames_passed_in_blocks() const { return frames_passed_; }

    const JoinStats& join_stats() const { return joiner_stats_; }
    std::uint32_t frames_written() const { return frames_written_; }
    std::uint64_t bytes_written() const { return output_offset_; }
    // Where the written frames end (the trailing tags follow).
    std::uint64_t frames_end() const { return frames_end_; }
    // For each carrier the written table holds: the document frame index of
    // the frame it stands before, in order.
    const std::vector<std::uint32_t>& carriers_before() const { return carriers_before_; }
    // Where the written file's frames before its first document frame start
    // (a leading carrier, preroll frames), which the written table leaves out.
    const std::vector<std::uint64_t>& lead_frames() const { return lead_frames_bits_; }
    // Whether the first range is written after the frames before it in its
    // source, so that gapless players start it as its source plays it (on,
    // the default; see with_preroll). Its encoder delay then covers them.
    void set_preroll(bool on) { preroll_ = on; }
    // When WriteAll failed for a reason other than the output (a source that
    // changed since it was scanned, memory): what, for the user. Empty when
    // the output failed.
    const std::string& fault() const { return fault_; }

protected:
    // The segment after the current one; false when there is none.
    virtual bool NextSegment(WriteSegment& next);
    // Wanted level of the given document frame (see apply_target_level);
    // kKeepLevel keeps its gains.
    virtual std::int32_t GetTargetLevel(std::uint32_t document_frame);
    // Asked once per frame read; false stops the write (a Cancel).
    virtual bool KeepGoing();
    // Each frame as it is written; carrier and preroll frames are none of
    // the document's.
    virtual void OnFrameOutput(const FrameHeader& header, bool carrier, bool preroll);

private:
    bool write_frame(OutputFrame& frame, std::uint16_t level);
    bool write_passed(const PassedFrames& frames);
    // What the written file's header frame, chapters and table learn of a
    // frame written.
    bool account_frame(const FrameHeader& header, std::uint16_t size, std::uint16_t level, bool carrier, bool preroll);
    bool write_segments(const WriteSegment& first);
    bool finish_header();
    bool copy_from(const File& file, std::uint64_t offset, std::uint64_t count);
    bool source_changed(const File& file);
    bool source_unreadable(const File& file);
    // A kept ID3v2 tag whose size field was wrong says its true size.
    bool repair_id3v2_size(const File& file, std::uint64_t bytes);
    // A kept ID3v2 tag's length frame says the written length.
    bool update_tag_length(const File& file, std::uint64_t tag_bytes);
    // With chapters: the tag rendered with them, timed at zero, then again
    // with the times the frames were written at, over the first.
    bool write_chapter_tag(const File& file, std::uint64_t tag_bytes);
    bool finish_chapter_tag();
    std::vector<Chapter> timed_chapters() const;

    ByteSink* out_ = nullptr;
    std::optional<std::vector<ChapterMark>> chapters_;
    PartTags part_;
    std::vector<std::uint8_t> source_tag_;      // the tag the chapters go into
    std::size_t chapter_tag_bytes_ = 0;         // the rendered tag's size, 0: none written
    std::vector<double> chapter_starts_ms_;     // as the chapters' frames were written

    std::string fault_;
    FrameSource* target_ = nullptr;
    std::unique_ptr<FrameRenderer> renderer_;
    JoinStats joiner_stats_;
    std::uint64_t output_offset_ = 0;
    std::uint32_t frames_written_ = 0;
    std::uint32_t document_frames_ = 0;
    bool frames_in_blocks_ = true;
    std::uint32_t frames_passed_ = 0;
    double running_ms_ = 0;

    // The header frame, written first as a placeholder and completed at the end.
    bool have_header_frame_ = false;
    std::uint64_t header_offset_ = 0;
    FrameHeader header_like_;
    std::uint16_t header_size_ = 0;
    std::vector<std::uint32_t> carriers_before_;
    std::vector<std::uint64_t> lead_frames_bits_;
    std::uint32_t lead_samples_ = 0;
    std::uint16_t first_bitrate_index_ = 0;
    bool vbr_ = false;
    std::uint16_t music_crc_ = 0;
    SeekTableSampler seek_table_;  // frame offsets from the header frame
    std::uint64_t frames_end_ = 0;
    // Gapless playing: what the sources state, and what of the first and
    // last ranges' frames their sources do not play.
    bool preroll_ = true;
    bool first_source_tagged_ = false;
    bool last_source_tagged_ = false;
    std::uint32_t unheard_start_ = 0;  // samples of the first range's first frame
    std::uint32_t end_padding_ = 0;    // as the header states it
};

}  // namespace sondrel
