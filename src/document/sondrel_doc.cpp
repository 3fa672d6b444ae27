/*
 * Keeps an audio document as a list of references to frames in source files, and edits, plays and
 * saves that list without changing the sources. Opening reads the markers; RunScan then fills the
 * list in a job. A change to which frames are listed, or their order, ends in BuildSegments, which
 * groups neighbours into runs and recomputes the end times that the time lookups use. Edits that
 * can be undone check first, record the old state with PushUndo or a record of their own, then
 * change the list and markers; ApplyStep later swaps the two states. After a save that is not a
 * copy, the list is rebuilt to refer to the saved file if that can be read back.
 */
#include "document/sondrel_doc.h"

#include <algorithm>
#include <filesystem>

#include "document/display_text.h"
#include "document/document_saver.h"
#include "formats/chapter_tag.h"
#include "stream/encoder_info.h"
#include "stream/file.h"
#include "stream/frame_header.h"
#include "stream/gapless.h"
#include "stream/stream_prefix.h"

namespace sondrel {

namespace {


// For job titles, which name the file without its folders. A path that ends in a separator gives
// an empty name.
std::string file_name(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// Pairs each BeginWaitCursor with one EndWaitCursor on whatever path the scope is left. Copying is
// forbidden because a second object would end the wait twice. The host must outlive it.
class WaitCursor {
public:
    explicit WaitCursor(DocumentHost& host) : host_(host) { host_.BeginWaitCursor(); }
    ~WaitCursor() { host_.EndWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    DocumentHost& host_;
};

}  // namespace

CSondrelDoc::CSondrelDoc(DocumentHost& host, ClipboardService& clipboard)
    : host_(host), clipboard_(clipboard)
{
}

CSondrelDoc::~CSondrelDoc()
{
    // Done in the body, while the other members still exist: a plan the player was given is built
    // on frames_ and segments_ and has a pointer to loop_.
    player_.reset();  // stops, and ends the worker
}

// Opens the file and takes its markers only; the frames come with RunScan, which the cleared
// scanned_ lets run again. If opening fails, the markers held before stay.
bool CSondrelDoc::OnOpenDocument(const std::string& path)
{
    // Set before the file is tried, so that OpenProblem can name it after a failure.
    path_ = path;
    scanned_ = false;
    std::vector<MarkerRecord> markers;
    if (!loader_.open(path, markers))
        return false;
    markers_.assign(std::move(markers));
    return true;
}

void CSondrelDoc::RunScan()
{
    // Once a document: every further view (Window > New Window, the view
    // of a document the editor scanned before showing it) finds it done,
    // and its warnings are not said again.
    if (scanned_)
        return;
    // Set before the job starts, so a view that asks while it runs returns at once. A failed or
    // cancelled scan is not repeated either, until OnOpenDocument clears the flag.
    scanned_ = true;
    if (!loader_.opened())
        return;  // nothing was opened
    // The frames go into a list of their own: the document's windows may
    // paint while the worker scans, and they see the document as it was.
    FrameList scanned;
    // The job writes to a local through a reference, and the lines after read it: the host must
    // not return from RunJob before the job has ended.
    RunJob("Opening " + file_name(path_), loader_.file_bits(), [this, &scanned] { loader_.scan(scanned, job_, path_); });
    // A cancelled scan drops the markers as well, since their frames never came. After a scan
    // error the markers stay, but frames_ is left as it was.
    if (loader_.cancelled()) {
        markers_.assign(std::vector<MarkerRecord>{});
    } else if (loader_.scan_error().empty()) {
        // (Half a file is no document: saving it would lose the rest.)
        frames_ = std::move(scanned);
        // Must come before TakeChapters, which finds frames by the times computed here. Chapters
        // are used only if opening gave no markers, so markers already there are not mixed with
        // them.
        BuildSegments();
        if (markers_.empty())
            TakeChapters();
    }
    loader_.release_source();
    host_.UpdateAllViews();
}

// Wraps the host's call in busy_, which makes AddMarkers and OnSaveDocument refuse while a job
// runs. The progress count starts anew at each job, with maximum as its end.
void CSondrelDoc::RunJob(const std::string& what, std::uint64_t maximum, const std::function<void()>& job)
{
    busy_ = true;
    job_.start(maximum);
    host_.RunJob(what, job_, job);
    busy_ = false;
}

const std::string& CSondrelDoc::ScanError() const
{
    return loader_.scan_error();
}

bool CSondrelDoc::ScanCancelled() const
{
    return loader_.cancelled();
}

const std::string& CSondrelDoc::StoredTableProblem() const
{
    return loader_.stored_table_problem();
}

std::string CSondrelDoc::OpenProblem() const
{
    const std::string& why = loader_.open_error();
    return path_ + "\ncan't open!" + (why.empty() ? "" : "\n" + why);
}

// One text for each problem, so an empty list means there is nothing to tell. A stored table that
// was ignored is reported even though the scan itself went well.
std::vector<std::string> CSondrelDoc::ScanReport() const
{
    std::vector<std::string> report;
    if (!loader_.scan_error().empty())
        report.push_back(path_ + "\n" + loader_.scan_error());
    if (!loader_.stored_table_problem().empty())
        report.push_back(path_ + "\nThe stored frame table is ignored: " + loader_.stored_table_problem() +
                         ".\nThe audio data was scanned instead.");
    return report;
}

const std::string& CSondrelDoc::OpenError() const
{
    return loader_.open_error();
}

Container CSondrelDoc::GetContainer() const
{
    return loader_.container();
}

bool CSondrelDoc::UsedStoredTable() const
{
    return loader_.uses_stored_table();
}

// Turns the chapters in the file of the first frame's source into markers. It needs the running
// times, so BuildSegments must have run.
void CSondrelDoc::TakeChapters()
{
    if (frames_.is_empty())
        return;
    const FrameSource& source = *frames_.get(0).source;
    if (!source.file())
        return;
    // A chapter becomes a marker at the first frame that starts at its time.
    const std::vector<Chapter> chapters = read_file_chapters(*source.file(), source.id3v2_size());
    std::vector<MarkerRecord> taken;
    // The limit counts the markers already held plus those taken so far; chapters beyond it are
    // left out.
    for (std::size_t k = 0; k < chapters.size() && markers_.size() + taken.size() < kMaxDocumentMarkers; ++k) {
        const Chapter& chapter = chapters[k];
        if (is_written_lead_in(k, chapter.start_ms, chapter.title, chapters.size()))
            continue;
        MarkerRecord marker;
        // A chapter later than the last frame's start finds no frame, and the search returns the
        // count. With 100 frames that is 100, and the minimum puts the marker on frame 99.
        marker.position = static_cast<std::int32_t>(std::min(FirstFrameStartingAt(chapter.start_ms), frames_.last_index()));
        set_marker_name(marker, chapter.title);
        taken.push_back(marker);
    }
    markers_.append(taken);
}

// A run is a stretch of the document whose frames also follow one another in the same source.
// Source frames 5, 6, 7, 20, 21 give two runs: 5 to 7 at document places 0 to 2, and 20 to 21 at
// places 3 to 4. Call it after any change to which frames are listed or their order; a change of
// level alone leaves the runs as they are.
void CSondrelDoc::BuildSegments()
{
    segments_.clear();
    const std::uint32_t n = frames_.count();
    for (std::uint32_t i = 0; i < n; ++i) {
        const FrameRef& ref = frames_.get(i);
        if (!segments_.empty()) {
            Segment& run = segments_.back();
            if (run.source == ref.source && ref.index == run.lastFrame + 1) {
                run.lastFrame = ref.index;
                run.lastDocIndex = i;
                run.count = run.lastFrame - run.firstFrame + 1;
                continue;
            }
        }
        segments_.push_back({ref.source, ref.index, ref.index, i, i, 1});
    }
    // Only now, when the runs are complete, do they name the sources still in use.
    frames_.drop_unused_sources(segments_);
    BuildRunningTimes();
}

void CSondrelDoc::BuildRunningTimes()
{
    // Each frame's end is the running sum of the durations before it, added
    // in order and truncated, as a scan of the saved file will count it: so
    // a frame has one time in the editor, on the command line, in chapters
    // and cue sheets, before a save and after.
    const std::uint32_t n = frames_.count();
    end_ms_.resize(n);
    double running = 0.0;
    std::uint32_t rate = 0;
    const FrameSource* source = nullptr;
    double duration = 0.0;
    one_rate_ = true;
    for (std::uint32_t i = 0; i < n; ++i) {
        const FrameRef& ref = frames_.get(i);
        // The duration is worked out again only where the rate or the source changes. The source
        // counts too, since the layer comes from it and also sets the duration.
        if (ref.source->sample_rate(ref.index) != rate || ref.source != source) {
            // A rate of 0 stands for no frame seen yet, so the first frame cannot break the rule.
            // Once a second rate turns up the flag stays false: 44100, 44100, 48000 clears it at
            // the third frame.
            one_rate_ = one_rate_ && (rate == 0 || ref.source->sample_rate(ref.index) == rate);
            rate = ref.source->sample_rate(ref.index);
            source = ref.source;
            duration = frame_duration_ms(rate, source->get_layer());
        }
        running += duration;
        // Only the stored value is truncated; the sum keeps its fraction. Nine frames of 26.122 ms
        // end at 235 ms, where adding nine truncated durations would give 234.
        end_ms_[i] = static_cast<std::uint32_t>(std::trunc(running));
    }
}

// The heard length in milliseconds: all frames, less the unheard samples at the start of the first
// run and at the end of the last. Joins between runs take nothing off.
std::uint32_t CSondrelDoc::GetPlayingLength() const
{
    const std::uint32_t n = frames_.count();
    if (n == 0 || segments_.empty())
        return 0;
    const Segment& first = segments_.front();
    const Segment& last = segments_.back();
    const std::uint32_t first_rate = first.source->sample_rate(first.firstFrame);
    const std::uint32_t last_rate = last.source->sample_rate(last.lastFrame);
    auto samples_of = [this](std::uint32_t rate) { return frame_samples(rate, GetLayerCode()); };
    const std::uint32_t before = unheard_before(*first.source, first.firstFrame, samples_of(first_rate));
    const std::uint32_t after = unheard_after(*last.source, last.lastFrame, samples_of(last_rate));
    // With one rate the sum is exact: 100 frames of 1152 samples at 44100 Hz less 1200 trimmed are
    // 114000 samples, which give 2585 ms. Adding half the rate before the division rounds to the
    // nearest.
    if (one_rate_ && first_rate > 0) {
        // Counted in samples and rounded once, as a decode gives them out.
        const std::uint64_t frames_samples = std::uint64_t{n} * samples_of(first_rate);
        const std::uint64_t trimmed = std::uint64_t{before} + after;
        // The numbers are unsigned, so a trim longer than the audio must give 0 here and not wrap
        // round.
        const std::uint64_t played = frames_samples > trimmed ? frames_samples - trimmed : 0;
        return static_cast<std::uint32_t>((played * 1000 + first_rate / 2) / first_rate);
    }
    // With mixed rates each end is trimmed at its own rate, and a rate of 0 trims nothing. The
    // result is held at 0 or above before it is made unsigned.
    const double trimmed_ms = (first_rate ? 1000.0 * before / first_rate : 0) + (last_rate ? 1000.0 * after / last_rate : 0);
    return static_cast<std::uint32_t>(std::max(0.0, std::round(GetTimeAt(n) - trimmed_ms)));
}

// Packs two things into one value: the level, brought into the range a gain can have, and the edit
// point bit. ref.level itself may lie outside that range, see ChangeLevels.
std::uint16_t CSondrelDoc::GetFrameLevel(std::uint32_t i) const
{
    if (frames_.is_empty())
        return 0;
    const FrameRef& ref = frames_.get(i);
    // Silence stays silence whatever its gains, as the frame's level says.
    const int level = ref.source_level() == 0 ? 0 : std::clamp<int>(ref.level, 0, kLargestGlobalGain);
    return static_cast<std::uint16_t>(level | (ref.boundary ? kEditPointBit : 0));
}

// How far a frame was raised or lowered against its source: level 184 over a source level of 180
// gives 4. It uses the unclamped level, so steps beyond the range are counted too.
int CSondrelDoc::GetGainSteps(std::uint32_t i) const
{
    return frames_.is_empty() ? 0 : frames_.get(i).level - frames_.get(i).source_level();
}

// The common part of gain changes and fades. steps_of is given the distance from first, not the
// document index, and returns the steps to add. A refused call leaves no step in the history.
template <typename StepsOf>
bool CSondrelDoc::ChangeLevels(std::uint32_t first, std::uint32_t last, StepsOf steps_of)
{
    if (!CanEdit() || frames_.is_empty() || first > last || last >= frames_.count())
        return false;
    WaitCursor wait(host_);
    // Must come before the loop, because it copies the levels that the loop overwrites.
    PushUndo(UndoKind::LevelsChanged, first, last - first + 1);
    // Far enough below 0 that every gain is 0, far enough above 255 that
    // every gain is 255: a level beyond changes nothing more.
    constexpr int kLowest = -kLargestGlobalGain;
    constexpr int kHighest = 2 * kLargestGlobalGain;
    for (std::uint32_t i = first; i <= last; ++i) {
        FrameRef ref = frames_.get(i);
        // Levels outside 0 to 255 are kept, so that a change can be taken back by its opposite: 10
        // lowered by 20 becomes -10, and raised by 20 is 10 again. Stopping at 0 would have made
        // it 20.
        ref.level = static_cast<std::int16_t>(std::clamp(ref.level + steps_of(i - first), kLowest, kHighest));
        frames_.set(i, ref);
    }
    // No BuildSegments here: runs and times do not depend on levels.
    SetModifiedFlag();
    return true;
}

// Zero steps are refused before ChangeLevels, so they add no empty step to the history.
bool CSondrelDoc::ChangeGain(std::uint32_t first, std::uint32_t last, int steps)
{
    return steps != 0 && ChangeLevels(first, last, [steps](std::uint32_t) { return steps; });
}

// floor_steps is the change at the quiet end and must be negative; the loud end gets 0. Over
// frames 10 to 14 with -8, a fade in adds -8, -6, -4, -2, 0 and a fade out the reverse. At least
// two frames are needed, which also keeps span from being 0.
bool CSondrelDoc::ApplyFade(std::uint32_t first, std::uint32_t last, Fade fade, int floor_steps)
{
    if (floor_steps >= 0 || last <= first)
        return false;
    const double span = last - first;
    return ChangeLevels(first, last, [&](std::uint32_t k) {
        const double towards_full = fade == Fade::in ? k / span : (span - k) / span;
        return static_cast<int>(std::lround(floor_steps * (1.0 - towards_full)));
    });
}

// Only counts, so the caller can know before a change. Steps are added to the present level, not
// the source's: with a largest gain of 255, a frame at 250 is counted for 6 steps but not for 5.
// Silent frames cannot clip, and a last beyond the list is cut short.
std::uint32_t CSondrelDoc::FramesClippedBy(std::uint32_t first, std::uint32_t last, int steps) const
{
    std::uint32_t clipped = 0;
    for (std::uint32_t i = first; i <= last && i < frames_.count(); ++i)
        if (frames_.get(i).source_level() > 0 && frames_.get(i).level + steps > kLargestGlobalGain)
            ++clipped;
    return clipped;
}

// Rate, channel mode and bitrate are asked of the source by the frame's index there, which differs
// from its place i in the document after an edit.
std::uint32_t CSondrelDoc::GetFrameSampleRate(std::uint32_t i) const
{
    return frames_.is_empty() ? 0 : frames_.get(i).source->sample_rate(frames_.get(i).index);
}

std::uint16_t CSondrelDoc::GetFrameMode(std::uint32_t i) const
{
    return frames_.is_empty() ? 0 : frames_.get(i).source->channel_mode(frames_.get(i).index);
}

std::uint16_t CSondrelDoc::GetFrameBitrate(std::uint32_t i) const
{
    return frames_.is_empty() ? 0 : frames_.get(i).source->bitrate(frames_.get(i).index);
}

// The start of frame i, which is the end of the frame before it. An i equal to the count, or
// beyond it, gives the end of the document, so GetTimeAt(count) is its whole length.
std::uint32_t CSondrelDoc::GetTimeAt(std::uint32_t i) const
{
    if (i == 0 || end_ms_.empty())
        return 0;
    return end_ms_[std::min<std::size_t>(i, end_ms_.size()) - 1];
}

// Binary search for the first frame at or after from whose start is not before ms. With starts at
// 0, 26, 52 and 78, both 30 and 52 give frame 2. If no frame starts that late the result is the
// frame count, which callers must check.
std::uint32_t CSondrelDoc::FirstFrameStartingAt(std::uint64_t ms, std::uint32_t from) const
{
    // Start times rise with the index.
    std::uint32_t lo = from;
    std::uint32_t hi = GetFrameCount();
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        if (GetTimeAt(mid) < ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The end time is excluded, so ranges that meet share no frame: with starts at 0, 26, 52 and 78,
// the range 26 to 78 gives frames 1 to 2, and frame 3 falls to the next.
std::optional<CSondrelDoc::FrameSpan> CSondrelDoc::FramesStartingIn(std::uint64_t start_ms, std::uint64_t end_ms) const
{
    const std::uint32_t first = FirstFrameStartingAt(start_ms);
    // Searching from first on means that an end before the start gives after equal to first, and
    // so no span.
    const std::uint32_t after = FirstFrameStartingAt(end_ms, first);
    if (first >= GetFrameCount() || after <= first)
        return std::nullopt;
    return FrameSpan{first, after - 1};
}

// The first frame's source answers for the whole list, as CheckPaste and AppendRuns refuse another
// layer. An empty document has no layer and gives 0xFFFF.
std::uint16_t CSondrelDoc::GetLayerCode() const
{
    return frames_.is_empty() ? 0xFFFF : frames_.get(0).source->get_layer();
}

std::uint16_t CSondrelDoc::GetVersionCode() const
{
    return frames_.is_empty() ? 0xFFFF : frames_.get(0).source->get_version();
}

// Leaves name as it was if there is no marker k.
void CSondrelDoc::GetMarkerName(std::uint32_t k, std::string& name) const
{
    if (k < markers_.size())
        name = markers_[k].name;
}

bool CSondrelDoc::AddMarker(std::uint32_t frame, const std::string& name)
{
    return AddMarkers({{frame, name}});
}

bool CSondrelDoc::RenameMarker(std::uint32_t k, const std::string& name)
{
    if (!CanEdit() || k >= markers_.size())
        return false;
    // The step's place is unsigned, so a negative position is raised to 0 first. The count is 0
    // because no frames are touched; what the step restores is the marker list that PushUndo
    // copies.
    PushUndo(UndoKind::MarkersChanged, static_cast<std::uint32_t>(std::max(markers_[k].position, 0)), 0);
    markers_.rename(k, name);
    SetModifiedFlag();
    host_.UpdateAllViews();
    return true;
}

bool CSondrelDoc::DeleteMarker(std::uint32_t k)
{
    if (!CanEdit() || k >= markers_.size())
        return false;
    PushUndo(UndoKind::MarkersChanged, static_cast<std::uint32_t>(std::max(markers_[k].position, 0)), 0);
    markers_.erase(k);
    SetModifiedFlag();
    host_.UpdateAllViews();
    return true;
}

// All or nothing: the frames and the limit are checked before the first marker is set.
bool CSondrelDoc::AddMarkers(const std::vector<std::pair<std::uint32_t, std::string>>& added)
{
    // Markers say where things are, so they may be set while the document
    // plays. A frame holds one marker: one that has one already keeps it.
    // Not while a job runs: a save would call the marker saved.
    if (busy_)
        return false;
    for (const auto& added_one : added)
        if (added_one.first >= frames_.count())
            return false;
    const std::vector<DocumentMarkers::Named> fresh = markers_.fresh(added);
    if (added.empty() || markers_.size() + fresh.size() > kMaxDocumentMarkers)
        return false;
    // Every frame asked for has its marker already: that is a success, but with no step in the
    // history and no modified flag.
    if (fresh.empty())
        return true;
    PushUndo(UndoKind::MarkersChanged, fresh.front().first, 0);
    markers_.add(fresh);
    SetModifiedFlag();
    host_.UpdateAllViews();
    return true;
}

bool CSondrelDoc::MoveMarker(std::uint32_t k, std::uint32_t frame)
{
    if (!CanEdit() || k >= markers_.size() || frame >= frames_.count())
        return false;
    // The target frame has a marker. If it is marker k itself there is nothing to do and the call
    // succeeds; another marker there is not overwritten.
    if (const auto there = MarkerAt(frame))
        return *there == k;
    PushUndo(UndoKind::MarkersChanged, frame, 0);
    markers_.move(k, frame);
    SetModifiedFlag();
    host_.UpdateAllViews();
    return true;
}

std::optional<std::uint32_t> CSondrelDoc::MarkerAt(std::uint32_t frame) const
{
    return markers_.at(frame);
}

std::optional<std::uint32_t> CSondrelDoc::NextMarker(std::uint32_t frame, bool forward) const
{
    return markers_.next(frame, forward);
}

// Replaces the whole list, unlike AddMarkers, and pushes no undo step. Nothing changes if one of
// the frames does not exist.
bool CSondrelDoc::SetMarkers(const std::vector<std::pair<std::uint32_t, std::string>>& markers)
{
    if (markers.size() > kMaxDocumentMarkers)
        return false;
    for (const auto& marker : markers)
        if (marker.first >= frames_.count())
            return false;
    markers_.assign(markers);
    SetModifiedFlag();
    return true;
}

// Takes frames first to last out of the list and moves the markers with it. The callers record the
// frames before and rebuild the segments after. Removing 3 to 5 of 10 flags frames 2 and 6 as
// edges of the cut, moves 6 to 9 down to 3 to 6, and cuts the list to 7.
void CSondrelDoc::RemoveFrames(std::uint32_t first, std::uint32_t last)
{
    const std::uint32_t count = frames_.count();
    if (first > last || last >= count)
        return;
    const std::uint32_t n = last - first + 1;
    if (first > 0)
        frames_.set_boundary(first - 1, true);
    // Flagged while it still has its old index; the flag then moves down with the frame.
    if (last < frames_.last_index())
        frames_.set_boundary(last + 1, true);
    // Upwards, so each frame is read before its place is written over.
    for (std::uint32_t i = last + 1; i < count; ++i)
        frames_.set(i - n, frames_.get(i));
    frames_.truncate(count - n);
    // Given in the numbering from before the cut, which is the one the markers still have.
    markers_.frames_removed(first, last);
}

void CSondrelDoc::EraseSelection(std::uint32_t first, std::uint32_t last)
{
    if (!CanEdit() || frames_.is_empty() || first > last || last >= frames_.count())
        return;
    WaitCursor wait(host_);
    PushUndo(UndoKind::FramesRemoved, first, last - first + 1);
    RemoveFrames(first, last);
    SetModifiedFlag();
    BuildSegments();
}

// Keeps only first to last. The tail goes before the head, so that first and last are still right
// for the second cut.
void CSondrelDoc::ClearUnselected(std::uint32_t first, std::uint32_t last)
{
    if (!CanEdit() || frames_.is_empty() || first > last || last >= frames_.count())
        return;
    WaitCursor wait(host_);
    const std::uint32_t last_index = frames_.last_index();
    // Pushed even with a count of 0, when the selection reaches the last frame, so that the join
    // below has two steps of this edit to work on.
    PushUndo(UndoKind::FramesRemoved, last + 1, last_index - last);
    // Where there is nothing to remove on one side, that end of the selection is still flagged as
    // an edit point.
    if (last < last_index)
        RemoveFrames(last + 1, last_index);
    else
        frames_.set_boundary(last_index, true);
    PushUndo(UndoKind::FramesRemoved, 0, first);
    // Undone newest first, the head goes back before the tail, so the tail's place last + 1 is
    // right again.
    history_.join_newest_to_older();  // one step of the history
    if (first > 0)
        RemoveFrames(0, first - 1);
    else
        frames_.set_boundary(0, true);
    SetModifiedFlag();
    BuildSegments();
}

// Opens a gap of count places at position by growing the list and moving the later frames up. The
// gap still holds old references, so the caller must fill all of it.
void CSondrelDoc::move_up(std::uint32_t position, std::uint32_t count)
{
    const std::uint32_t old_count = frames_.count();
    for (std::uint32_t k = 0; k < count; ++k)
        frames_.append(FrameRef{});
    // From the top down, or frames would be overwritten before they are moved. With 5 frames,
    // position 2 and count 3, frame 4 goes to 7, 3 to 6 and 2 to 5. The decrement inside the test
    // lets the unsigned index stop properly at position 0.
    for (std::uint32_t i = old_count; i-- > position;)
        frames_.set(i + count, frames_.get(i));
}

// Inserts before position; a position equal to the count appends. The layer is not checked here:
// CheckPaste does that for pastes.
void CSondrelDoc::InsertFrames(const ClipboardBlock& block, std::uint32_t position)
{
    const std::uint32_t count = block.frames.count();
    if (count == 0 || !CanEdit() || position > frames_.count())
        return;
    WaitCursor wait(host_);
    PushUndo(UndoKind::FramesInserted, position, count);
    move_up(position, count);
    for (std::uint32_t j = 0; j < count; ++j)
        frames_.set(position + j, block.frames.get(j));
    frames_.set_boundary(position, true);
    frames_.set_boundary(position + count - 1, true);
    markers_.frames_inserted(position, count);
    SetModifiedFlag();
    BuildSegments();
    host_.UpdateAllViews();
}

bool CSondrelDoc::AppendRuns(const CSondrelDoc& from, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs)
{
    // One step for any number of runs, so a cut of thousands of ranges costs
    // in proportion to the frames it keeps (no history: a document being built).
    if (!CanEdit() || from.frames_.is_empty())
        return false;
    if (!frames_.is_empty() && from.GetLayerCode() != GetLayerCode())
        return false;
    for (const auto& [first, last] : runs)
        if (first > last || last >= from.frames_.count())
            return false;
    // Worked out before any frame is added, because the present count is where the first run will
    // start, and because too many markers must refuse the call with nothing changed.
    const std::vector<MarkerRecord> moved = from.markers_.on_runs(runs, frames_.count());
    if (markers_.size() + moved.size() > kMaxDocumentMarkers)
        return false;
    for (const auto& [first, last] : runs) {
        const std::uint32_t start = frames_.count();
        for (std::uint32_t i = first; i <= last; ++i)
            frames_.append(from.frames_.get(i));
        // Both ends of each run become edit points, as after a paste.
        frames_.set_boundary(start, true);
        frames_.set_boundary(frames_.last_index(), true);
    }
    markers_.append(moved);
    SetModifiedFlag();
    BuildSegments();
    return true;
}

// Lets each join move by a frame on either side where fit_seams says so, and returns the joins
// moved with their places in the new list. With fewer than two runs there is no join.
std::vector<CSondrelDoc::MovedJoin> CSondrelDoc::FitJoins()
{
    if (!CanEdit() || segments_.size() < 2)
        return {};
    std::vector<SourceRange> ranges;
    for (const Segment& s : segments_)
        ranges.push_back(source_range(s));
    const std::vector<SeamMove> moves = fit_seams(ranges);
    if (moves.empty())
        return {};
    // One step: undone, the list and the markers are as they were.
    UndoRecord& step = history_.push(UndoKind::FramesReplaced, 0, frames_.count());
    // Filled by hand, since PushUndo copies only removed frames or changed levels. The whole list
    // is kept because frames may come and go at many places.
    step.markers = markers_.records();
    step.frames = frames_;
    std::vector<int> start_by(segments_.size(), 0);
    std::vector<int> end_by(segments_.size(), 0);
    // A join has the number of the run after it, so its moves belong to the start of that run and
    // the end of the one before.
    for (const SeamMove& m : moves) {
        start_by[m.join] = m.start_by;
        end_by[m.join - 1] = m.end_by;
    }
    // A frame taken in at a run's end changes level as its neighbour did.
    auto neighbour = [](const FrameRef& next_to, std::uint32_t index) {
        FrameRef ref = next_to;
        ref.index = index;
        // The new frame keeps its own source level and takes over the neighbour's steps: beside a
        // frame raised from 180 to 186, one with a source level of 170 gets 176.
        ref.level = static_cast<std::int16_t>(ref.source->level(index) + (next_to.level - next_to.source_level()));
        return ref;
    };
    FrameList rebuilt;
    std::vector<MovedJoin> moved;
    std::size_t next_move = 0;
    for (std::size_t k = 0; k < segments_.size(); ++k) {
        const Segment& s = segments_[k];
        const std::uint32_t start = rebuilt.count();
        // Works only if the moves come in the order of their joins, since next_move goes on only
        // when run k is the one it names.
        if (next_move < moves.size() && moves[next_move].join == k)
            moved.push_back({start, moves[next_move++]});
        // The markers on the run's frames stay on them (see below).
        const std::uint32_t from = s.firstDocIndex + (start_by[k] > 0 ? 1u : 0u);
        const std::uint32_t to = s.lastDocIndex - (end_by[k] < 0 ? 1u : 0u);
        if (start_by[k] < 0)
            rebuilt.append(neighbour(frames_.get(s.firstDocIndex), s.firstFrame - 1));
        for (std::uint32_t i = from; i <= to; ++i)
            rebuilt.append(frames_.get(i));
        if (end_by[k] > 0)
            rebuilt.append(neighbour(frames_.get(s.lastDocIndex), s.lastFrame + 1));
        rebuilt.set_boundary(start, true);
        rebuilt.set_boundary(rebuilt.last_index(), true);
    }
    // Markers from the end back, so each change's position still holds. One
    // on a frame let go moves to the frame after it, unless that has one.
    auto let_go = [this](std::uint32_t frame) {
        if (const auto k = markers_.at(frame); k && !markers_.at(frame + 1))
            markers_.move(*k, frame + 1);
        markers_.frames_removed(frame, frame);
    };
    // markers_ still counts in the old list, as do the runs' document indices. For the same reason
    // each run's end is handled before its start.
    for (std::size_t k = segments_.size(); k-- > 0;) {
        const Segment& s = segments_[k];
        if (end_by[k] > 0)
            markers_.frames_inserted(s.lastDocIndex + 1, 1);
        else if (end_by[k] < 0)
            let_go(s.lastDocIndex);
        if (start_by[k] > 0)
            let_go(s.firstDocIndex);
        else if (start_by[k] < 0)
            markers_.frames_inserted(s.firstDocIndex, 1);
    }
    // Last, since both loops above read the old list or the runs that index it.
    frames_ = std::move(rebuilt);
    SetModifiedFlag();
    BuildSegments();
    return moved;
}

// The history holds the flag as a state. ApplyStep brings back the state stored with a step, so
// undo and redo change the flag too.
void CSondrelDoc::SetModifiedFlag(bool modified)
{
    if (modified)
        history_.changed();
    else
        history_.saved();
}

// Call it before the change, as it copies what is about to be lost: the frames for a removal, the
// levels for a level change. An insertion needs only its place and count. The whole marker list is
// kept for every kind.
void CSondrelDoc::PushUndo(UndoKind kind, std::uint32_t start, std::uint32_t count)
{
    UndoRecord& record = history_.push(kind, start, count);
    if (kind == UndoKind::FramesRemoved)
        for (std::uint32_t i = start; i < start + count && i < frames_.count(); ++i)
            record.frames.append(frames_.get(i));
    if (kind == UndoKind::LevelsChanged)
        for (std::uint32_t i = start; i < start + count && i < frames_.count(); ++i)
            record.levels.push_back(frames_.get(i).level);
    record.markers = markers_.records();
}

// Carries out one step and returns its inverse, which the history can apply to go the other way.
// The step is used up: its markers, and the frames of a replaced list, are moved out of it.
// last_step_ is set to the frames concerned.
std::unique_ptr<UndoRecord> CSondrelDoc::ApplyStep(UndoRecord& step)
{
    auto inverse = std::make_unique<UndoRecord>();
    inverse->start = step.start;
    inverse->markers = markers_.records();
    inverse->state = history_.state();
    if (step.kind == UndoKind::FramesReplaced) {
        inverse->kind = UndoKind::FramesReplaced;
        inverse->frames = std::move(frames_);
        frames_ = std::move(step.frames);
        last_step_ = {0, 0, false};
    } else if (step.kind == UndoKind::MarkersChanged) {
        // Nothing more to do here: the marker list is exchanged for every kind below.
        inverse->kind = UndoKind::MarkersChanged;
        last_step_ = {step.start, step.start, false};
    } else if (step.kind == UndoKind::LevelsChanged) {
        inverse->kind = UndoKind::LevelsChanged;
        inverse->count = step.count;
        // Exchanges levels one by one, so the inverse holds those from before this step.
        for (std::uint32_t k = 0; k < step.levels.size(); ++k) {
            FrameRef ref = frames_.get(step.start + k);
            inverse->levels.push_back(ref.level);
            ref.level = step.levels[k];
            frames_.set(step.start + k, ref);
        }
        last_step_ = {step.start, step.start + (step.count > 0 ? step.count - 1 : 0), step.count > 0};
    } else if (step.kind == UndoKind::FramesRemoved) {
        // The frames go back in, and taking them out again is the step back.
        const std::uint32_t count = step.frames.count();
        // Opens the gap that the loop below fills with the recorded frames.
        move_up(step.start, count);
        for (std::uint32_t j = 0; j < count; ++j)
            frames_.set(step.start + j, step.frames.get(j));
        inverse->kind = UndoKind::FramesInserted;
        inverse->count = count;
        last_step_ = {step.start, step.start + (count > 0 ? count - 1 : 0), count > 0};
    } else {
        inverse->kind = UndoKind::FramesRemoved;
        inverse->count = step.count;
        // Copied before RemoveFrames, as the inverse must be able to put them back.
        for (std::uint32_t i = step.start; i < step.start + step.count && i < frames_.count(); ++i)
            inverse->frames.append(frames_.get(i));
        if (step.count > 0)
            RemoveFrames(step.start, step.start + step.count - 1);
        // The place can lie beyond the list if the end was cut off: taking 7 to 9 out of 10 frames
        // leaves 7, so the place becomes 6.
        const std::uint32_t at = std::min(step.start, frames_.count() > 0 ? frames_.last_index() : 0);
        last_step_ = {at, at, false};
    }
    // After the frames, because RemoveFrames shifts markers too; the recorded list then replaces
    // whatever that left.
    markers_.assign(std::move(step.markers));
    history_.return_to(step.state);
    BuildSegments();
    return inverse;
}

bool CSondrelDoc::Undo()
{
    if (!CanEdit() || !history_.can_undo())
        return false;
    WaitCursor wait(host_);
    return history_.undo([this](UndoRecord& step) { return ApplyStep(step); });
}

void CSondrelDoc::Redo()
{
    if (!CanEdit() || !history_.can_redo())
        return;
    WaitCursor wait(host_);
    history_.redo([this](UndoRecord& step) { return ApplyStep(step); });
}

void CSondrelDoc::ReleaseClipboardContent()
{
    if (auto block = clipboard_.current())
        block->release_content();
}

// Puts references to the frames on the clipboard, not audio. The former block is released and
// leaves the registry whatever the range is; a bad range places a block with count 0, which
// CanPaste and CheckPaste take as nothing to paste.
void CSondrelDoc::CopyToClipboard(std::uint32_t first, std::uint32_t last)
{
    ClipboardRegistry& registry = clipboard_.registry();
    // Read first, as place below gives the clipboard a new token.
    const std::uint64_t old_token = clipboard_.token();
    ReleaseClipboardContent();
    registry.remove(old_token);
    auto block = std::make_shared<ClipboardBlock>();
    if (!frames_.is_empty() && first <= last && last < frames_.count()) {
        WaitCursor wait(host_);
        block->count = last - first + 1;
        for (std::uint32_t i = first; i <= last; ++i)
            block->frames.append(frames_.get(i));
    }
    block->layer = GetLayerCode();
    clipboard_.place(registry.add(std::move(block)));
}

bool CSondrelDoc::CanPaste() const
{
    if (!CanEdit())
        return false;
    const auto block = clipboard_.current();
    return block && block->count > 0;
}

// Judges a paste and changes nothing. An empty document takes any block, since there is nothing to
// differ from.
CSondrelDoc::PasteCheck CSondrelDoc::CheckPaste(std::uint32_t cursor) const
{
    const auto block = clipboard_.current();
    if (!block || block->count == 0)
        return {PasteCheck::Kind::nothing, {}};
    if (frames_.is_empty())
        return {PasteCheck::Kind::fits, {}};
    if (block->layer != kLayerCodeIII && block->layer != kLayerCodeII)
        return {PasteCheck::Kind::nothing, {}};
    if (block->layer != GetLayerCode())
        return {PasteCheck::Kind::refused, "Another MPEG layer\nIt cannot be inserted."};
    // Many players stop at a change of rate or channel mode: ask first.
    const FrameRef& in = block->frames.get(0);
    // The first pasted frame is compared with the one at the cursor. A cursor after the end is
    // compared with the last frame.
    const std::uint32_t at = std::min(cursor, frames_.last_index());
    const std::uint32_t rate = in.source->sample_rate(in.index);
    const bool mono = in.source->channel_mode(in.index) == kChannelModeMono;
    const std::uint32_t doc_rate = GetFrameSampleRate(at);
    const bool doc_mono = GetFrameMode(at) == kChannelModeMono;
    if (rate == doc_rate && mono == doc_mono)
        return {PasteCheck::Kind::fits, {}};
    return {PasteCheck::Kind::asks, "The frames to paste are " + rate_and_channels_text(rate, mono) +
                                        ", the document is " + rate_and_channels_text(doc_rate, doc_mono) +
                                        ".\nMany players fail on a file that changes.\nOK to insert?"};
}

// An answer of asks does not stop the paste here: the caller calls CheckPaste and puts the
// question first. Returns the number of frames pasted, 0 if there was nothing or it was refused.
std::uint32_t CSondrelDoc::PasteFromClipboard(std::uint32_t cursor)
{
    const PasteCheck check = CheckPaste(cursor);
    if (check.kind == PasteCheck::Kind::nothing || check.kind == PasteCheck::Kind::refused)
        return 0;
    const auto block = clipboard_.current();
    InsertFrames(*block, std::min(cursor, frames_.count()));
    return block->count;
}

// Without this call StartPlayback returns false, and stop, pause and resume have no player to
// reach. The callback holds this document, so the player must not outlive it.
void CSondrelDoc::AttachAudio(WaveOutput& output, Settings& settings)
{
    player_ = std::make_unique<DocumentPlayer>(host_, output, settings, [this] { OnPlaybackEndHook(); });
}

bool CSondrelDoc::PlayRange(std::uint32_t first, std::uint32_t last)
{
    return StartPlayback([&](PlayPlan& plan, PlaySegment& segment) { return plan.StartRange(first, last, segment); });
}

bool CSondrelDoc::PlayUnselected(std::uint32_t a, std::uint32_t b)
{
    return StartPlayback([&](PlayPlan& plan, PlaySegment& segment) { return plan.StartUnselected(a, b, segment); });
}

// start picks the first segment to play from a fresh plan; if it finds none, the player is not
// touched.
bool CSondrelDoc::StartPlayback(const std::function<bool(PlayPlan&, PlaySegment&)>& start)
{
    if (!player_)
        return false;
    auto plan = std::make_unique<PlayPlan>(frames_, segments_);
    PlaySegment first;
    if (!start(*plan, first))
        return false;
    plan->SetLoop(&loop_, play_turns_);
    // Set before Play, so that an end reported before Play returns is not overwritten by a late
    // true. A failed start takes it back.
    isPlaying = true;
    if (!player_->Play(std::move(plan), first)) {
        isPlaying = false;
        return false;
    }
    return true;
}

void CSondrelDoc::StopPlayback()
{
    if (player_)
        player_->Stop();
    isPlaying = false;
}

void CSondrelDoc::PausePlayback()
{
    if (player_)
        player_->Pause();
}

void CSondrelDoc::ResumePlayback()
{
    if (player_)
        player_->Resume();
}

void CSondrelDoc::OnPlaybackEndHook()
{
    // Cleared before the host is told, so a host that looks at the flag sees playback as ended.
    isPlaying = false;
    host_.PlaybackEnded();
}

Result<std::unique_ptr<ByteSink>> CSondrelDoc::CreateSaveSink(const std::string& target)
{
    Result<std::unique_ptr<FileSink>> sink = FileSink::create(target);
    if (!sink)
        return Result<std::unique_ptr<ByteSink>>::failure_of(sink);
    return {sink.take()};
}

std::vector<ChapterMark> CSondrelDoc::ChaptersIn(std::uint32_t first, std::uint32_t last) const
{
    return markers_.chapters_in(first, last);
}

std::vector<ChapterMark> CSondrelDoc::SavedChapters() const
{
    return markers_.saved_chapters(frames_.is_empty() ? 0 : frames_.last_index());
}

std::vector<Segment> CSondrelDoc::SegmentsOf(std::uint32_t first, std::uint32_t last) const
{
    return runs_within(segments_, first, last);
}

FramesSnapshot CSondrelDoc::Snapshot() const
{
    return {frames_, segments_};
}

// Writes some of the frames to a file of their own. The document's list, path, history and
// modified flag stay as they are; only the save error and the cancelled flag are set.
bool CSondrelDoc::SavePart(std::uint32_t first, std::uint32_t last, const std::string& target, const PartTags& part)
{
    save_error_.clear();
    save_cancelled_ = false;
    Result<std::unique_ptr<ByteSink>> opened = OpenPart(first, last, target);
    if (!opened) {
        save_error_ = opened.error();
        return false;
    }
    const std::unique_ptr<ByteSink> sink = opened.take();
    const WrittenFrames written = WritePartFrames(first, last, *sink, target, part);
    save_cancelled_ = written.cancelled;
    save_error_ = written.cancelled ? "the split was cancelled" : written.error;
    // WritePartFrames leaves the sink open, so finishing it falls to this method, and a failure to
    // finish makes the whole save fail.
    if (written.ok && !sink->finish()) {
        save_error_ = sink_failure(*sink, target);
        return false;
    }
    return written.ok;  // an unfinished sink takes its temporary file with it
}

Result<std::unique_ptr<ByteSink>> CSondrelDoc::OpenPart(std::uint32_t first, std::uint32_t last, const std::string& target)
{
    using Opened = Result<std::unique_ptr<ByteSink>>;
    if (first > last || last >= frames_.count())
        return Opened::failure("no such frames: " + std::to_string(first) + " to " + std::to_string(last));
    Opened created = CreateSaveSink(target);
    if (!created)
        return Opened::failure("cannot write '" + target + "': " + created.error());
    return created;
}

// Passes no source to be filled, as the document does not go on with the written part. Runs and
// chapters are cut to the same range.
WrittenFrames CSondrelDoc::WritePartFrames(std::uint32_t first, std::uint32_t last, ByteSink& sink,
                                           const std::string& target, const PartTags& part)
{
    return write_document_frames({&frames_, SegmentsOf(first, last), first, ChaptersIn(first, last), part}, sink, target,
                                 nullptr, job_, SinkEnd::leave_open);
}

// Call it before RunScan. A document whose loader is limited is refused by OnSaveDocument.
void CSondrelDoc::LimitScan(std::uint64_t ms, std::uint32_t frames)
{
    loader_.limit(ms, frames);
}

// Makes the document refer to the saved file's frames. The source must have its file and layer set
// before, because BuildSegments computes the times from them.
void CSondrelDoc::TakeSavedFrames(const std::shared_ptr<FrameSource>& saved, const std::vector<std::uint32_t>& carriers_before)
{
    // The history stays. Where the save added carriers, the places its steps
    // name moved: undoing the save's frames first puts the list back as
    // they knew it (one step with the edit before it); what was undone can
    // no longer be redone.
    FrameList before = std::move(frames_);
    frames_ = FrameList{};
    if (!carriers_before.empty()) {
        history_.clear_redo();
        auto record = std::make_unique<UndoRecord>();
        record->kind = UndoKind::FramesReplaced;
        record->markers = markers_.records();
        record->frames = std::move(before);
        history_.push_joined(std::move(record));
    }
    // A carrier the save had to add is a frame of the saved file: the
    // markers behind it move up with their frames.
    markers_.carriers_added(carriers_before);
    // The gains are now in the saved frames, so each level starts equal to its source's and
    // GetGainSteps gives 0. Edit points are cleared, and as the indices follow one another in one
    // source, BuildSegments makes a single run.
    for (std::uint32_t i = 0; i < saved->frame_count(); ++i)
        frames_.append({saved.get(), i, static_cast<std::int16_t>(saved->level(i)), 0});
    ReleaseClipboardContent();
    BuildSegments();
    ++saved_frames_.saves;
    saved_frames_.carriers_before = carriers_before;
}

// Saves the whole document. The three refusals come before the target is created, so they leave
// the disk alone. A failed or cancelled save leaves frames, path and modified flag unchanged.
bool CSondrelDoc::OnSaveDocument(const std::string& target, SaveKind kind)
{
    save_cancelled_ = false;
    save_error_.clear();
    if (busy_) {
        save_error_ = "'" + path_ + "' is busy with another job";
        return false;
    }
    if (loader_.limited()) {
        save_error_ = "only the first part of '" + path_ + "' was read: it cannot be saved whole";
        return false;
    }
    if (segments_.empty()) {
        save_error_ = "nothing to save: the document holds no frames";
        return false;
    }
    Result<std::unique_ptr<ByteSink>> created = CreateSaveSink(target);
    if (!created) {
        save_error_ = "cannot write '" + target + "': " + created.error();
        return false;
    }
    std::unique_ptr<ByteSink> sink = created.take();
    std::shared_ptr<FrameSource> saved = FrameSource::create();
    if (!saved) {
        save_error_ = "out of memory";
        return false;
    }
    WrittenFrames written;
    const FramesToWrite what{&frames_, segments_, 0, SavedChapters(), {}};
    // The job fills written and saved through references, so they are read only after RunJob has
    // returned.
    RunJob("Saving " + file_name(target), frames_.count(),
           [&] { written = write_document_frames(what, *sink, target, saved.get(), job_); });
    sink.reset();  // an unfinished sink takes its temporary file with it
    save_cancelled_ = written.cancelled;
    save_error_ = written.cancelled ? "the save was cancelled" : written.error;
    // A copy ends here: the document keeps its path, its sources and its modified flag.
    if (!written.ok || kind == SaveKind::copy)
        return written.ok;
    // The document is the saved file now, whether or not its frames can
    // be read back from it: a target its owner may write but not read
    // keeps the frames of the sources (still open), which hold the same.
    if (std::shared_ptr<File> file = File::open_for_reading(target).take()) {
        saved->set_path(target);
        saved->set_file(file);
        // Layer and version are asked of the old list, so this must come before TakeSavedFrames
        // replaces it.
        saved->set_layer(GetLayerCode());
        saved->set_version(GetVersionCode());
        saved->set_id3v2_size(id3v2_tag_size(*file));
        saved->set_encoder_info(read_encoder_header(*file));
        TakeSavedFrames(saved, written.carriers_before);
    }
    SetModifiedFlag(false);
    path_ = target;
    host_.UpdateAllViews();
    return true;
}

}  // namespace sondrel
