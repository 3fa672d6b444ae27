#include "formats/crc16_arc.h"
#include "formats/stream_writer.h"

#include <algorithm>
#include <cmath>

#include "stream/stream_tags.h"
#include "formats/tag_length.h"
#include "formats/xing_frame.h"
#include "stream/bit_reader.h"
#include "stream/file.h"
#include "stream/gain_step.h"
#include "stream/frame_source.h"
#include "stream/gapless.h"
#include "stream/stream_prefix.h"

namespace sondrel {

namespace {


// The range's last index is inclusive: with 100 entries, last = 99 reaches the end. A scan that
// was cut short has a last entry that need not be the file's last frame, so it never counts as the
// end.
bool ends_source(const WriteSegment& segment)
{
    return segment.last + 1 == segment.source->frame_count() && !segment.source->scan_cut_short();
}

unsigned samples_per_frame(const WriteSegment& segment)
{
    FrameHeader header;
    return segment.source->read_frame_head(segment.first, header) ? header.samples() : 0;
}

// The end padding that stops a gapless player where the segment's source
// would have stopped, or at the end of its last frame: the source's own
// where the segment ends it.
std::uint32_t padding_after(const WriteSegment& segment)
{
    const EncoderInfo& info = segment.source->encoder_info();
    if (ends_source(segment) && info.has_delay_padding)
        return info.end_padding;
    return kDecoderDelaySamples + unheard_after(*segment.source, segment.last, samples_per_frame(segment));
}

// Where the source's last frame ends, in bits.
std::uint64_t frames_end_bits(const FrameSource& source)
{
    if (source.frame_count() == 0)
        return 0;
    // The empty table is ruled out first, since the subtraction would wrap. If the last frame's
    // header cannot be read, its length counts as 0 and the result is where it starts.
    const std::uint32_t last = source.frame_count() - 1;
    FrameHeader header;
    return source.position_bits(last) + (source.read_frame_head(last, header) ? header.frame_bits : 0u);
}

}  // namespace

StreamWriter::StreamWriter() = default;
StreamWriter::~StreamWriter() = default;

// The base class adds no segments, so WriteAll then writes just the one it was given.
bool StreamWriter::NextSegment(WriteSegment&)
{
    return false;
}

std::int32_t StreamWriter::GetTargetLevel(std::uint32_t)
{
    return kKeepLevel;
}

bool StreamWriter::KeepGoing()
{
    return true;
}

void StreamWriter::OnFrameOutput(const FrameHeader&, bool, bool) {}

bool StreamWriter::WriteAll(ByteSink& out, const WriteSegment& first, FrameSource* target)
{
    out_ = &out;
    target_ = target;
    output_offset_ = 0;
    frames_written_ = 0;
    document_frames_ = 0;
    frames_passed_ = 0;
    running_ms_ = 0;
    have_header_frame_ = false;
    carriers_before_.clear();
    lead_frames_bits_.clear();
    lead_samples_ = 0;
    first_bitrate_index_ = 0;
    vbr_ = false;
    music_crc_ = 0;
    seek_table_ = {};
    joiner_stats_ = {};
    first_source_tagged_ = last_source_tagged_ = false;
    unheard_start_ = 0;
    end_padding_ = 0;
    fault_.clear();
    source_tag_.clear();
    chapter_tag_bytes_ = 0;
    chapter_starts_ms_.clear();

    if (!first.valid())
        return false;
    FrameRenderer::EmitPassed passed;
    if (frames_in_blocks_)
        passed = [this](const PassedFrames& frames) { return write_passed(frames); };
    renderer_ = std::make_unique<FrameRenderer>(
        [this](std::uint32_t n) { return GetTargetLevel(n); },
        [this](OutputFrame& frame, std::uint16_t level) { return write_frame(frame, level); }, std::move(passed));
    if (!renderer_->ok())
        return false;

    first_source_tagged_ = first.source->encoder_info().has_delay_padding;
    unheard_start_ = unheard_before(*first.source, first.first, samples_per_frame(first));
    StreamTags tags = find_stream_tags(*first.file);
    // The scan knows where a tag with a wrong size really ends.
    tags.id3v2_bytes = first.source->id3v2_size();
    bool ok = chapters_ ? write_chapter_tag(*first.file, tags.id3v2_bytes)
                        : copy_from(*first.file, 0, tags.id3v2_bytes) && repair_id3v2_size(*first.file, tags.id3v2_bytes);
    ok = ok && write_segments(preroll_ ? with_preroll(first) : first);
    ok = ok && renderer_->finish();
    joiner_stats_ = renderer_->stats();
    frames_end_ = output_offset_;
    // Tag-like bytes inside the source's last frame are no tags.
    if (tags.trailing_bytes > 0 && tags.trailing_offset * 8 < frames_end_bits(*first.source))
        tags.trailing_bytes = 0;
    ok = ok && copy_from(*first.file, tags.trailing_offset, tags.trailing_bytes);
    ok = ok && finish_header();
    ok = ok && (chapters_ ? finish_chapter_tag() : update_tag_length(*first.file, tags.id3v2_bytes));
    renderer_.reset();
    return ok;
}

bool StreamWriter::copy_from(const File& file, std::uint64_t offset, std::uint64_t count)
{
    // The block is at most 65536 bytes: 100000 bytes are copied as 65536 and then 34464. A count
    // of 0 gives an empty block and the loop does not run.
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 16)));
    while (count > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
        if (!file.read_exact(offset, block.data(), n))
            return source_unreadable(file);
        if (!out_->write(block.data(), n))
            return false;
        offset += n;
        count -= n;
        output_offset_ += n;
    }
    return true;
}

