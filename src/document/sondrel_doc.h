#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/wave_output.h"
#include "document/clipboard.h"
#include "document/document_host.h"
#include "document/document_loader.h"
#include "document/document_markers.h"
#include "document/document_player.h"
#include "document/edit_history.h"
#include "document/frame_ref.h"
#include "stream/seam_fit.h"
#include "document/play_plan.h"
#include "document/settings.h"
#include "document/undo_record.h"
#include "formats/byte_sink.h"
#include "formats/chapter_tag.h"
#include "formats/marker_record.h"
#include "formats/stream_scanner.h"

namespace sondrel {

struct ChapterMark;
struct WrittenFrames;

// What a save is for: the document's own file, or a copy (the Send command's
// temporary file) that leaves the document as it is.
enum class SaveKind { document, copy };

// One edited MPEG audio stream: a list of references to frames of scanned
// source files. No audio bytes are held; edits rearrange references, saving
// writes the referenced frames through the stream writer.
class CSondrelDoc {
public:
    static constexpr std::size_t kUndoSteps = EditHistory::kSteps;

    CSondrelDoc(DocumentHost& host, ClipboardService& clipboard);
    virtual ~CSondrelDoc();
    CSondrelDoc(const CSondrelDoc&) = delete;
    CSondrelDoc& operator=(const CSondrelDoc&) = delete;

    // Opens the file and takes its markers; the frames come with RunScan.
    // Fails when it cannot be opened (OpenProblem says so for the user).
    bool OnOpenDocument(const std::string& path);
    // The scan the view's first update runs; a second call does nothing.
    void RunScan();
    // Why the last open failed; and the whole message for the user:
    // "<path>\ncan't open!\n<why>".
    const std::string& OpenError() const;
    std::string OpenProblem() const;
    // What the user should hear of the scan: why it stopped early (the
    // document is then empty), a stored frame table that was ignored.
    std::vector<std::string> ScanReport() const;
    // What the file the document was opened from is (container, stored table).
    Container GetContainer() const;
    bool UsedStoredTable() const;
    // Why the file's stored frame table was ignored (and the file parsed);
    // empty when it had none or it held.
    const std::string& StoredTableProblem() const;

    // Writes the document in place of target (see FileSink). Allowed while
    // it plays: the playback goes on from what it took at its start.
    bool OnSaveDocument(const std::string& target, SaveKind kind = SaveKind::document);
    // Before RunScan: read frames only until they start at ms or the
    // document holds frames frames. Such a document is the first part of
    // its file, for taking ranges from; it is never saved itself.
    void LimitScan(std::uint64_t ms, std::uint32_t frames);
    // Writes document frames first..last to target as a save does, with the
    // tag's own title and track number and no chapters (a part of a split);
    // the document stays as it is. SaveError says why it failed.
    bool SavePart(std::uint32_t first, std::uint32_t last, const std::string& target, const PartTags& part);
    // A part in two steps, as SavePart takes them, so that parts can be
    // written side by side: the sink in place of its target (failing, saying
    // why, for frames the document does not hold or a target that cannot be
    // written), then frames first..last into it, unfinished; the second may
    // run on any thread while the document is not edited, and changes
    // nothing of it.
    Result<std::unique_ptr<ByteSink>> OpenPart(std::uint32_t first, std::uint32_t last, const std::string& target);
    WrittenFrames WritePartFrames(std::uint32_t first, std::uint32_t last, ByteSink& sink, const std::string& target,
                                  const PartTags& part);
    // Whether the last save or part failed because the user said Cancel.
    bool SaveCancelled() const { return save_cancelled_; }
    // Why the last save failed, for the user: the output's fault
    // ("cannot write 'OUT': No space left on device") or a source's.
    const std::string& SaveError() const { return save_error_; }
    // Why the last scan stopped before the end of the file; empty when it did not.
    const std::string& ScanError() const;
    // Whether the user cancelled the scan (the document then holds nothing).
    bool ScanCancelled() const;

