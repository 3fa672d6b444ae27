#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <atomic>
#include <thread>

#include "formats/marker_record.h"
#include "formats/scan_slices.h"
#include "formats/riff_file.h"
#include "stream/frame_header.h"
#include "stream/frame_parser.h"
#include "stream/side_by_side.h"

namespace sondrel {

class File;
class FrameSource;
struct FrameEntry;
struct FrameParser;

enum class Container { mpeg, riff_wave, riff_mpeg };

// Turns one file into a filled FrameSource: from the stored table of an
// L3-RIFF file when it has one, otherwise by parsing every frame. Users
// override the hooks to take the entries as they come.
class StreamScanner {
public:
    StreamScanner();
    virtual ~StreamScanner();
    StreamScanner(const StreamScanner&) = delete;
    StreamScanner& operator=(const StreamScanner&) = delete;

    // Prepares the scan; markers of an L3-RIFF file go to markers. Fails only
    // when the file, the source or the parser cannot be had.
    bool open(const std::string& path, std::vector<MarkerRecord>& markers, std::size_t ring_bytes = kMaxRingBytes);
    // Builds the table, calling the hooks; always ends with close().
    void scan();
    // Ends the scan once frames start at ms or later, or once it holds
    // frames frames (before scan()): a reader of the first part of a long
    // file reads only that. The source then says its scan was cut short.
    void set_limit(std::uint64_t ms, std::uint32_t frames)
    {
        limit_ms_ = ms;
        limit_frames_ = frames;
    }
    // A parsed file of at least two slices of smallest_bytes is read in up
    // to `slices` slices side by side (before scan()); the entries are those
    // of one reading from the start. 1 reads it in one.
    void set_slices(std::size_t slices, std::uint64_t smallest_bytes)
    {
        slices_wanted_ = slices;
        smallest_slice_bytes_ = smallest_bytes;
    }
    static constexpr std::uint64_t kSmallestSliceBytes = 4 << 20;
    // How many slices the last scan entered whole.
    std::size_t slices_taken() const { return slices_taken_; }
    void close();

    // The source being filled. The scanner shares it until it is
    // destroyed, reopened or told to let go.
    const std::shared_ptr<FrameSource>& source() const { return source_; }
    void release_source() { source_.reset(); }

    // Why the last open failed, for the user.
    const std::string& open_error() const { return open_error_; }
    std::uint64_t file_bits() const { return file_bits_; }
    Container container() const { return container_; }
    // Whether the last open took its entries from a stored table.
    bool uses_stored_table() const { return uses_stored_table_; }
    // Why a stored table was not believed (the file was parsed instead);
    // empty when there was none or it held.
    const std::string& stored_table_problem() const { return stored_table_problem_; }
    // Why the last scan stopped before the end of the file (the frame
    // table could not grow); empty when it read the file to its end.
    const std::string& scan_error() const { return scan_error_; }
    // Whether keep_going ended the last scan.
    bool cancelled() const { return cancelled_; }

protected:
    // frame_number is 1-based: the parser's count of frames found since the
    // first trusted one.
    virtual void frame_scanned(FrameSource* source, std::uint32_t frame_number, std::uint16_t level,
                               std::uint64_t position_bits, std::uint32_t sample_rate, std::uint16_t channel_mode,
                               std::uint16_t bitrate, std::uint16_t duration_ms, std::uint32_t end_ms);
    virtual void scan_finished();
    // The source a scan fills (tests give one that runs out of memory).
    virtual std::shared_ptr<FrameSource> make_source();
    // Lets a user interface handle its pending events for up to ms
    // milliseconds; a scanner without one returns at once.
    virtual void let_ui_breathe(unsigned ms);
    // Asked after each frame entered; false ends the scan there (a Cancel).
    virtual bool keep_going();

private:
    void scan_stored();
    void scan_parsed();
    bool start_parsing(std::size_t ring_bytes);
    // Fails the open: the file is what names ("a FLAC file"), not MPEG audio.
    bool refuse_foreign(const std::string& what);
    bool trusts(FrameParser& parser) const;
    // Whether the frame ends where the file or its trailing tags begin.
    bool ends_the_data(const FrameParser& parser) const;
    // Whether the frame has no header after it and a confirmed chain of
    // frames starts inside it (a tagger cut it short): the chain wins.
    bool cut_short_by_a_chain(FrameParser& parser) const;

    // A frame the scan enters, with the frame number the parser counts;
    // false when the scan ends with it (the table is full, a cancel, the limit).
    bool enter_frame(const SliceFrame& frame, const FrameHeader& header, std::uint32_t frame_number);
    // Slices: read side by side from the scan's start; after each frame
    // entered, a run that begins where it ends is entered whole.
    void start_slices();
    bool take_slices();
    void stop_slices();

    std::unique_ptr<FrameParser> parser_;
    bool add_entry(const FrameEntry& entry);
    [[gnu::noinline]] bool table_full();

    std::shared_ptr<FrameSource> source_;
    std::shared_ptr<File> file_;
    double running_ms_ = 0.0;
    bool accepted_ = false;
    bool encoder_header_checked_ = false;
    bool carrier_check_pending_ = false;
    std::uint32_t lead_frames_left_ = 0;  // frames before the first entry still to come
    bool broken_id3v2_ = false;  // the file begins with an ID3v2 header whose size is wrong  // the frame after an encoder header may be a carrier
    bool stored_ = false;
    bool uses_stored_table_ = false;
    RiffFile container_reader_;
    Container container_ = Container::mpeg;
    std::uint64_t file_bits_ = 0;
    std::string open_error_;
    std::string stored_table_problem_;
    std::string scan_error_;
    bool cancelled_ = false;
    std::uint64_t limit_ms_ = UINT64_MAX;
    std::uint32_t limit_frames_ = UINT32_MAX;
    bool reached_limit();
    // After a frame is entered: whether the scan ends with it.
    bool ends_after_entry();
    std::size_t ring_bytes_ = 0;
    FrameHeader stream_format_;            // of the last frame entered
    std::uint64_t tags_start_bits_ = 0;    // where the trailing tags begin
    bool tags_are_apev2_ = false;          // and the first of them is APEv2
    std::uint16_t other_layer_ = 0;        // layer code of a frame of another layer found

    struct Slice {
        std::uint64_t from_byte = 0;
        ScanSlice run;
        std::thread reading;
    };
    std::size_t slices_wanted_ = side_by_side_width();
    std::uint64_t smallest_slice_bytes_ = kSmallestSliceBytes;
    std::vector<Slice> slices_;  // reserved once: the threads write into them
    std::size_t next_slice_ = 0;
    std::size_t slices_taken_ = 0;
    std::atomic<bool> slices_stop_{false};
};

}  // namespace sondrel