bool StreamWriter::source_changed(const File& file)
{
    fault_ = "'" + file.path() + "' has changed since it was opened: its frames are no longer where they were";
    return false;
}

bool StreamWriter::source_unreadable(const File& file)
{
    fault_ = "cannot read '" + file.path() + "'";
    return false;
}

bool StreamWriter::repair_id3v2_size(const File& file, std::uint64_t bytes)
{
    std::uint8_t header[kId3v2HeaderBytes];
    // Having nothing to repair counts as success, and so does a header that cannot be read. The
    // patched header goes over bytes already copied to offset 0, so the copy must come first and
    // output_offset_ stays as it is.
    if (bytes < 2 * kId3v2HeaderBytes || !file.read_exact(0, header, sizeof header) || !names_id3v2(header) ||
        id3v2_size_in_header(header) == bytes)
        return true;
    set_id3v2_size_in_header(header, bytes);
    return out_->write_at(0, header, sizeof header);
}

bool StreamWriter::update_tag_length(const File& file, std::uint64_t tag_bytes)
{
    // A tag too large to hold in memory keeps its length as it was.
    if (tag_bytes < 10 || tag_bytes > kLargestEditedTag)
        return true;
    std::vector<std::uint8_t> tag(static_cast<std::size_t>(tag_bytes));
    if (!file.read_exact(0, tag.data(), tag.size()))
        return source_unreadable(file);
    // The header goes back over the copy's: it must say the size the copy
    // has, not one the source's header claimed.
    if (tag_bytes >= 2 * kId3v2HeaderBytes && names_id3v2(tag.data()))
        set_id3v2_size_in_header(tag.data(), tag_bytes);
    const std::vector<std::uint8_t> updated = tag_with_length(tag, static_cast<std::uint64_t>(std::trunc(running_ms_)));
    return updated.empty() || out_->write_at(0, updated.data(), updated.size());
}