    // Queries (i: document frame index).
    std::uint32_t GetFrameCount() const { return frames_.count(); }
    // GetFrameLevel's level with kEditPointBit set next to an edit point.
    static constexpr std::uint16_t kEditPointBit = 0x8000;
    std::uint16_t GetFrameLevel(std::uint32_t i) const;
    bool IsEditPoint(std::uint32_t i) const { return !frames_.is_empty() && frames_.get(i).boundary != 0; }
    std::uint32_t GetFrameSampleRate(std::uint32_t i) const;
    std::uint16_t GetFrameMode(std::uint32_t i) const;
    std::uint16_t GetFrameBitrate(std::uint32_t i) const;
    // Start time of frame i in ms, 0 <= i <= frame count.
    std::uint32_t GetTimeAt(std::uint32_t i) const;
    // What gapless players play of the document as a save writes it, in ms:
    // its frames less what the first run's source leaves unheard at its
    // start and the last run's at its end (the delay and padding a save
    // states; see StreamWriter).
    std::uint32_t GetPlayingLength() const;
    // The first frame from `from` on whose start time is at least ms; the
    // frame count when there is none.
    std::uint32_t FirstFrameStartingAt(std::uint64_t ms, std::uint32_t from = 0) const;
    // The frames that start in [start_ms, end_ms): what a typed range means,
    // on the command line and in the editor alike. None when no frame starts there.
    struct FrameSpan {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };
    std::optional<FrameSpan> FramesStartingIn(std::uint64_t start_ms, std::uint64_t end_ms) const;
    std::uint16_t GetLayerCode() const;
    std::uint16_t GetVersionCode() const;
    std::uint32_t GetMarkerCount() const { return static_cast<std::uint32_t>(markers_.size()); }
    // Leaves name as it is when k is beyond the last marker.
    void GetMarkerName(std::uint32_t k, std::string& name) const;
    // Puts the markers at document frames (kept in order of position);
    // false, changing nothing, for more than kMaxDocumentMarkers or a frame
    // past the end.
    bool SetMarkers(const std::vector<std::pair<std::uint32_t, std::string>>& markers);
    // Marker edits, each a step of the history (as edits of frames are);
    // false, changing nothing, while playing (adding excepted), past the end
    // or beyond kMaxDocumentMarkers. A frame holds one marker: adding one
    // where there is one leaves that.
    bool AddMarker(std::uint32_t frame, const std::string& name);
    bool AddMarkers(const std::vector<std::pair<std::uint32_t, std::string>>& markers);  // one step
    bool RenameMarker(std::uint32_t k, const std::string& name);
    bool DeleteMarker(std::uint32_t k);
    // Marker k to another frame (not onto another marker).
    bool MoveMarker(std::uint32_t k, std::uint32_t frame);
    // The marker at a frame, and the nearest after (or before) it.
    std::optional<std::uint32_t> MarkerAt(std::uint32_t frame) const;
    std::optional<std::uint32_t> NextMarker(std::uint32_t frame, bool forward) const;


    // Gain changes, each a step of the history (false, changing nothing,
    // when the document cannot be edited or the range is not in it).
    // Frames first..last get steps of global_gain (kGainStepDb each) more.
    bool ChangeGain(std::uint32_t first, std::uint32_t last, int steps);
    // A fade over frames first..last: the gains ramp in whole steps, evenly,
    // from floor_steps (below 0) at the fade's silent end to no change at
    // the other.
    enum class Fade { in, out };
    bool ApplyFade(std::uint32_t first, std::uint32_t last, Fade fade, int floor_steps);
    // How many of frames first..last would reach 255, the largest
    // global_gain, with steps more, and lose the rest of the raise.
    std::uint32_t FramesClippedBy(std::uint32_t first, std::uint32_t last, int steps) const;
    // The steps a gain change has given frame i.
    int GetGainSteps(std::uint32_t i) const;

    // The one question every edit asks, and the command enabling with it:
    // no edit while the document plays, in any of its views.
    bool CanEdit() const { return !isPlaying && !busy_; }

    // Runs a long job (the scan, a save, a split, a measure) through the
    // host, which may run it on a worker thread and wait: meanwhile the
    // document cannot be edited, and Job() tells its progress and takes a
    // Cancel (Job().cancelled() says whether it was).
    void RunJob(const std::string& what, std::uint64_t maximum, const std::function<void()>& job);
    bool IsBusy() const { return busy_; }
    JobProgress& Job() { return job_; }

    // Edits; each does nothing when the document cannot be edited now.
    void EraseSelection(std::uint32_t first, std::uint32_t last);
    void ClearUnselected(std::uint32_t first, std::uint32_t last);
    void InsertFrames(const ClipboardBlock& block, std::uint32_t position);
    void RemoveFrames(std::uint32_t first, std::uint32_t last);
    void PushUndo(UndoKind kind, std::uint32_t start, std::uint32_t count);
    // False when there is nothing to undo or the document cannot be edited.
    bool Undo();
    bool CanUndo() const { return history_.can_undo(); }
    // Does again what Undo took back; a new edit ends what can be redone.
    void Redo();
    bool CanRedo() const { return history_.can_redo(); }
    // Where the last Undo or Redo acted: the frames it put back (selected
    // is true), or the join where it took frames out (first == last).
    struct StepPlace {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        bool selected = false;
    };
    StepPlace LastStepPlace() const { return last_step_; }

    // Appends frames first..last of from for each run, with the markers on
    // them, in one step and without history (a document being built from
    // others); false, changing nothing, for another layer or no such frames.
    bool AppendRuns(const CSondrelDoc& from, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& runs);
    // Moves each join of the document's runs that a save would put a carrier
    // frame at by up to one frame where that spares it (see fitting_move),
    // markers with their frames, in one step. Each move made, with the
    // document frame the run after it now starts at.
    struct MovedJoin {
        std::uint32_t at = 0;
        SeamMove move;
    };
    std::vector<MovedJoin> FitJoins();
    // Clipboard exchange.
    void CopyToClipboard(std::uint32_t first, std::uint32_t last);
    // What a paste at cursor would meet: nothing to paste, frames that fit,
    // frames of another rate or channel mode (text: the question to ask
    // before pasting), or frames of another layer (text: why not).
    struct PasteCheck {
        enum class Kind { nothing, fits, asks, refused };
        Kind kind = Kind::nothing;
        std::string text;
    };
    PasteCheck CheckPaste(std::uint32_t cursor) const;
    // Inserts the clipboard's frames at cursor when the document can be
    // edited (the user has agreed to a question CheckPaste asked); returns
    // how many the clipboard offered (0: none, or another layer).
    std::uint32_t PasteFromClipboard(std::uint32_t cursor);
    // Whether a paste would insert frames: the document may be edited and
    // the clipboard holds frames of this process.
    bool CanPaste() const;
    void ReleaseClipboardContent();

