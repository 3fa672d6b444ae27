#include "stream/byte_order.h"
#include "formats/stream_scanner.h"

#include <cmath>

#include "formats/foreign_format.h"
#include "formats/stored_table.h"
#include "stream/stream_tags.h"
#include "stream/file.h"
#include "stream/frame_parser.h"
#include "stream/frame_source.h"
#include "stream/stream_prefix.h"

namespace sondrel {

namespace {

// The pause the stored-table close grants the user interface.
constexpr unsigned kStoredCloseBreatheMs = 1000;



// A Layer III frame's duration; the last rate's is kept, since it rarely changes.
double layer3_frame_duration_ms(const FrameHeader& header)
{
    static thread_local unsigned last_key = ~0u;
    static thread_local double last_duration = 0.0;
    const unsigned key = static_cast<unsigned>(header.version_ext << 3 | header.ID << 2 | header.sampling_frequency);
    if (key != last_key) {
        last_key = key;
        last_duration = header.duration_ms();
    }
    return last_duration;
}

}  // namespace

StreamScanner::StreamScanner() = default;

StreamScanner::~StreamScanner()
{
    close();
    release_source();
}

void StreamScanner::frame_scanned(FrameSource*, std::uint32_t, std::uint16_t, std::uint64_t, std::uint32_t,
                                  std::uint16_t, std::uint16_t, std::uint16_t, std::uint32_t)
{
}

void StreamScanner::scan_finished() {}

std::shared_ptr<FrameSource> StreamScanner::make_source()
{
    return FrameSource::create();
}

void StreamScanner::let_ui_breathe(unsigned) {}

bool StreamScanner::keep_going()
{
    return true;
}

bool StreamScanner::add_entry(const FrameEntry& e)
{
    if (source_->add_entry(e)) [[likely]]
        return true;
    return table_full();
}

bool StreamScanner::table_full()
{
    scan_error_ = "out of memory: the frame table could not grow past " + std::to_string(source_->frame_count()) +
                  " frames";
    return false;
}

bool StreamScanner::open(const std::string& path, std::vector<MarkerRecord>& markers, std::size_t ring_bytes)
{
    close();
    release_source();
    stored_ = false;
    uses_stored_table_ = false;
    markers.clear();
    open_error_.clear();
    stored_table_problem_.clear();
    scan_error_.clear();
    cancelled_ = false;
    ring_bytes_ = ring_bytes;
    source_ = make_source();
    if (!source_) {
        open_error_ = "out of memory";
        return false;
    }

    Result<std::shared_ptr<File>> opened = File::open_for_reading(path);
    file_ = opened.take();
    if (!file_) {
        open_error_ = opened.error();
        release_source();
        return false;
    }
    file_bits_ = file_->size() * 8;
    if (const std::string foreign = foreign_format_name(*file_); !foreign.empty())
        return refuse_foreign(foreign);
    source_->set_path(path);
    source_->set_file(file_);

    auto format = default_mpeg_wave_format();
    std::uint8_t format_block[kMpegWaveFormatBytes];
    std::copy(format.begin(), format.end(), format_block);
    const char* form = nullptr;
    if (container_reader_.Open(path, "WAVE", format_block, sizeof format_block)) {
        // A WAVE of another format than MPEG audio (PCM, float, ...) is no
        // L3-RIFF file; without a 'fmt ' chunk the block keeps its MPEG default.
        if (const std::string name = wave_format_name(le16(format_block)); !name.empty()) {
            container_reader_.Close();
            return refuse_foreign(name);
        }
        form = "WAVE";
        container_ = Container::riff_wave;
    } else if (container_reader_.Open(path, "MPEG", nullptr, 0)) {
        form = "MPEG";
        container_ = Container::riff_mpeg;
    } else {
        container_ = Container::mpeg;
    }

    if (form) {
        const std::uint32_t records = container_reader_.FindSync();
        markers = parse_marker_records(container_reader_.ReadMarks(kMaxMarkers * kMarkerRecordBytes));
        container_reader_.Close();
        const bool reopened = records > 0 && (container_ == Container::riff_wave
                                                  ? container_reader_.Open(path, "WAVE", nullptr, 0)
                                                  : container_reader_.Open(path, "MPEG", nullptr, 0));
        if (reopened) {
            stored_ = true;
            uses_stored_table_ = true;
            const RiffFormatCodes codes = riff_format_codes(format_block);
            source_->set_layer(codes.layer);
            source_->set_version(codes.version);
            return true;
        }
    }

    if (starts_free_format(*file_, id3v2_tag_size(*file_))) {
        open_error_ = "free-format MPEG audio (no bitrate in its frame headers) is not supported";
        file_.reset();
        release_source();
        return false;
    }
    if (!start_parsing(ring_bytes)) {
        open_error_ = "out of memory";
        file_.reset();
        release_source();
        return false;
    }
    return true;
}

bool StreamScanner::refuse_foreign(const std::string& what)
{
    open_error_ = what + ", not MPEG audio";
    file_.reset();
    release_source();
    return false;
}

bool StreamScanner::start_parsing(std::size_t ring_bytes)
{
    parser_ = create_frame_parser(ring_bytes, false);
    if (!parser_)
        return false;
    parser_->gains_only = true;
    parser_->scan_mode = true;
    const StreamTags tags = find_stream_tags(*file_);
    tags_start_bits_ = tags.trailing_offset * 8;
    tags_are_apev2_ = tags.has_apev2;
    // A leading ID3v2 tag is skipped whole, so the first frame after it
    // counts as in step and is trusted.
    if (const std::uint64_t tag = id3v2_tag_size(*file_); tag > 0) {
        seek(*parser_, tag);
        parser_->expected_bits = parser_->position_bits;
        source_->set_id3v2_size(tag);
    } else {
        // A tag whose size is no size: it ends where the first frame begins.
        // (Without a version of ID3v2 it is no tag, only junk.)
        std::uint8_t head[kId3v2HeaderBytes] = {};
        broken_id3v2_ = file_->read_exact(0, head, sizeof head) && names_id3v2(head);
        // The tag's own frames (a chapter's FF FF FF FF offsets among them)
        // are never searched for audio.
        if (broken_id3v2_)
            seek(*parser_, id3v2_frames_end(*file_));
    }
    fill(*parser_, *file_);
    return true;
}

void StreamScanner::scan()
{
    const bool scans = stored_ || parser_;
    if (stored_)
        scan_stored();
    else if (parser_)
        scan_parsed();
    // A file of no confirmed Layer III frame is no document.
    if (scans && source_ && source_->frame_count() == 0 && scan_error_.empty())
        scan_error_ = other_layer_ == kLayerCodeII ? "Layer II audio: Sondrel edits Layer III"
                      : other_layer_ != 0          ? "Layer I audio: Sondrel edits Layer III"
                                                   : "holds no MPEG audio";
    close();
}

void StreamScanner::scan_stored()
{
    std::vector<FrameEntry> entries;
    std::vector<std::uint32_t> numbers;
    const std::uint32_t records = container_reader_.FindSync();
    entries.reserve(records);
    numbers.reserve(records);
    for (std::uint32_t i = 1; i <= records; ++i) {
        std::uint8_t r[kSyncRecordBytes];
        if (!container_reader_.ReadSyncEntry(r))
            continue;
        // | position_bits 4 | level 2 | sample_rate 4 | channel_mode 2 |
        // | bitrate 2 | duration_ms 2 | end_ms 4 |
        FrameEntry e;
        e.position_bits = le32(r);
        e.level = le16(r + 4);
        e.sample_rate = le32(r + 6);
        e.channel_mode = le16(r + 10);
        e.bitrate = le16(r + 12);
        e.duration_ms = le16(r + 14);
        e.end_ms = le32(r + 16);
        entries.push_back(e);
        numbers.push_back(i);
    }
    std::uint64_t data_begin = 0;
    std::uint64_t data_end = 0;
    container_reader_.FindDataChunk(data_begin, data_end);
    container_reader_.Close();
    stored_table_problem_ = check_stored_table(*file_, entries, source_->get_layer(), data_begin, data_end);
    if (!stored_table_problem_.empty()) {
        // A table that lies is not believed: the file is parsed as one without.
        stored_ = false;
        uses_stored_table_ = false;
        if (start_parsing(ring_bytes_))
            scan_parsed();
        else
            scan_finished();
        return;
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const FrameEntry& e = entries[k];
        if (!add_entry(e))
            break;
        frame_scanned(source_.get(), numbers[k], e.level, e.position_bits, e.sample_rate, e.channel_mode, e.bitrate,
                      e.duration_ms, e.end_ms);
        running_ms_ = e.end_ms;
        if (ends_after_entry())
            break;
    }
    scan_finished();
}

bool StreamScanner::trusts(FrameParser& parser) const
{
    // A frame that begins where the one before ended (or where the data
    // begins) is one, whatever its format: a saved document may join runs
    // of any rate. After junk a frame is one only where the header after
    // it confirms it, with its format; a last frame of the stream's format
    // that ends the data has nothing after it to ask.
    // The first frame of all is one only where a header follows it too, so
    // a lone header never makes a file MPEG audio.
    const FrameHeader& header = parser.header;
    if (parser.in_step && accepted_)
        return true;
    FrameHeader next;
    if (next_header(parser, next))
        return parser.in_step || same_stream_format(next, header);
    return ends_the_data(parser) && (accepted_ ? same_stream_format(header, stream_format_) : parser.in_step);
}

bool StreamScanner::ends_the_data(const FrameParser& parser) const
{
    const std::uint64_t end = parser.frame_start_bits + parser.header.frame_bits;
    return end >= file_bits_ || end == tags_start_bits_;
}

bool StreamScanner::cut_short_by_a_chain(FrameParser& parser) const
{
    // A frame with a header right after it, or that ends the data, is whole.
    FrameHeader next;
    if (next_header(parser, next) || ends_the_data(parser))
        return false;
    // Otherwise a frame that starts inside it and is confirmed by the one
    // after it shows that its length is a claim the bytes do not keep.
    const FrameHeader& header = parser.header;
    const std::size_t frame_bytes = header.frame_bits / 8u;
    constexpr std::size_t kWideReadSlack = 16;
    std::vector<std::uint8_t> bytes(frame_bytes + kMaxFrameBytes + 8 + kWideReadSlack, 0);
    const std::int64_t got = file_->read_at(parser.frame_start_bits / 8, bytes.data(), bytes.size() - kWideReadSlack);
    if (got <= 0)
        return false;
    const auto available = static_cast<std::size_t>(got);
    const auto bit = static_cast<unsigned>(parser.frame_start_bits % 8);
    const auto header_at = [&](std::size_t at, FrameHeader& h) {
        if (at + 6 > available)
            return false;
        BitReader reader(bytes.data() + at, bit);
        read_header(reader, h);
        return could_be_header(h) && same_stream_format(h, header);
    };
    for (std::size_t at = 1; at < frame_bytes; ++at) {
        FrameHeader first;
        FrameHeader second;
        if (header_at(at, first) && header_at(at + first.frame_bits / 8u, second))
            return true;
    }
    return false;
}

void StreamScanner::scan_parsed()
{
    FrameParser* const parser = parser_.get();
    start_slices();
    for (;;) {
        if (!next_frame_of(*parser, *file_)) {
            scan_finished();
            break;
        }
        // The APEv2 and ID3v1 tags at the end hold no frames. Only a frame in
        // step may run over the three letters of an ID3v1 tag, which frame
        // bytes hold now and then; an APEv2 tag, signed with eight, ends
        // the frames.
        if (parser->position_bits > tags_start_bits_ &&
            (!parser->in_step || (tags_are_apev2_ && parser->frame_start_bits >= tags_start_bits_))) {
            scan_finished();
            break;
        }
        const FrameHeader& header = parser->header;
        if (((!parser->in_step || !accepted_) && !trusts(*parser)) || cut_short_by_a_chain(*parser)) {
            reject_frame(*parser);
            continue;
        }
        if (broken_id3v2_) {
            broken_id3v2_ = false;
            source_->set_id3v2_size(parser->frame_start_bits / 8);
        }
        const bool after_tag = parser->after_tag;
        parser->after_tag = false;
        if (header.layer != kLayerCodeIII) {
            other_layer_ = header.layer;
            continue;
        }
        // An encoder's header frame describes the stream; it is no audio.
        // Only the first trusted frame can be one, or the first after a tag
        // inside the stream (where another file begins).
        if ((!accepted_ && !encoder_header_checked_) || (after_tag && parser->in_step)) {
            const bool first = !accepted_;
            encoder_header_checked_ = true;
            std::uint8_t bytes[256];
            const std::size_t length = copy_frame_bytes(*parser, 0, bytes, sizeof bytes);
            EncoderInfo info;
            if (parse_encoder_info(bytes, length, header, info)) {
                if (first) {
                    source_->set_encoder_info(info);
                    parser->frame_number = 0;
                    // Only a LAME-style header's delay covers a carrier of
                    // ours; the frame after a VBRI header is audio.
                    carrier_check_pending_ = info.kind != EncoderInfo::Kind::vbri;
                } else {
                    --parser->frame_number;
                }
                continue;
            }
        }
        if (carrier_check_pending_) {
            carrier_check_pending_ = false;
            std::uint8_t bytes[64] = {};
            copy_frame_bytes(*parser, 0, bytes, 56);
            SideInfo side;
            read_side_info(BitReader(bytes, 0), header, side);
            EncoderInfo info = source_->encoder_info();
            lead_frames_left_ = frames_before_entries(info, header, side);
            info.hidden_samples = lead_frames_left_ * header.samples();
            source_->set_encoder_info(info);
        }
        if (lead_frames_left_ > 0) {
            --lead_frames_left_;
            std::vector<std::uint64_t> lead = source_->lead_frames();
            lead.push_back(parser->frame_start_bits);
            source_->set_lead_frames(std::move(lead));
            parser->frame_number = 0;
            continue;
        }

        const SliceFrame frame{parser->frame_start_bits, parser->sample_rate, frame_level(parser->side_info, header),
                               parser->channel_mode, parser->bitrate};
        if (!enter_frame(frame, header, parser->frame_number) || !take_slices()) {
            scan_finished();
            break;
        }
    }
    stop_slices();
}

bool StreamScanner::enter_frame(const SliceFrame& frame, const FrameHeader& header, std::uint32_t frame_number)
{
    const double duration = layer3_frame_duration_ms(header);
    accepted_ = true;
    stream_format_ = header;
    running_ms_ += duration;
    const auto duration_ms = static_cast<std::uint16_t>(std::trunc(duration));
    const auto end_ms = static_cast<std::uint32_t>(std::trunc(running_ms_));
    FrameEntry entry;
    entry.position_bits = frame.position_bits;
    entry.level = frame.level;
    entry.sample_rate = frame.sample_rate;
    entry.channel_mode = frame.channel_mode;
    entry.bitrate = frame.bitrate;
    entry.duration_ms = duration_ms;
    entry.end_ms = end_ms;
    if (!add_entry(entry))
        return false;
    source_->set_layer(header.layer);
    source_->set_version(version_code(header));
    frame_scanned(source_.get(), frame_number, frame.level, frame.position_bits, frame.sample_rate,
                  frame.channel_mode, frame.bitrate, duration_ms, end_ms);
    return !ends_after_entry();
}

void StreamScanner::start_slices()
{
    slices_.clear();
    next_slice_ = 0;
    slices_taken_ = 0;
    slices_stop_ = false;
    const std::uint64_t from = parser_->position_bits / 8;
    const std::uint64_t data_end_bits = std::min(tags_start_bits_ > 0 ? tags_start_bits_ : file_bits_, file_bits_);
    const std::uint64_t end = data_end_bits / 8;
    const std::uint64_t bytes = end > from ? end - from : 0;
    const std::uint64_t smallest = std::max<std::uint64_t>(smallest_slice_bytes_, 1);
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(slices_wanted_, bytes / smallest));
    if (count < 2)
        return;
    // The first slice is the scan's own; the others are read meanwhile (and
    // told to stop when a limit ends the scan before them).
    slices_.reserve(count - 1);
    for (std::size_t k = 1; k < count; ++k)
        slices_.push_back({from + bytes * k / count, {}, {}});
    for (std::size_t k = 0; k < slices_.size(); ++k) {
        Slice& slice = slices_[k];
        const std::uint64_t to = k + 1 < slices_.size() ? slices_[k + 1].from_byte : end;
        slice.reading = std::thread([this, &slice, to, data_end_bits] {
            slice.run = scan_slice(*file_, slice.from_byte, to, data_end_bits, ring_bytes_, slices_stop_);
        });
    }
}