bool StreamWriter::write_chapter_tag(const File& file, std::uint64_t tag_bytes)
{
    if (tag_bytes > kLargestEditedTag) {
        // Too large to change in memory (a large picture): kept as it is
        // while there is nothing to change in it.
        if (chapters_->empty() && part_.empty()) {
            // Without chapters_, emit records no chapter starts and WriteAll ends with
            // update_tag_length instead of finish_chapter_tag.
            chapters_.reset();
            return copy_from(file, 0, tag_bytes) && repair_id3v2_size(file, tag_bytes);
        }
        fault_ = "the ID3v2 tag of '" + file.path() + "' is too large to add chapters to";
        return false;
    }
    source_tag_.resize(static_cast<std::size_t>(tag_bytes));
    if (!source_tag_.empty() && !file.read_exact(0, source_tag_.data(), source_tag_.size()))
        return source_unreadable(file);
    if (chapters_->empty() && part_.empty() && read_chapters(source_tag_).empty()) {
        // Nothing to add and nothing to take away: the tag as it was.
        chapters_.reset();
        return copy_from(file, 0, tag_bytes) && repair_id3v2_size(file, tag_bytes);
    }
    // No start times exist yet, so the chapters carry their titles and default times. This
    // reserves the room that finish_chapter_tag fills once the times are known.
    const std::vector<std::uint8_t> placeholder = tag_with_chapters(source_tag_, timed_chapters(), part_);
    if (placeholder.empty()) {
        fault_ = "the ID3v2 tag of '" + file.path() + "' cannot be read to add chapters to";
        return false;
    }
    if (!out_->write(placeholder.data(), placeholder.size()))
        return false;
    chapter_tag_bytes_ = placeholder.size();
    output_offset_ += placeholder.size();
    return true;
}

std::vector<Chapter> StreamWriter::timed_chapters() const
{
    std::vector<Chapter> chapters;
    const std::vector<ChapterMark>& marks = *chapters_;
    // Capped at the largest 32-bit value, because converting a larger double would be undefined.
    const auto ms = [](double t) { return static_cast<std::uint32_t>(std::min(std::trunc(t), 4294967295.0)); };
    for (std::size_t k = 0; k < marks.size(); ++k) {
        Chapter c;
        c.title = marks[k].title;
        if (k < chapter_starts_ms_.size()) {
            c.start_ms = ms(chapter_starts_ms_[k]);
            // A chapter ends where the next begins, and the last one at the end of the audio.
            // Starts of 0 and 60000.4 with 90000.9 ms in all give 0 to 60000 and 60000 to 90000.
            c.end_ms = ms(k + 1 < chapter_starts_ms_.size() ? chapter_starts_ms_[k + 1] : running_ms_);
        }
        chapters.push_back(std::move(c));
    }
    return chapters;
}

bool StreamWriter::finish_chapter_tag()
{
    if (chapter_tag_bytes_ == 0)
        return true;
    // Chapters whose frames were never written start at the end.
    while (chapter_starts_ms_.size() < chapters_->size())
        chapter_starts_ms_.push_back(running_ms_);
    std::vector<std::uint8_t> tag = tag_with_chapters(source_tag_, timed_chapters(), part_);
    // The audio directly follows the placeholder, so a tag of another size would run into it or
    // leave old bytes behind.
    if (tag.size() != chapter_tag_bytes_) {
        fault_ = "the chapters could not be written into the ID3v2 tag";
        return false;
    }
    // The length frame, where the tag has one, says the written length.
    if (std::vector<std::uint8_t> with_length = tag_with_length(tag, static_cast<std::uint64_t>(std::trunc(running_ms_)));
        !with_length.empty())
        tag = std::move(with_length);
    return out_->write_at(0, tag.data(), tag.size());
}

bool StreamWriter::write_segments(const WriteSegment& first)
{
    WriteSegment segment = first;
    for (;;) {
        if (!renderer_->begin(segment))
            return source_changed(*segment.file);
        for (FrameRenderer::Step step = FrameRenderer::Step::frame; step != FrameRenderer::Step::range_end;) {
            if (!KeepGoing())
                return false;
            step = renderer_->step();
            // A source that no longer holds its entries' frames cannot give every frame.
            if (step == FrameRenderer::Step::source_changed)
                return source_changed(*segment.file);
            if (step == FrameRenderer::Step::stopped)
                return false;
        }
        segment.file->rest();  // a join of thousands of files holds few open at once
        WriteSegment next;
        if (!NextSegment(next)) {
            last_source_tagged_ = segment.source->encoder_info().has_delay_padding;
            end_padding_ = padding_after(segment);
            return true;
        }
        segment = next;
    }
}