    // Modified: the document differs from what was opened or last saved
    // (an edit and its undo leave it unmodified).
    bool IsModified() const { return history_.modified(); }
    // Modified: a new state no step returns to; not: the current state is the saved one.
    void SetModifiedFlag(bool modified = true);
    const std::string& GetPathName() const { return path_; }
    const std::vector<Segment>& segments() const { return segments_; }
    // The markers on document frames first..last as the chapters of a file
    // that begins at first.
    std::vector<ChapterMark> ChaptersIn(std::uint32_t first, std::uint32_t last) const;
    // The chapters a save writes: the markers', and the lead-in's before them.
    std::vector<ChapterMark> SavedChapters() const;
    // The runs of document frames first..last (a part, a measured range).
    std::vector<Segment> SegmentsOf(std::uint32_t first, std::uint32_t last) const;
    const std::vector<MarkerRecord>& markers() const { return markers_.records(); }
    const FrameRef& frame(std::uint32_t i) const { return frames_.get(i); }
    const FrameList& frames() const { return frames_; }
    // The frames as they stand now, for a job that goes on while they are edited.
    FramesSnapshot Snapshot() const;
    // How many saves have made the document the saved file's frames, and
    // the last one's carriers (the document frame each stands before): its
    // frames then sound as the ones they replaced.
    struct SavedFrames {
        std::uint64_t saves = 0;
        std::vector<std::uint32_t> carriers_before;
    };
    const SavedFrames& LastSavedFrames() const { return saved_frames_; }
    // Playback (after AttachAudio). Frame indexes are document indexes.
    void AttachAudio(WaveOutput& output, Settings& settings);
    bool PlayRange(std::uint32_t first, std::uint32_t last);
    bool PlayUnselected(std::uint32_t selection_first, std::uint32_t selection_last);
    void StopPlayback();
    // Loop mode (the first view's toggle): a playback asks at the end of each
    // turn, so a change reaches the one playing now.
    void SetLoop(bool on) { loop_ = on; }
    bool LoopMode() const { return loop_; }
    // Playbacks from now on play exactly turns turns, whatever loop mode
    // says (the command line's count); 0 leaves it to loop mode.
    void SetPlayTurns(unsigned turns) { play_turns_ = turns; }
    void PausePlayback();
    void ResumePlayback();

    // Set from the start of a playback to its end.
    std::atomic<bool> isPlaying{false};

protected:
    // Where a save writes, in place of target; tests put a failing sink
    // here. Fails, saying why, when it cannot be had.
    virtual Result<std::unique_ptr<ByteSink>> CreateSaveSink(const std::string& target);

private:

    // A plan of the document as it is now, started by start (false: nothing to play).
    bool StartPlayback(const std::function<bool(PlayPlan&, PlaySegment&)>& start);
    void OnPlaybackEndHook();

    void BuildSegments();
    void BuildRunningTimes();
    // A plain file's ID3v2 chapters become its markers.
    void TakeChapters();
    void move_up(std::uint32_t position, std::uint32_t count);
    template <typename StepsOf>
    bool ChangeLevels(std::uint32_t first, std::uint32_t last, StepsOf steps_of);
    // Takes a step back (or forth) and gives the step that takes it again.
    std::unique_ptr<UndoRecord> ApplyStep(UndoRecord& step);
    // The document takes the frames of the file a save wrote.
    void TakeSavedFrames(const std::shared_ptr<FrameSource>& saved, const std::vector<std::uint32_t>& carriers_before);

    DocumentHost& host_;
    ClipboardService& clipboard_;
    DocumentLoader loader_;
    std::string path_;
    FrameList frames_;
    SavedFrames saved_frames_;
    std::vector<Segment> segments_;
    std::vector<std::uint32_t> end_ms_;  // of each document frame: its running end time
    bool one_rate_ = true;               // every frame of one sampling rate
    bool scanned_ = false;
    DocumentMarkers markers_;
    EditHistory history_;
    StepPlace last_step_;
    bool save_cancelled_ = false;
    bool busy_ = false;  // a job runs (read and written on the user's thread)
    JobProgress job_;
    std::string save_error_;
    std::atomic<bool> loop_{false};
    unsigned play_turns_ = 0;
    std::unique_ptr<DocumentPlayer> player_;  // last: it reads loop_ until it stops
};

}  // namespace sondrel
