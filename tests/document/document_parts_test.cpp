/*
 * Tests the pieces a document is made of one at a time: markers, loading, saving, playing and undo
 * history. The loader, saver and player tests use real MP3 fixtures, and the loaded and saved
 * frames are held against libmpg123's decode. Loaded feeds the saver and player tests with a frame
 * list and one run over it, while Steps stands in for the document when history asks for a step to
 * be applied. Playback ends through a callback, so that test waits on a condition variable before
 * it looks at results.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <memory>
#include <string>
#include <vector>

#include "document/document_loader.h"
#include "document/document_markers.h"
#include "document/document_player.h"
#include "document/document_saver.h"
#include "document/edit_history.h"
#include "audio/virtual_output.h"
#include "formats/stream_writer.h"
#include "stream/frame_source.h"
#include "support/mpg123_decode.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

std::vector<std::int32_t> positions(const DocumentMarkers& markers)
{
    std::vector<std::int32_t> p;
    for (const MarkerRecord& m : markers.records())
        p.push_back(m.position);
    return p;
}

// Each name keeps the frame the marker started on, so a marker can still be recognised after edits
// have moved it.
DocumentMarkers markers_at(const std::vector<std::uint32_t>& frames)
{
    std::vector<DocumentMarkers::Named> named;
    for (std::uint32_t f : frames)
        named.emplace_back(f, "at " + std::to_string(f));
    DocumentMarkers markers;
    markers.assign(named);
    return markers;
}

TEST(DocumentMarkers, FollowTheirFramesThroughEveryFrameEdit)
{
    DocumentMarkers m = markers_at({2, 5, 6, 9, 20});
    m.frames_removed(5, 8);  // 5 and 6 go, 9 and 20 move down by four
    EXPECT_EQ(positions(m), (std::vector<std::int32_t>{2, 5, 16}));
    // An insertion at 5 goes before frame 5, so the marker standing on 5 moves to 8 while the one
    // on 2 stays.
    m.frames_inserted(5, 3);  // from 5 on, up by three
    EXPECT_EQ(positions(m), (std::vector<std::int32_t>{2, 8, 19}));
    // Carriers before frames 2 and 8: a marker on such a frame moves with it.
    m.carriers_added({2, 8});
    // A marker moves up by one for each carrier at or before it: 2 becomes 3, but 8 and 19 have
    // two carriers to pass and become 10 and 21.
    EXPECT_EQ(positions(m), (std::vector<std::int32_t>{3, 10, 21}));
    // The first argument is an index, not a frame: the marker at 3 goes to 30 and is then found at
    // index 2, with its name.
    m.move(0, 30);
    EXPECT_EQ(positions(m), (std::vector<std::int32_t>{10, 21, 30}));
    EXPECT_STREQ(m[2].name, "at 2");
}

TEST(DocumentMarkers, OneMarkerAFrameAndNeighboursByPosition)
{
    DocumentMarkers m;
    m.assign(std::vector<MarkerRecord>{});
    std::vector<MarkerRecord> read(3);
    read[0].position = 40;  // as a file may hold them: out of order
    read[1].position = 10;
    read[2].position = 25;
    m.assign(read);
    // Answers are indexes into the records in the order they were read, although the search goes
    // by position: after 10 comes 25, which is record 2, and after 26 comes 40, record 0. A marker
    // on the given frame itself is skipped.
    EXPECT_EQ(m.next(10, true), 2u);
    EXPECT_EQ(m.next(26, true), 0u);
    EXPECT_EQ(m.next(40, false), 2u);
    EXPECT_EQ(m.next(10, false), std::nullopt);
    EXPECT_EQ(m.at(25), 2u);
    EXPECT_EQ(m.at(26), std::nullopt);
    // Frame 10 already has a marker, and of the two entries for 11 the first wins, leaving 11 and
    // 12.
    const auto fresh = m.fresh({{10, "taken"}, {11, "new"}, {11, "twice"}, {12, "new too"}});
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[0], (DocumentMarkers::Named{11, "new"}));
    EXPECT_EQ(fresh[1].first, 12u);
}

TEST(DocumentMarkers, RunsAndChapters)
{
    const DocumentMarkers m = markers_at({12, 30, 45});
    // Runs 10..19 and 40..49 appended from frame 100 on: 12 and 45 come along.
    const std::vector<MarkerRecord> moved = m.on_runs({{10, 19}, {40, 49}}, 100);
    // The runs land back to back: 10..19 becomes 100..109 and 40..49 becomes 110..119, so 12 lands
    // on 102 and 45 on 115. Marker 30 is in neither run and is left out.
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].position, 102);
    EXPECT_EQ(moved[1].position, 115);

    const std::vector<ChapterMark> part = m.chapters_in(20, 50);
    ASSERT_EQ(part.size(), 2u);
    EXPECT_EQ(part[0].document_frame, 10u);  // timed from the part's first frame
    EXPECT_EQ(part[0].title, "at 30");
    // No marker stands on frame 0, so a lead-in chapter is put before the three markers.
    const std::vector<ChapterMark> saved = m.saved_chapters(60);
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0].title, kLeadInName);
    EXPECT_EQ(saved[0].document_frame, 0u);
    EXPECT_EQ(markers_at({0, 30}).saved_chapters(60).size(), 2u);  // a marker at 0 is the first chapter
    std::vector<std::uint32_t> full;
    for (std::uint32_t f = 1; f <= kMaxDocumentMarkers; ++f)
        full.push_back(f);
    EXPECT_EQ(markers_at(full).saved_chapters(300).size(), kMaxDocumentMarkers);  // no room for the lead-in
}

TEST(DocumentLoader, FillsTheListWithEveryFrameAndItsEnds)
{
    const std::string path = test::fixture_path("vbr-xing.mp3");
    DocumentLoader loader;
    std::vector<MarkerRecord> markers;
    ASSERT_TRUE(loader.open(path, markers));
    EXPECT_TRUE(loader.opened());
    FrameList frames;
    JobProgress job;
    job.start(loader.file_bits());
    loader.scan(frames, job, "shown.mp3");
    loader.release_source();
    EXPECT_FALSE(loader.opened());
    EXPECT_EQ(frames.count(), test::decode_with_mpg123(path).frames.size());
    EXPECT_TRUE(loader.scan_error().empty());
    EXPECT_FALSE(loader.cancelled());
    // Only the ends of the file are marked as boundaries; a frame inside it, such as 1, has zero.
    EXPECT_NE(frames.get(0).boundary, 0);
    EXPECT_NE(frames.get(frames.last_index()).boundary, 0);
    EXPECT_EQ(frames.get(1).boundary, 0);
    EXPECT_EQ(frames.get(0).source->get_path(), "shown.mp3");
    EXPECT_EQ(frames.get(5).index, 5u);

    // Cancelled: it stops at the first frame it enters.
    DocumentLoader stopped;
    ASSERT_TRUE(stopped.open(path, markers));
    FrameList few;
    job.start(1);
    job.cancel();
    stopped.scan(few, job, path);
    EXPECT_TRUE(stopped.cancelled());
    EXPECT_EQ(few.count(), 1u);

    DocumentLoader limited;
    ASSERT_TRUE(limited.open(path, markers));
    // The first limit is out of reach, so the count of seven is what ends the scan. limited() is
    // already true before scanning.
    limited.limit(UINT64_MAX, 7);
    EXPECT_TRUE(limited.limited());
    FrameList seven;
    // Starting the job again must clear the cancel above, or this scan would stop after one frame.
    job.start(1);
    limited.scan(seven, job, path);
    EXPECT_EQ(seven.count(), 7u);

    DocumentLoader missing;
    EXPECT_FALSE(missing.open(path + ".gone", markers));
    EXPECT_EQ(missing.open_error(), "No such file or directory");
}

// Loads a file into a list of its own, as one run.
struct Loaded {
    FrameList frames;
    std::vector<Segment> runs;

    explicit Loaded(const std::string& path)
    {
        DocumentLoader loader;
        std::vector<MarkerRecord> markers;
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and can't
        // be used in a constructor.
        EXPECT_TRUE(loader.open(path, markers));
        JobProgress job;
        loader.scan(frames, job, path);
        FrameSource* source = frames.get(0).source;
        // Nothing has been cut yet, so both index pairs cover the same 0..last.
        runs.push_back({source, 0, frames.last_index(), 0, frames.last_index(), frames.count()});
    }
};

TEST(DocumentSaver, WritesTheRunsWithTheirLevelsAndStopsWhenCancelled)
{
    const std::string path = test::fixture_path("cbr-crc.mp3");
    Loaded loaded(path);
    // get() is used here as a copy, so the new level counts only once set() puts it back. Four
    // level steps of 1.5 dB make the six dB expected below.
    FrameRef louder = loaded.frames.get(3);
    louder.level = static_cast<std::int16_t>(louder.level + 4);
    loaded.frames.set(3, louder);
    test::TempFile out;
    JobProgress job;
    job.start(loaded.frames.count());
    auto sink = FileSink::create(out.path()).take();
    const WrittenFrames written =
        write_document_frames({&loaded.frames, loaded.runs, 0, {}, {}}, *sink, out.path(), nullptr, job);
    ASSERT_TRUE(written.ok) << written.error;
    EXPECT_TRUE(written.carriers_before.empty());
    // Progress ends on the index of the last frame, one less than the count the job was started
    // with.
    EXPECT_EQ(job.position(), loaded.frames.last_index());
    const test::Decoded source = test::decode_with_mpg123(path);
    const test::Decoded saved = test::decode_with_mpg123(out.path());
    ASSERT_EQ(saved.frames.size(), source.frames.size());
    EXPECT_EQ(saved.frames[2], source.frames[2]);
    EXPECT_NE(saved.frames[3], source.frames[3]);  // six dB up
    // Layer III's overlapping transform and filterbank carry a change into the sound just after
    // it, so the frames right behind 3 are not compared.
    EXPECT_EQ(saved.frames[6], source.frames[6]);

    test::TempFile cancelled;
    job.cancel();
    auto second = FileSink::create(cancelled.path()).take();
    const WrittenFrames stopped =
        write_document_frames({&loaded.frames, loaded.runs, 0, {}, {}}, *second, cancelled.path(), nullptr, job);
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.cancelled);
    // The sink has to be gone before the folder is looked at: a cancelled write may leave neither
    // the target nor a temporary file.
    second.reset();
    EXPECT_TRUE(test::folder_entries(cancelled.folder()).empty());
}

// Counts what a playback tells its host, and its end.
class CursorHost : public HeadlessHost {
public:
    void SetPlayCursor(std::uint32_t frame) override { jumps.push_back(frame); }
    void AdvancePlayCursor() override { ++advances; }
    // No lock guards this, so read it only once playback is over, as the test does after Stop().
    std::vector<std::uint32_t> jumps;
    std::atomic<int> advances{0};
};

TEST(DocumentPlayer, PlaysItsPlanMovesTheCursorAndEndsOnce)
{
    Loaded loaded(test::fixture_path("cbr-crc.mp3"));
    CursorHost host;
    VirtualOutput output({VirtualOutput::stereo_device("virtual")});
    InMemorySettings settings;
    std::mutex mutex;
    std::condition_variable ended_changed;
    int ended = 0;
    // The player is declared after the mutex, condition variable and counter its callback uses, so
    // it is destroyed before them.
    DocumentPlayer player(host, output, settings, [&] {
        const std::lock_guard lock(mutex);
        ++ended;
        ended_changed.notify_all();
    });
    auto plan = std::make_unique<PlayPlan>(loaded.frames, loaded.runs);
    PlaySegment first;
    ASSERT_TRUE(plan->StartRange(10, 20, first));
    ASSERT_TRUE(player.Play(std::move(plan), first));
    {
        // The inner block gives the mutex up before Stop(), since the end callback needs the same
        // mutex.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ended_changed.wait_for(lock, std::chrono::seconds(20), [&] { return ended > 0; }));
    }
    player.Stop();  // after the end: nothing more is told
    EXPECT_EQ(ended, 1);
    // Frames 10..20 are eleven, each with 1152 samples for two channels. Their eleven buffers give
    // ten cursor steps and, after the last, one jump back to frame 10.
    EXPECT_EQ(output.played().size(), 11u * 2304);
    EXPECT_EQ(host.advances, 10);
    EXPECT_EQ(host.jumps, std::vector<std::uint32_t>{10});
}

// Takes a step as a document does: its inverse holds the state it leaves.
struct Steps {
    EditHistory history;
    std::vector<std::uint32_t> applied;  // starts of the steps taken, in order

    EditHistory::Apply apply()
    {
        return [this](UndoRecord& step) {
            applied.push_back(step.start);
            auto inverse = std::make_unique<UndoRecord>();
            inverse->start = step.start;
            // The state must be read before return_to() changes it. Otherwise the inverse would
            // name the state just arrived at, and a redo would leave the document looking
            // unmodified.
            inverse->state = history.state();
            history.return_to(step.state);
            return inverse;
        };
    }
};

TEST(EditHistory, AnEditAndItsUndoLeaveTheDocumentAsSaved)
{
    Steps s;
    EXPECT_FALSE(s.history.modified());
    s.history.push(UndoKind::FramesRemoved, 1, 1);
    EXPECT_TRUE(s.history.modified());
    ASSERT_TRUE(s.history.undo(s.apply()));
    EXPECT_FALSE(s.history.modified());
    ASSERT_TRUE(s.history.redo(s.apply()));
    EXPECT_TRUE(s.history.modified());
    s.history.saved();
    EXPECT_FALSE(s.history.modified());
    ASSERT_TRUE(s.history.undo(s.apply()));
    EXPECT_TRUE(s.history.modified());  // back past the save
    EXPECT_FALSE(s.history.undo(s.apply()));
    // A new edit ends what can be redone.
    s.history.push(UndoKind::MarkersChanged, 2, 0);
    // The saved state lay in the redo steps just dropped, so no undo or redo can reach it any
    // more.
    EXPECT_FALSE(s.history.can_redo());
    s.history.changed();  // a change no step returns to
    ASSERT_TRUE(s.history.undo(s.apply()));
    EXPECT_TRUE(s.history.modified());
}

TEST(EditHistory, JoinedStepsGoTogetherAndTheOldestGoBeyondTheLimit)
{
    Steps s;
    s.history.push(UndoKind::FramesRemoved, 1, 1);
    s.history.push(UndoKind::FramesRemoved, 2, 1);
    s.history.join_newest_to_older();
    ASSERT_TRUE(s.history.undo(s.apply()));
    // One undo takes both steps, newest first, so that each is applied to the document it was
    // recorded on.
    EXPECT_EQ(s.applied, (std::vector<std::uint32_t>{2, 1}));
    ASSERT_TRUE(s.history.redo(s.apply()));
    EXPECT_EQ(s.applied, (std::vector<std::uint32_t>{2, 1, 1, 2}));  // redone as one, oldest first
    EXPECT_FALSE(s.history.can_redo());

    EditHistory lone;
    lone.push_joined(std::make_unique<UndoRecord>());  // nothing to join it to
    EXPECT_FALSE(lone.can_undo());

    Steps many;
    // The loop runs to kSteps inclusive and so pushes one step more than the history holds.
    for (std::uint32_t k = 0; k <= EditHistory::kSteps; ++k)
        many.history.push(UndoKind::LevelsChanged, k, 1);
    std::size_t undone = 0;
    while (many.history.undo(many.apply()))
        ++undone;
    EXPECT_EQ(undone, EditHistory::kSteps);
    EXPECT_EQ(many.applied.back(), 1u);  // step 0 went first
}

}  // namespace
}  // namespace sondrel