bool StreamWriter::write_frame(OutputFrame& frame, std::uint16_t level)
{
    if (!have_header_frame_ && frame.layer3()) {
        OutputFrame placeholder;
        build_xing_frame(frame.header, XingFields{}, placeholder);
        header_like_ = frame.header;
        header_size_ = placeholder.size;
        header_offset_ = output_offset_;
        if (!out_->write(placeholder.bytes.data(), placeholder.size))
            return false;
        output_offset_ += placeholder.size;
        have_header_frame_ = true;
    }

    if (!out_->write(frame.bytes.data(), frame.size))
        return false;
    if (have_header_frame_)
        music_crc_ = lame_crc16(music_crc_, frame.bytes.data(), frame.size);
    return account_frame(frame.header, frame.size, level, frame.carrier, frame.preroll);
}

bool StreamWriter::write_passed(const PassedFrames& frames)
{
    // The first frame of a range always goes before: the header frame is out.
    if (!out_->write(frames.bytes.data(), frames.bytes.size()))
        return false;
    music_crc_ = lame_crc16(music_crc_, frames.bytes.data(), frames.bytes.size());
    frames_passed_ += static_cast<std::uint32_t>(frames.frames.size());
    for (const PassedFrames::Frame& frame : frames.frames)
        if (!account_frame(frame.header, frame.size, frame.level, false, false))
            return false;
    return true;
}

bool StreamWriter::account_frame(const FrameHeader& header, std::uint16_t size, std::uint16_t level, bool carrier,
                                 bool preroll)
{
    // Carriers and preroll before the first document frame are not entered
    // when the written file is scanned; every other carrier is a frame of the
    // saved document.
    const bool lead = (carrier || preroll) && document_frames_ == 0;
    // A chapter starts where its frame does, after any carrier before it.
    if (chapters_ && !carrier && !lead)
        while (chapter_starts_ms_.size() < chapters_->size() &&
               (*chapters_)[chapter_starts_ms_.size()].document_frame <= document_frames_)
            chapter_starts_ms_.push_back(running_ms_);
    OnFrameOutput(header, carrier, preroll);
    if (have_header_frame_)
        seek_table_.add(output_offset_ - header_offset_);
    if (!carrier) {
        if (first_bitrate_index_ == 0)
            first_bitrate_index_ = header.bitrate_index;
        else if (header.bitrate_index != first_bitrate_index_)
            vbr_ = true;
    } else if (seek_table_.frames() > 1) {
        vbr_ = true;  // a carrier between ranges is a frame of its own bitrate
    }
    if (lead) {
        lead_frames_bits_.push_back(output_offset_ * 8);
        lead_samples_ += header.samples();
    } else if (carrier) {
        carriers_before_.push_back(document_frames_);
    }
    const double duration = header.duration_ms();
    if (!lead)
        running_ms_ += duration;
    if (target_ && !lead &&
        !target_->add_frame(output_offset_ * 8, level, header.sample_rate_hz(), header.mode, header.bitrate_kbps(),
                            static_cast<std::uint16_t>(std::trunc(duration)),
                            static_cast<std::uint32_t>(std::trunc(running_ms_)))) {
        fault_ = "out of memory for the saved file's frame table";
        return false;
    }
    output_offset_ += size;
    ++frames_written_;
    if (!lead && !carrier)
        ++document_frames_;
    return true;
}

bool StreamWriter::finish_header()
{
    if (!have_header_frame_)
        return true;
    XingFields fields;
    fields.vbr = vbr_ || joiner_stats_.grown_frames > 0;
    fields.frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(seek_table_.frames(), 0xFFFFFFFFu));
    seek_table_.fill(frames_end_ - header_offset_, fields);
    // Gapless players skip the frames before the first document frame whole
    // (a scan knows them by that), and then what the first range's source did
    // not play of it.
    const std::int64_t delay = std::int64_t{lead_samples_} + unheard_start_ - kDecoderDelaySamples;
    fields.lame_tag = first_source_tagged_ || last_source_tagged_ || lead_samples_ > 0;
    fields.encoder_delay = static_cast<std::uint16_t>(std::clamp<std::int64_t>(delay, 0, 0xFFF));
    fields.end_padding = static_cast<std::uint16_t>(std::min<std::uint32_t>(end_padding_, 0xFFF));
    fields.music_crc = music_crc_;
    OutputFrame frame;
    build_xing_frame(header_like_, fields, frame);
    return frame.size == header_size_ && out_->write_at(header_offset_, frame.bytes.data(), frame.size);
}

}  // namespace sondrel