bool StreamScanner::take_slices()
{
    FrameParser& p = *parser_;
    const std::uint64_t was_at = p.position_bits;
    std::uint64_t at = was_at;
    std::uint32_t frame_number = p.frame_number;
    // Only where the scan stands as in any stretch of plain frames: past its
    // first frame and what follows it, at a byte, no tag being passed.
    const bool plain = accepted_ && !carrier_check_pending_ && lead_frames_left_ == 0 && !broken_id3v2_ && p.skip_to_bits <= at;
    while (plain && next_slice_ < slices_.size() && at >= slices_[next_slice_].from_byte * 8) {
        Slice& slice = slices_[next_slice_];
        if (slice.reading.joinable())
            slice.reading.join();
        if (slice.run.first_bits != at) {
            if (slice.run.first_bits > at && slice.run.first_bits != ScanSlice::kNone)
                break;  // the scan has yet to arrive there
            ++next_slice_;  // the scan passed it by
            continue;
        }
        for (const SliceFrame& frame : slice.run.frames)
            if (!enter_frame(frame, slice.run.format, ++frame_number))
                return false;
        at = slice.run.stop_bits;
        slice.run.frames = {};
        ++next_slice_;
        ++slices_taken_;
    }
    if (at != was_at) {
        // On after the runs taken, as if it had read them.
        seek(p, at / 8);
        p.expected_bits = at;
        p.frame_number = frame_number;
        fill(p, *file_);
    }
    return true;
}

void StreamScanner::stop_slices()
{
    slices_stop_ = true;
    for (Slice& slice : slices_)
        if (slice.reading.joinable())
            slice.reading.join();
    slices_.clear();
}

bool StreamScanner::ends_after_entry()
{
    if (!keep_going()) {
        cancelled_ = true;
        return true;
    }
    return reached_limit();
}

bool StreamScanner::reached_limit()
{
    if (running_ms_ < static_cast<double>(limit_ms_) && source_->frame_count() < limit_frames_)
        return false;
    source_->set_scan_cut_short();
    return true;
}

void StreamScanner::close()
{
    stop_slices();
    if (stored_) {
        stored_ = false;
        let_ui_breathe(kStoredCloseBreatheMs);
        container_reader_.Close();
    }
    parser_.reset();
    file_.reset();
}

}  // namespace sondrel
