#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "document/loudness_scan.h"
#include "document/sondrel_doc.h"
#include "document/show_splitter.h"
#include "document/pause_finder.h"
#include "document/short_term_level.h"
#include "support/gapless_playback.h"
#include "support/main_data_checker.h"
#include "support/mpg123_decode.h"
#include "support/reservoir_stream.h"
#include "support/riff_builder.h"
#include "support/segment_writer.h"
#include "support/synthetic_frames.h"
#include "support/test_files.h"

namespace sondrel {
namespace {

// n synthetic frames whose levels are 100 + index; with markers, as an
// L3-RIFF file with a stored table (the only files that carry markers).
std::vector<std::uint8_t> numbered_stream(unsigned n)
{
    test::BitWriter w;
    for (unsigned k = 0; k < n; ++k) {
        test::SynthFrame f;
        f.global_gain[0][0] = 100 + k;
        f.part2_3_length[0][0] = 8;
        write_synth_frame(w, f);
    }
    return w.bytes();
}

std::vector<std::uint8_t> riff_with_markers(unsigned n, const std::vector<std::int32_t>& marker_positions,
                                            unsigned layer_code = 1)
{
    std::vector<std::uint8_t> audio = numbered_stream(n);
    if (layer_code == 2) {
        test::BitWriter w;
        for (unsigned k = 0; k < n; ++k)
            write_synth_frame(w, test::layer2_frame());
        audio = w.bytes();
    }
    std::vector<test::SyncRecord> records;
    const std::uint32_t data_start = 12 + 8 + 40 + 8;
    for (unsigned k = 0; k < n; ++k)
        records.push_back({(data_start + k * 417) * 8, static_cast<std::uint16_t>(100 + k), 44100, 1, 128, 26,
                           26 * (k + 1)});
    std::vector<std::uint8_t> marks;
    for (std::size_t k = 0; k < marker_positions.size(); ++k) {
        const auto one = test::mark_record(marker_positions[k], 0, static_cast<std::int32_t>(k), "m" + std::to_string(k));
        marks.insert(marks.end(), one.begin(), one.end());
    }
    return test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(layer_code == 2 ? 2 : 4, 0x10), {}},
                                     {"data", audio, {}},
                                     {"sync", test::sync_chunk_data(records), {}},
                                     {"mark", marks, {}}});
}

struct Docs {
    HeadlessHost host;
    InProcessClipboard clipboard;
    std::vector<std::unique_ptr<test::TempFile>> files;

    std::unique_ptr<CSondrelDoc> open(const std::vector<std::uint8_t>& bytes, const std::string& name = "doc.mp3")
    {
        files.push_back(std::make_unique<test::TempFile>(bytes, name));
        return open_path(files.back()->path());
    }
    std::unique_ptr<CSondrelDoc> open_path(const std::string& path)
    {
        auto doc = std::make_unique<CSondrelDoc>(host, clipboard);
        if (!doc->OnOpenDocument(path))
            return nullptr;
        doc->RunScan();
        return doc;
    }
};

// The document's frames by their levels (100 + the source index).
std::vector<int> levels(const CSondrelDoc& doc)
{
    std::vector<int> out;
    for (std::uint32_t i = 0; i < doc.GetFrameCount(); ++i)
        out.push_back(doc.GetFrameLevel(i) & 0x7FFF);
    return out;
}

std::vector<int> boundaries(const CSondrelDoc& doc)
{
    std::vector<int> out;
    for (std::uint32_t i = 0; i < doc.GetFrameCount(); ++i) {
        // Bit 15 of the level, as the view reads it, and the query agree.
        const bool flagged = (doc.GetFrameLevel(i) & 0x8000) != 0;
        EXPECT_EQ(doc.IsEditPoint(i), flagged) << i;
        if (flagged)
            out.push_back(static_cast<int>(i));
    }
    return out;
}

// The 320 kbit/s fixture with stretches erased, in the order given: joins
// that may find no room for the reservoir.
std::unique_ptr<CSondrelDoc> cut_at_320(Docs& docs, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> erased)
{
    auto doc = docs.open_path(test::fixture_path("cbr-320.mp3"));
    if (doc)
        for (const auto& [first, last] : erased)
            doc->EraseSelection(first, last);
    return doc;
}

std::vector<int> marker_positions(const CSondrelDoc& doc)
{
    std::vector<int> out;
    for (const MarkerRecord& m : doc.markers())
        out.push_back(m.position);
    return out;
}

// A real file with a Layer II frame between its entries 50 and 51, which
// the scan passes over.
std::vector<std::uint8_t> with_layer2_frame_inside(const std::string& fixture)
{
    const std::vector<std::uint8_t> bytes = test::read_file_bytes(test::fixture_path(fixture));
    test::ScannedFile scanned(test::fixture_path(fixture));
    const std::size_t at = scanned.source->position_bits(51) / 8;
    test::BitWriter w;
    write_synth_frame(w, test::layer2_frame());
    std::vector<std::uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    out.insert(out.end(), w.bytes().begin(), w.bytes().end());
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    return out;
}

TEST(SondrelDoc, ThePlayingLengthIsWhatGaplessPlayersPlayOfTheSave)
{
    // The frames less the delay and padding the saved header states: the
    // source's at an end that is the source's, none inside it.
    struct Edit {
        const char* name;
        void (*apply)(CSondrelDoc&);
    };
    const Edit edits[] = {
        {"as opened", [](CSondrelDoc&) {}},
        {"the start erased", [](CSondrelDoc& d) { d.EraseSelection(0, 9); }},
        {"the end erased", [](CSondrelDoc& d) { d.EraseSelection(d.GetFrameCount() - 20, d.GetFrameCount() - 1); }},
        {"both erased", [](CSondrelDoc& d) {
             d.EraseSelection(d.GetFrameCount() - 3, d.GetFrameCount() - 1);
             d.EraseSelection(0, 0);
         }},
        {"a stretch moved", [](CSondrelDoc& d) {
             d.CopyToClipboard(100, 140);
             d.EraseSelection(100, 140);
             d.PasteFromClipboard(0);
         }},
    };
    for (const char* fixture : {"cbr-crc.mp3", "vbr-v2.mp3", "mpeg2-22k.mp3", "cbr-32k-32.mp3"}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(fixture) + ": " + edit.name);
            Docs docs;
            test::TempFile copy(test::read_file_bytes(test::fixture_path(fixture)), "show.mp3");
            auto doc = docs.open_path(copy.path());
            ASSERT_TRUE(doc);
            edit.apply(*doc);
            const std::uint32_t length = doc->GetPlayingLength();
            test::TempFile saved;
            ASSERT_TRUE(doc->OnSaveDocument(saved.path(), SaveKind::copy));
            // ffmpeg's count: libmpg123 agrees where the header has a LAME
            // tag, and skips its own delay of a file without one.
            const test::Decoded format = test::decode_with_mpg123(saved.path());
            ASSERT_TRUE(format.ok);
            const auto rate = static_cast<std::size_t>(format.rate);
            const std::size_t samples = test::ffmpeg_gapless(saved.path()).size() / static_cast<std::size_t>(format.channels);
            EXPECT_EQ(length, (samples * 1000 + rate / 2) / rate);
        }
    }
}

TEST(SondrelDoc, UnenteredFrameIsNeitherWrittenNorCounted)
{
    Docs docs;
    const std::vector<std::uint8_t> source = with_layer2_frame_inside("cbr-crc.mp3");
    auto doc = docs.open(source);
    ASSERT_EQ(doc->GetFrameCount(), 149u);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    EXPECT_EQ(doc->GetFrameCount(), 149u);
    // Every Layer III frame as it was, global gains and main data.
    std::vector<test::CheckedFrame> in;
    for (const test::CheckedFrame& f : test::audio_frames(test::check_main_data(source), false))
        if (f.layer == 1)
            in.push_back(f);
    const auto written = test::audio_frames(test::check_main_data(test::read_file_bytes(out.path())), false);
    ASSERT_EQ(written.size(), in.size());
    for (std::size_t k = 0; k < in.size(); ++k) {
        EXPECT_EQ(written[k].layer, 1u) << k;
        ASSERT_EQ(written[k].side, in[k].side) << "frame " << k;
        ASSERT_EQ(written[k].main, in[k].main) << "frame " << k;
    }
}

// An L3-RIFF file of five 320 kbit/s frames whose join after erasing frame
// 1 takes a carrier: frame 2 reaches back 8 bytes, frame 0 has none free,
// frame 3 reaches back only 6. Frame k's level is 100 + k. With marks, a
// 'mark' chunk holds them.
std::vector<std::uint8_t> carrier_riff(const std::vector<std::uint8_t>& marks = {})
{
    const test::ReservoirLayout layout{14, 0};
    const std::vector<std::uint8_t> audio = test::reservoir_stream(layout, {1008, 1000, 1010, 1000, 1000});
    std::vector<test::SyncRecord> records;
    const std::uint32_t data_start = 12 + 8 + 40 + 8;
    for (std::uint32_t k = 0; k < 5; ++k)
        records.push_back({static_cast<std::uint32_t>((data_start + k * layout.frame_bytes()) * 8),
                           static_cast<std::uint16_t>(100 + k), 44100, 1, 320, 26, 26 * (k + 1)});
    std::vector<test::RiffChunk> chunks = {{"fmt ", test::mpeg_wave_format(4, 0x10), {}},
                                           {"data", audio, {}},
                                           {"sync", test::sync_chunk_data(records), {}}};
    if (!marks.empty())
        chunks.push_back({"mark", marks, {}});
    return test::build_riff("WAVE", chunks);
}

TEST(SondrelDoc, MarkersStayOnTheirFramesPastACarrier)
{
    std::vector<std::uint8_t> marks;
    for (std::int32_t at : {0, 2, 4}) {
        const auto one = test::mark_record(at, 0, at, "m" + std::to_string(at));
        marks.insert(marks.end(), one.begin(), one.end());
    }
    const std::vector<std::uint8_t> riff = carrier_riff(marks);
    Docs docs;
    // A leading carrier is the reservoir of the saved file, not a frame.
    auto leading = docs.open(riff, "show.rif");
    ASSERT_TRUE(leading);
    leading->EraseSelection(0, 1);
    test::TempFile first_out;
    ASSERT_TRUE(leading->OnSaveDocument(first_out.path()));
    EXPECT_EQ(levels(*leading), (std::vector<int>{102, 103, 104}));
    EXPECT_EQ(marker_positions(*leading), (std::vector<int>{0, 2}));
    EXPECT_EQ(test::audio_frames(test::check_main_data(test::read_file_bytes(first_out.path())), false).size(), 4u);
    // Reopened, the same frames (the carrier is no frame of the file's) with
    // the markers on the same ones: the times were written from frame 0.
    auto reopened = docs.open_path(first_out.path());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(levels(*reopened), (std::vector<int>{102, 103, 104}));
    EXPECT_EQ(marker_positions(*reopened), (std::vector<int>{0, 2}));
    ASSERT_EQ(reopened->GetMarkerCount(), 2u);
    EXPECT_EQ(std::string(reopened->markers()[0].name), "m2");
    EXPECT_EQ(std::string(reopened->markers()[1].name), "m4");

    auto doc = docs.open(riff, "show.rif");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetFrameCount(), 5u);
    doc->EraseSelection(1, 1);
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{0, 1, 3}));
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    // The saved file holds the carrier as a frame of its own.
    ASSERT_EQ(doc->GetFrameCount(), 5u);
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 0, 102, 103, 104}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{0, 2, 4}));
    for (const MarkerRecord& m : doc->markers())
        EXPECT_EQ(std::string(m.name), "m" + std::to_string(levels(*doc)[static_cast<std::size_t>(m.position)] - 100));
    // One undo goes back past the save and the erase, the carrier gone,
    // the markers where they were; redo is the saved file again.
    doc->Undo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 103, 104}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{0, 2, 4}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_FALSE(doc->CanUndo());
    doc->Redo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 0, 102, 103, 104}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{0, 2, 4}));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->segments()[0].source->get_path(), out.path());
}

TEST(SondrelDoc, OpenMarksTheEndsAndBuildsOneSegment)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(10));
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetFrameCount(), 10u);
    EXPECT_EQ(boundaries(*doc), (std::vector<int>{0, 9}));
    ASSERT_EQ(doc->segments().size(), 1u);
    EXPECT_EQ(doc->GetTimeAt(0), 0u);
    EXPECT_EQ(doc->GetTimeAt(10), 261u);  // end_ms of the last frame - first + its duration
    EXPECT_EQ(doc->GetLayerCode(), 1u);
    EXPECT_FALSE(doc->IsModified());
    // The document alone keeps the source.
    EXPECT_EQ(doc->frame(0).source->shared_from_this().use_count(), 2);
}

TEST(SondrelDoc, OpenFailureSaysWhy)
{
    Docs docs;
    test::TempFile folder;
    const std::string fifo = folder.folder() + "/pipe.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // an ordinary open would wait for a writer
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {folder.path(), "No such file or directory"},
        {folder.folder(), "is a directory"},
        {fifo, "not a regular file"},
    };
    for (const auto& c : cases) {
        auto doc = std::make_unique<CSondrelDoc>(docs.host, docs.clipboard);
        EXPECT_FALSE(doc->OnOpenDocument(c.path));
        EXPECT_EQ(doc->OpenProblem(), c.path + "\ncan't open!\n" + c.why);
    }
}

TEST(SondrelDoc, EraseKeepsMarkersInStepAndUndoRestoresThem)
{
    Docs docs;
    auto doc = docs.open(riff_with_markers(10, {2, 4, 7}), "marks.rif");
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->GetMarkerCount(), 3u);
    doc->EraseSelection(3, 5);
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 106, 107, 108, 109}));
    EXPECT_EQ(boundaries(*doc), (std::vector<int>{0, 2, 3, 6}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{2, 4}));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->segments().size(), 2u);
    doc->Undo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{2, 4, 7}));
    // Markers on the first and the last erased frame go with them.
    auto edges = docs.open(riff_with_markers(10, {2, 3, 5, 7}), "edges.rif");
    edges->EraseSelection(3, 5);
    EXPECT_EQ(marker_positions(*edges), (std::vector<int>{2, 4}));
    std::string name;
    doc->GetMarkerName(1, name);
    EXPECT_EQ(name, "m1");
    doc->GetMarkerName(9, name);
    EXPECT_EQ(name, "m1");
    EXPECT_EQ(doc->segments().size(), 1u);
}

TEST(SondrelDoc, PasteMovesEntriesAndMarkersUp)
{
    Docs docs;
    auto from = docs.open(numbered_stream(10), "from.mp3");
    auto doc = docs.open(riff_with_markers(5, {1, 2}), "into.rif");
    from->CopyToClipboard(6, 8);
    EXPECT_EQ(doc->PasteFromClipboard(2), 3u);
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 106, 107, 108, 102, 103, 104}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{1, 5}));
    EXPECT_TRUE(doc->GetFrameLevel(2) & 0x8000);
    EXPECT_TRUE(doc->GetFrameLevel(4) & 0x8000);
    doc->Undo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 103, 104}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{1, 2}));
}

TEST(SondrelDoc, ClearUnselectedRecordsTwoSteps)
{
    struct Case {
        std::uint32_t first, last;
        std::vector<int> kept;
    };
    const Case cases[] = {
        {0, 4, {100, 101, 102, 103, 104}},
        {0, 9, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}},
        {3, 6, {103, 104, 105, 106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Docs docs;
        auto doc = docs.open(numbered_stream(10));
        doc->ClearUnselected(c.first, c.last);
        EXPECT_EQ(levels(*doc), c.kept);
        EXPECT_TRUE(doc->IsModified());
        doc->Undo();  // the part before
        doc->Undo();  // the part behind
        EXPECT_EQ(doc->GetFrameCount(), 10u);
        EXPECT_FALSE(doc->CanUndo());
    }
}

TEST(SondrelDoc, TheHistoryKeepsTwoHundredStepsAndDropsTheOldest)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(210));
    ASSERT_EQ(CSondrelDoc::kUndoSteps, 200u);
    for (int k = 0; k < 201; ++k)
        doc->EraseSelection(0, 0);
    EXPECT_EQ(doc->GetFrameCount(), 9u);
    int undone = 0;
    while (doc->CanUndo()) {
        doc->Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 200);
    // As after the first erasure.
    EXPECT_EQ(doc->GetFrameCount(), 209u);
    EXPECT_EQ(levels(*doc).front(), 101);
    EXPECT_FALSE(doc->Undo());
    EXPECT_EQ(doc->GetFrameCount(), 209u);
}

TEST(SondrelDoc, RedoDoesAgainWhatUndoTookBackUntilANewEdit)
{
    Docs docs;
    auto doc = docs.open(riff_with_markers(10, {2, 4, 7}), "marks.rif");
    doc->EraseSelection(3, 5);  // 100 101 102 106 107 108 109
    doc->CopyToClipboard(0, 1);
    doc->PasteFromClipboard(2);  // 100 101 100 101 102 106 ...
    const std::vector<int> edited = levels(*doc);
    const std::vector<int> edited_markers = marker_positions(*doc);
    EXPECT_FALSE(doc->CanRedo());

    doc->Undo();  // the paste: where it took frames out
    EXPECT_EQ(doc->LastStepPlace().first, 2u);
    EXPECT_FALSE(doc->LastStepPlace().selected);
    doc->Undo();  // the erase: the frames it puts back
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{2, 4, 7}));
    EXPECT_EQ(doc->LastStepPlace().first, 3u);
    EXPECT_EQ(doc->LastStepPlace().last, 5u);
    EXPECT_TRUE(doc->LastStepPlace().selected);

    ASSERT_TRUE(doc->CanRedo());
    doc->Redo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 106, 107, 108, 109}));
    EXPECT_EQ(doc->LastStepPlace().first, 3u);
    EXPECT_FALSE(doc->LastStepPlace().selected);
    doc->Redo();
    EXPECT_EQ(levels(*doc), edited);
    EXPECT_EQ(marker_positions(*doc), edited_markers);
    EXPECT_EQ(doc->LastStepPlace().first, 2u);
    EXPECT_EQ(doc->LastStepPlace().last, 3u);
    EXPECT_TRUE(doc->LastStepPlace().selected);
    EXPECT_FALSE(doc->CanRedo());

    // Back and forth again, then a new edit ends the redo.
    doc->Undo();
    doc->Undo();
    doc->Redo();
    ASSERT_TRUE(doc->CanRedo());
    doc->EraseSelection(0, 0);
    EXPECT_FALSE(doc->CanRedo());
    doc->Undo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 102, 106, 107, 108, 109}));
}

TEST(SondrelDoc, EditsRefuseWhilePlaying)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(10));
    doc->EraseSelection(0, 1);
    doc->CopyToClipboard(0, 2);
    doc->isPlaying = true;
    doc->ClearUnselected(2, 3);
    EXPECT_EQ(doc->PasteFromClipboard(0), 3u);  // offered, but not inserted
    doc->Undo();
    EXPECT_EQ(doc->GetFrameCount(), 8u);
}

TEST(SondrelDoc, ClipboardOutlivesItsDocumentAndChecksLayers)
{
    Docs docs;
    auto into = docs.open(numbered_stream(4), "into.mp3");
    {
        auto from = docs.open(numbered_stream(10), "from.mp3");
        from->CopyToClipboard(5, 7);
    }
    EXPECT_EQ(into->PasteFromClipboard(4), 3u);
    EXPECT_EQ(levels(*into), (std::vector<int>{100, 101, 102, 103, 105, 106, 107}));

    auto layer2 = docs.open(riff_with_markers(3, {}, 2), "layer2.rif");
    ASSERT_EQ(layer2->GetLayerCode(), 2u);
    layer2->CopyToClipboard(0, 1);
    EXPECT_EQ(into->CheckPaste(0).kind, CSondrelDoc::PasteCheck::Kind::refused);
    EXPECT_EQ(into->CheckPaste(0).text, "Another MPEG layer\nIt cannot be inserted.");
    EXPECT_EQ(into->PasteFromClipboard(0), 0u);
    EXPECT_EQ(into->GetFrameCount(), 7u);
    // An empty document takes either layer.
    CSondrelDoc empty(docs.host, docs.clipboard);
    EXPECT_EQ(empty.PasteFromClipboard(0), 2u);
    EXPECT_EQ(empty.GetLayerCode(), 2u);
    // Copying from an empty document offers nothing.
    CSondrelDoc nothing(docs.host, docs.clipboard);
    nothing.CopyToClipboard(0, 0);
    EXPECT_EQ(into->PasteFromClipboard(0), 0u);
}

TEST(SondrelDoc, PastingAnotherRateOrChannelModeAsksFirst)
{
    Docs docs;
    auto stereo = docs.open_path(test::fixture_path("cbr-crc.mp3"));
    auto mono = docs.open_path(test::fixture_path("mono-crc.mp3"));
    auto low = docs.open_path(test::fixture_path("mpeg2-22k.mp3"));
    using Kind = CSondrelDoc::PasteCheck::Kind;
    stereo->CopyToClipboard(0, 9);
    EXPECT_EQ(stereo->CheckPaste(20).kind, Kind::fits);  // the same format: no question
    EXPECT_EQ(stereo->PasteFromClipboard(20), 10u);

    mono->CopyToClipboard(0, 4);
    EXPECT_EQ(stereo->CheckPaste(0).kind, Kind::asks);
    EXPECT_EQ(stereo->CheckPaste(0).text, "The frames to paste are 44100 Hz mono, the document is 44100 Hz stereo.\n"
                                          "Many players fail on a file that changes.\nOK to insert?");
    EXPECT_EQ(stereo->PasteFromClipboard(0), 5u);  // the user said OK
    EXPECT_EQ(stereo->GetFrameCount(), 164u);

    low->CopyToClipboard(0, 2);
    EXPECT_EQ(stereo->CheckPaste(0).kind, Kind::asks);
    EXPECT_NE(stereo->CheckPaste(0).text.find("22050 Hz stereo"), std::string::npos);
    // Into an empty document anything fits.
    CSondrelDoc empty(docs.host, docs.clipboard);
    EXPECT_EQ(empty.CheckPaste(0).kind, Kind::fits);
}

TEST(SondrelDoc, SaveMakesTheSavedFileTheSourceAndKeepsTheHistory)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));
    const std::vector<int> opened = levels(*doc);
    doc->EraseSelection(5, 9);
    doc->CopyToClipboard(0, 2);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(doc->GetPathName(), out.path());
    ASSERT_EQ(doc->segments().size(), 1u);
    EXPECT_EQ(doc->segments()[0].source->get_path(), out.path());
    EXPECT_TRUE(boundaries(*doc).empty());
    EXPECT_EQ(doc->PasteFromClipboard(0), 0u);  // the save released the clipboard
    EXPECT_EQ(test::folder_entries(out.folder()), (std::vector<std::string>{"stream.mp3"}));
    // What was kept, as a fresh open of the saved file sees it.
    auto reopened = docs.open_path(out.path());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(levels(*reopened), levels(*doc));
    // Undo goes back to before the save (the erased frames come from the
    // first file again) and the document differs from its file; redo is
    // the saved document.
    doc->Undo();
    EXPECT_EQ(levels(*doc), opened);
    EXPECT_TRUE(doc->IsModified());
    doc->Redo();
    EXPECT_EQ(levels(*doc), levels(*reopened));
    EXPECT_FALSE(doc->IsModified());
}

TEST(SondrelDoc, ModifiedFollowsTheHistory)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));
    // An edit and its undo: as opened. Two edits, two undos, the same.
    doc->EraseSelection(5, 9);
    EXPECT_TRUE(doc->IsModified());
    doc->Undo();
    EXPECT_FALSE(doc->IsModified());
    doc->Redo();
    EXPECT_TRUE(doc->IsModified());
    ASSERT_TRUE(doc->AddMarker(2, "a"));
    doc->Undo();
    doc->Undo();
    EXPECT_FALSE(doc->IsModified());
    // Undone to the opened state, then another edit: the way back to it is
    // gone with the redo steps, and undoing that edit is the opened state.
    doc->Redo();
    doc->Undo();
    ASSERT_TRUE(doc->ChangeGain(0, 3, 1));
    EXPECT_TRUE(doc->IsModified());
    doc->Undo();
    EXPECT_FALSE(doc->IsModified());
    // After a save, undoing to before it is modified; redoing to it is not.
    doc->EraseSelection(0, 0);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    doc->EraseSelection(0, 0);
    EXPECT_TRUE(doc->IsModified());
    doc->Undo();
    EXPECT_FALSE(doc->IsModified());
    doc->Undo();
    EXPECT_TRUE(doc->IsModified());
    doc->Redo();
    EXPECT_FALSE(doc->IsModified());
}

TEST(SondrelDoc, GainChangesShowAtOnceSaveAsShownAndAreStepsOfTheHistory)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));  // levels 100..119
    const std::vector<int> before = levels(*doc);
    ASSERT_TRUE(doc->ChangeGain(5, 9, 3));
    // A fade out over 10..14 from -4 steps: 0, -1, -2, -3, -4.
    ASSERT_TRUE(doc->ApplyFade(10, 14, CSondrelDoc::Fade::out, -4));
    // Far below 0: the frame is silence, shown at 0, and comes back whole.
    ASSERT_TRUE(doc->ChangeGain(19, 19, -200));
    std::vector<int> want = before;
    for (int i = 5; i <= 9; ++i)
        want[static_cast<std::size_t>(i)] += 3;
    for (int k = 0; k <= 4; ++k)
        want[static_cast<std::size_t>(10 + k)] -= k;
    want[19] = 0;
    EXPECT_EQ(levels(*doc), want);
    EXPECT_EQ(doc->GetGainSteps(7), 3);
    EXPECT_EQ(doc->GetGainSteps(19), -200);
    EXPECT_TRUE(doc->IsModified());
    // Raising by 140 passes 255 for the frames above level 115.
    EXPECT_EQ(doc->FramesClippedBy(0, 18, 140), 3u);  // 16..18, at 116..118
    EXPECT_FALSE(doc->ApplyFade(3, 3, CSondrelDoc::Fade::in, -4));  // one frame is no ramp
    EXPECT_FALSE(doc->ChangeGain(0, 20, 1));                        // past the end

    // The saved file's frames have the levels the document showed.
    test::TempFile out;
    {
        auto copy = docs.open(numbered_stream(20));
        ASSERT_TRUE(copy->ChangeGain(5, 9, 3));
        ASSERT_TRUE(copy->ApplyFade(10, 14, CSondrelDoc::Fade::out, -4));
        ASSERT_TRUE(copy->ChangeGain(19, 19, -200));
        ASSERT_TRUE(copy->OnSaveDocument(out.path()));
        EXPECT_EQ(levels(*copy), want);
        EXPECT_EQ(copy->GetGainSteps(7), 0);  // the saved file holds the change
    }
    EXPECT_EQ(levels(*docs.open_path(out.path())), want);

    doc->Undo();
    doc->Undo();
    std::vector<int> after_gain = before;
    for (int i = 5; i <= 9; ++i)
        after_gain[static_cast<std::size_t>(i)] += 3;
    EXPECT_EQ(levels(*doc), after_gain);
    EXPECT_EQ(doc->LastStepPlace().first, 10u);
    EXPECT_EQ(doc->LastStepPlace().last, 14u);
    EXPECT_TRUE(doc->LastStepPlace().selected);
    doc->Undo();
    EXPECT_EQ(levels(*doc), before);
    EXPECT_FALSE(doc->CanUndo());
    doc->Redo();
    EXPECT_EQ(levels(*doc), after_gain);
    // Softer then louder by as much is where it started, even past 0.
    ASSERT_TRUE(doc->ChangeGain(0, 19, -150));
    ASSERT_TRUE(doc->ChangeGain(0, 19, 150));
    EXPECT_EQ(levels(*doc), after_gain);
}

TEST(SondrelDoc, ACopySaveLeavesTheDocumentItsOwn)
{
    // The Send command's temporary save: the file is written, the document
    // keeps its path, frames, undo steps, clipboard and modified flag.
    Docs docs;
    auto doc = docs.open(numbered_stream(12));
    const std::string path = doc->GetPathName();
    doc->EraseSelection(0, 1);
    doc->CopyToClipboard(0, 3);
    test::TempFile mail;
    ASSERT_TRUE(doc->OnSaveDocument(mail.path(), SaveKind::copy));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_EQ(doc->segments()[0].source->get_path(), path);
    EXPECT_EQ(doc->PasteFromClipboard(0), 4u);
    EXPECT_EQ(docs.open_path(mail.path())->GetFrameCount(), 10u);
}

// Chapters as ffprobe lists them: start and end in ms, and titles.
struct ProbedChapter {
    long long start_ms, end_ms;
    std::string title;
};
std::vector<ProbedChapter> ffprobe_chapters(const std::string& path)
{
    const std::string out = test::run_command("ffprobe -v error -show_chapters -of csv=p=0 '" + path +
                                              "' -show_entries chapter=start_time,end_time:chapter_tags=title");
    std::vector<ProbedChapter> chapters;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string start, end, title;
        std::getline(cells, start, ',');
        std::getline(cells, end, ',');
        std::getline(cells, title);
        chapters.push_back({std::llround(std::stod(start) * 1000), std::llround(std::stod(end) * 1000), title});
    }
    return chapters;
}

TEST(SondrelDoc, MarkersAreSavedAsChaptersThatOtherReadersSeeAndReopenAsMarkers)
{
    Docs docs;
    // An L3-RIFF file's markers at frames 1 and 4 ("m0", "m1"); the first
    // frame erased moves them to 0 and 3.
    auto doc = docs.open(riff_with_markers(8, {1, 4}), "marks.rif");
    ASSERT_EQ(doc->GetMarkerCount(), 2u);
    doc->EraseSelection(0, 0);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    EXPECT_TRUE(docs.host.messages().empty());  // nothing is lost, nothing to warn of
    EXPECT_EQ(doc->GetMarkerCount(), 2u);

    // ffprobe reads the chapters: each from its marker's frame to the next.
    const std::vector<ProbedChapter> probed = ffprobe_chapters(out.path());
    ASSERT_EQ(probed.size(), 2u);
    EXPECT_EQ(probed[0].title, "m0");
    EXPECT_EQ(probed[1].title, "m1");
    EXPECT_EQ(probed[0].start_ms, doc->GetTimeAt(0));
    EXPECT_EQ(probed[0].end_ms, doc->GetTimeAt(3));
    EXPECT_EQ(probed[1].start_ms, doc->GetTimeAt(3));
    EXPECT_EQ(probed[1].end_ms, doc->GetTimeAt(doc->GetFrameCount()));

    // Opened again, the chapters are the markers, at their frames.
    auto again = docs.open_path(out.path());
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetMarkerCount(), 2u);
    EXPECT_EQ(again->markers()[0].position, 0);
    EXPECT_EQ(again->markers()[1].position, 3);
    std::string name;
    again->GetMarkerName(1, name);
    EXPECT_EQ(name, "m1");

    // Without its markers the file's chapters go.
    again->EraseSelection(0, 3);  // the frames that hold them
    ASSERT_EQ(again->GetMarkerCount(), 0u);
    test::TempFile bare;
    ASSERT_TRUE(again->OnSaveDocument(bare.path()));
    EXPECT_TRUE(ffprobe_chapters(bare.path()).empty());
}

TEST(SondrelDoc, MarkerEditsAreStepsOfTheHistory)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));
    ASSERT_TRUE(doc->AddMarker(12, "B"));
    ASSERT_TRUE(doc->AddMarker(4, "A"));
    EXPECT_FALSE(doc->AddMarker(20, "past the end"));
    auto names = [&] {
        std::vector<std::string> out;
        for (const MarkerRecord& m : doc->markers())
            out.push_back(std::to_string(m.position) + ":" + m.name);
        return out;
    };
    EXPECT_EQ(names(), (std::vector<std::string>{"4:A", "12:B"}));  // kept in order
    EXPECT_EQ(doc->MarkerAt(12), 1u);
    EXPECT_FALSE(doc->MarkerAt(11));
    EXPECT_EQ(doc->NextMarker(4, true), 1u);
    EXPECT_EQ(doc->NextMarker(12, false), 0u);
    EXPECT_FALSE(doc->NextMarker(12, true));
    ASSERT_TRUE(doc->RenameMarker(1, "Bee"));
    ASSERT_TRUE(doc->DeleteMarker(0));
    EXPECT_EQ(names(), (std::vector<std::string>{"12:Bee"}));
    // Frames erased before a marker move it; the history takes it all back
    // and forth in order.
    doc->EraseSelection(0, 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"10:Bee"}));
    doc->Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"12:Bee"}));
    doc->Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"4:A", "12:Bee"}));
    EXPECT_EQ(doc->LastStepPlace().first, 4u);  // where the step acted
    doc->Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"4:A", "12:B"}));
    doc->Redo();
    doc->Redo();
    EXPECT_EQ(names(), (std::vector<std::string>{"12:Bee"}));
    // Several at once are one step.
    ASSERT_TRUE(doc->AddMarkers({{2, "P1"}, {15, "P2"}}));
    EXPECT_EQ(names(), (std::vector<std::string>{"2:P1", "12:Bee", "15:P2"}));
    doc->Undo();
    EXPECT_EQ(names(), (std::vector<std::string>{"12:Bee"}));
    // A name too long for its record is cut at a character.
    ASSERT_TRUE(doc->AddMarker(0, std::string(98, 'x') + "ü"));
    EXPECT_EQ(std::string(doc->markers()[0].name), std::string(98, 'x'));
}

TEST(SondrelDoc, AFirstPartIsReadForItsRangesAndNeverSavedWhole)
{
    Docs docs;
    docs.files.push_back(std::make_unique<test::TempFile>(numbered_stream(30)));
    const std::string path = docs.files.back()->path();
    for (const auto& [ms, frames, read] : {std::tuple{std::uint64_t{200}, UINT32_MAX, 8u},
                                           std::tuple{UINT64_MAX, 12u, 12u}}) {
        CSondrelDoc doc(docs.host, docs.clipboard);
        ASSERT_TRUE(doc.OnOpenDocument(path));
        doc.LimitScan(ms, frames);
        doc.RunScan();
        // Frames of 26.12 ms: the scan stops at the first that ends at 200 ms or later.
        EXPECT_EQ(doc.GetFrameCount(), read);
        EXPECT_TRUE(doc.frame(0).source->scan_cut_short());
        test::TempFile out;
        EXPECT_FALSE(doc.OnSaveDocument(out.path()));
        EXPECT_NE(doc.SaveError().find("only the first part"), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(out.path()));
        // Its frames can be taken as any document's.
        EXPECT_TRUE(doc.SavePart(0, 3, out.path(), {}));
    }
}

// Frames of the given levels (0: a frame of silence).
std::vector<std::uint8_t> stream_of(const std::vector<unsigned>& levels)
{
    test::BitWriter w;
    for (unsigned level : levels) {
        test::SynthFrame f;
        f.global_gain[0][0] = level > 0 ? level : 210;
        f.part2_3_length[0][0] = level > 0 ? 8 : 0;
        for (unsigned k = 1; k < 4; ++k)
            f.global_gain[k / 2][k % 2] = 210;  // silent granules: no level
        write_synth_frame(w, f);
    }
    return w.bytes();
}

TEST(PauseFinder, QuietIsJudgedUnderTheProgrammesMedianLevel)
{
    const float silence = -std::numeric_limits<float>::infinity();
    auto levels = [](std::initializer_list<std::pair<int, float>> runs) {
        std::vector<float> out;
        for (const auto& [count, dbfs] : runs)
            out.insert(out.end(), static_cast<std::size_t>(count), dbfs);
        return out;
    };
    struct Case {
        std::vector<float> dbfs;
        double below;
    };
    const Case cases[] = {
        {levels({{70, -18}, {30, -60}}), -40},        // under the median by the depth, and never above -40
        {levels({{60, -30}, {40, -80}}), -50},        // a soft programme: its own depth under it
        {levels({{40, -25}, {60, silence}}), -45},    // digital silence is no programme, however long
        {levels({{40, -28}, {60, -75}}), -48},        // nor sound under -70 dBFS
        {levels({{10, silence}}), -40},               // no programme at all
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(quiet_below_dbfs(c.dbfs, PauseRule{}), c.below);
    PauseRule given;
    given.below_dbfs = -63.5;
    EXPECT_EQ(quiet_below_dbfs(levels({{10, -20}}), given), -63.5);
}

TEST(PauseFinder, APauseSpansItsQuietWindowsAndTheFramesInThem)
{
    // 10 ms hops of 100 ms windows: windows 100..299 quiet, so the pause
    // runs from 1000 ms to the end of window 299 (3090 ms); a quiet stretch
    // of 150 windows is 1.59 s, under the shortest.
    Docs docs;
    auto doc = docs.open(stream_of(std::vector<unsigned>(200, 170)));  // 26.12 ms frames, 5.2 s
    ASSERT_TRUE(doc);
    ShortTermLevels levels;
    levels.hop_ms = 10;
    levels.window_ms = 100;
    levels.dbfs.assign(500, -20.0f);
    for (std::size_t k = 100; k < 300; ++k)
        levels.dbfs[k] = -60.0f;
    for (std::size_t k = 330; k < 480; ++k)
        levels.dbfs[k] = -std::numeric_limits<float>::infinity();
    PauseRule rule;
    rule.below_dbfs = -40;
    rule.min_ms = 1600;
    const std::vector<Pause> pauses = pauses_in_levels(*doc, rule, levels);
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].start_ms, 1000u);
    EXPECT_EQ(pauses[0].end_ms, 3090u);
    EXPECT_EQ(pauses[0].first, doc->FirstFrameStartingAt(1000));
    EXPECT_EQ(pauses[0].last, doc->FirstFrameStartingAt(3090) - 1);
    EXPECT_GE(doc->GetTimeAt(pauses[0].first), 1000u);  // the frames that begin in it
    EXPECT_LT(doc->GetTimeAt(pauses[0].last), 3090u);
    EXPECT_GE(doc->GetTimeAt(pauses[0].last + 1), 3090u);
    rule.min_ms = 1590;
    EXPECT_EQ(pauses_in_levels(*doc, rule, levels).size(), 2u);
}

TEST(PauseFinder, RunsOfQuietFramesExactly)
{
    // 26.12 ms frames: 10 loud, 4 silent, 10 loud, 3 at the quiet level's
    // edge and below, 10 loud.
    std::vector<unsigned> levels(10, 170);
    levels.insert(levels.end(), 4, 0);
    levels.insert(levels.end(), 10, 170);
    levels.insert(levels.end(), {154, 150, 154});
    levels.insert(levels.end(), 10, 170);
    Docs docs;
    auto doc = docs.open(stream_of(levels));
    ASSERT_EQ(doc->GetFrameCount(), levels.size());
    EXPECT_EQ(typical_level(*doc), 170);  // silence does not count
    EXPECT_EQ(quiet_below(*doc, PauseRule{}), 155);
    // Not even where it is most of the show.
    std::vector<unsigned> mostly_silent(30, 0);
    mostly_silent.insert(mostly_silent.end(), 10, 170);
    EXPECT_EQ(typical_level(*docs.open(stream_of(mostly_silent), "mostly-silent.mp3")), 170);
    // Judged by the frames' levels, the depth under the typical one.
    PauseRule rule;
    rule.below = quiet_below(*doc, PauseRule{});
    rule.min_ms = doc->GetTimeAt(14) - doc->GetTimeAt(10);  // exactly the four silent frames
    std::vector<Pause> pauses = find_pauses(*doc, rule);
    ASSERT_EQ(pauses.size(), 1u);  // the three quiet frames later are shorter
    EXPECT_EQ(pauses[0].first, 10u);
    EXPECT_EQ(pauses[0].last, 13u);
    EXPECT_EQ(pauses[0].start_ms, doc->GetTimeAt(10));
    EXPECT_EQ(pauses[0].end_ms, doc->GetTimeAt(14));
    rule.min_ms += 1;
    EXPECT_TRUE(find_pauses(*doc, rule).empty());
    rule.min_ms = 1;
    pauses = find_pauses(*doc, rule);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[1].first, 24u);
    EXPECT_EQ(pauses[1].last, 26u);
    // A frame at the level itself is not quiet.
    rule.below = 154;
    pauses = find_pauses(*doc, rule);
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[1].first, 25u);
    EXPECT_EQ(pauses[1].last, 25u);
    // A level no frame is below leaves digital silence out too.
    rule.below = 0;
    EXPECT_TRUE(find_pauses(*doc, rule).empty());
    // A document that is all silence has no typical level.
    auto silent = docs.open(stream_of(std::vector<unsigned>(5, 0)));
    EXPECT_EQ(typical_level(*silent), 0);
    EXPECT_EQ(quiet_below(*silent, PauseRule{}), 1);
}

TEST(ShowSplitter, PartsNamesAndGuards)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));
    std::vector<SplitPart> parts = parts_starting_at(20, {{5, "Tab\there/or\nthere"}, {12, ""}, {25, "past the end"}});
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].last, 4u);
    EXPECT_EQ(parts[1].first, 5u);
    EXPECT_EQ(parts[2].last, 19u);
    EXPECT_EQ(parts[2].name, "Part 3");
    test::TempFile folder;
    ASSERT_TRUE(name_parts(parts, folder.folder(), "{n:20} {name}.mp3", docs.files.back()->path()));
    // Names stay one file name; widths are capped.
    EXPECT_EQ(std::filesystem::path(parts[1].path).filename(), "000000002 Tab-here-or-there.mp3");
    // A part that would be the source itself is refused.
    std::vector<SplitPart> one = parts_starting_at(20, {});
    EXPECT_FALSE(name_parts(one, "", docs.files.back()->path(), docs.files.back()->path()));
    // Frames past the end are no part.
    test::TempFile out;
    EXPECT_FALSE(doc->SavePart(0, 20, out.path(), {}));
    EXPECT_FALSE(std::filesystem::exists(out.path()));
}

// Refuses to write one target, as a folder or a file the user may not write would.
class OneRefusedTargetDoc : public CSondrelDoc {
public:
    using CSondrelDoc::CSondrelDoc;
    std::string refused;

protected:
    Result<std::unique_ptr<ByteSink>> CreateSaveSink(const std::string& target) override
    {
        if (target == refused)
            return Result<std::unique_ptr<ByteSink>>::failure("Permission denied");
        return CSondrelDoc::CreateSaveSink(target);
    }
};

TEST(ShowSplitter, PartsWrittenSideBySideAreThoseWrittenOneByOne)
{
    // Ten parts of an edited show, side by side, byte for byte as each
    // written alone; and a part that cannot be written ends the split there
    // as it would one part after another: the parts before it in place,
    // none after it, no temporary file left.
    Docs docs;
    test::TempFile source(test::read_file_bytes(test::fixture_path("vbr-xing.mp3")), "show.mp3");
    OneRefusedTargetDoc doc(docs.host, docs.clipboard);
    ASSERT_TRUE(doc.OnOpenDocument(source.path()));
    doc.RunScan();
    const std::uint32_t n = doc.GetFrameCount();
    ASSERT_TRUE(doc.ChangeGain(n / 3, n / 2, 3));
    ASSERT_TRUE(doc.AddMarkers({{n / 4, "one"}, {n / 2, "two"}}));
    std::map<std::uint32_t, std::string> starts;
    for (std::uint32_t k = 0; k < 10; ++k)
        starts.emplace(k * n / 10, "p" + std::to_string(k));
    std::vector<SplitPart> parts = parts_starting_at(n, starts);
    ASSERT_EQ(parts.size(), 10u);
    test::TempFile together;
    ASSERT_TRUE(name_parts(parts, together.folder(), "{n:02}.mp3", source.path()));
    ASSERT_TRUE(write_parts(doc, parts));
    test::TempFile alone;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string path = alone.folder() + "/" + std::to_string(k) + ".mp3";
        ASSERT_TRUE(doc.SavePart(parts[k].first, parts[k].last, path,
                                 {parts[k].name, std::to_string(k + 1) + "/" + std::to_string(parts.size())}))
            << doc.SaveError();
        EXPECT_EQ(test::read_file_bytes(parts[k].path), test::read_file_bytes(path)) << "part " << k + 1;
    }

    test::TempFile stopped;
    ASSERT_TRUE(name_parts(parts, stopped.folder(), "{n:02}.mp3", source.path()));
    doc.refused = parts[2].path;
    const Result<bool> written = write_parts(doc, parts);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "part 3 ('" + parts[2].path + "'): cannot write '" + parts[2].path + "': Permission denied");
    EXPECT_EQ(test::folder_entries(stopped.folder()), (std::vector<std::string>{"01.mp3", "02.mp3"}));
}

TEST(SondrelDoc, SplitCueSheetAndChaptersNumberTheSameParts)
{
    // With and without a marker on the first frame: part k of a split is
    // track k of the cue sheet and chapter k of the saved file.
    for (const bool lead_in : {true, false}) {
        SCOPED_TRACE(lead_in ? "audio before the first marker" : "a marker on frame 0");
        Docs docs;
        auto doc = docs.open(numbered_stream(20));
        ASSERT_TRUE(doc->AddMarkers({{lead_in ? 4u : 0u, "Intro"}, {12, "News"}}));
        const std::vector<SplitPart> parts = parts_at_markers(*doc);
        const std::vector<CueTrack> tracks = marker_tracks(*doc);
        const std::vector<ChapterMark> chapters = doc->SavedChapters();
        ASSERT_EQ(parts.size(), lead_in ? 3u : 2u);
        ASSERT_EQ(tracks.size(), parts.size());
        ASSERT_EQ(chapters.size(), parts.size());
        EXPECT_EQ(parts[0].name, lead_in ? "Part 1" : "Intro");
        for (std::size_t k = 0; k < parts.size(); ++k) {
            EXPECT_EQ(tracks[k].title, parts[k].name) << k;
            EXPECT_EQ(tracks[k].start_ms, doc->GetTimeAt(parts[k].first)) << k;
            EXPECT_EQ(chapters[k].title, parts[k].name) << k;
            EXPECT_EQ(chapters[k].document_frame, parts[k].first) << k;
        }
    }
}

TEST(SondrelDoc, ClearUnselectedIsOneStepOfTheHistory)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));
    doc->EraseSelection(0, 1);  // an edit before it stays its own step
    const std::vector<int> before = levels(*doc);
    doc->ClearUnselected(5, 9);
    EXPECT_EQ(levels(*doc), (std::vector<int>{107, 108, 109, 110, 111}));
    doc->Undo();
    EXPECT_EQ(levels(*doc), before);
    doc->Redo();
    EXPECT_EQ(levels(*doc), (std::vector<int>{107, 108, 109, 110, 111}));
    doc->Undo();
    EXPECT_EQ(levels(*doc), before);
    doc->Undo();
    EXPECT_EQ(doc->GetFrameCount(), 20u);
}

TEST(SondrelDoc, MarkerListsStayWithinTheirLimitsAndInOrder)
{
    Docs docs;
    auto doc = docs.open(numbered_stream(20));
    ASSERT_TRUE(doc->SetMarkers({{15, "c"}, {3, "a"}, {9, "b"}}));
    EXPECT_EQ(doc->markers()[0].position, 3);
    EXPECT_EQ(doc->markers()[2].position, 15);
    // Previous from past the last goes to the nearest.
    EXPECT_EQ(doc->NextMarker(19, false), 2u);
    EXPECT_FALSE(doc->AddMarkers({{20, "past the end"}}));
    // A frame holds one marker: one more there, or twice in one list, adds nothing.
    EXPECT_TRUE(doc->AddMarkers({{9, "again"}, {4, "d"}, {4, "d again"}}));
    EXPECT_EQ(doc->GetMarkerCount(), 4u);
    EXPECT_EQ(std::string(doc->markers()[2].name), "b");
    // As many as one table of contents names: 255.
    auto long_one = docs.open(numbered_stream(300));
    ASSERT_TRUE(long_one->SetMarkers({{15, "c"}, {3, "a"}, {9, "b"}}));
    std::vector<std::pair<std::uint32_t, std::string>> many;
    for (std::uint32_t f = 20; many.size() < kMaxDocumentMarkers - 2; ++f)
        many.emplace_back(f, "m");
    EXPECT_FALSE(long_one->AddMarkers(many));  // 3 + 253 > 255
    EXPECT_EQ(long_one->GetMarkerCount(), 3u);
    many.pop_back();
    EXPECT_TRUE(long_one->AddMarkers(many));
    EXPECT_EQ(long_one->GetMarkerCount(), 255u);
    EXPECT_FALSE(long_one->AddMarker(0, "one more"));
}

// A document whose saves fail after some bytes, as on a full disk.
class FullDiskDoc : public CSondrelDoc {
public:
    using CSondrelDoc::CSondrelDoc;
    std::size_t room = 1000;

protected:
    Result<std::unique_ptr<ByteSink>> CreateSaveSink(const std::string& target) override
    {
        struct Sink : ByteSink {
            std::unique_ptr<FileSink> file;
            std::size_t room = 0;
            bool full = false;
            bool write(const void* data, std::size_t count) override
            {
                if (count > room)
                    return !(full = true);
                room -= count;
                return file->write(data, count);
            }
            bool write_at(std::uint64_t offset, const void* data, std::size_t count) override
            {
                return file->write_at(offset, data, count);
            }
            bool finish() override { return file->finish(); }
            std::string error() const override { return full ? "No space left on device" : file->error(); }
        };
        auto sink = std::make_unique<Sink>();
        Result<std::unique_ptr<FileSink>> file = FileSink::create(target);
        if (!file)
            return Result<std::unique_ptr<ByteSink>>::failure_of(file);
        sink->file = file.take();
        sink->room = room;
        return {std::move(sink)};
    }
};

TEST(SondrelDoc, ASaveOverAFileItCannotReadBackMakesItTheDocumentsFile)
{
    // The replaced file keeps its mode, write-only for its owner: the save
    // succeeds, the frames stay those of the sources, and the document is
    // the written file's (the next save goes there).
    Docs docs;
    auto doc = docs.open(numbered_stream(12));
    test::TempFile target(numbered_stream(3), "write-only.mp3");
    std::filesystem::permissions(target.path(), std::filesystem::perms::owner_write);
    doc->EraseSelection(2, 3);
    ASSERT_TRUE(doc->OnSaveDocument(target.path())) << doc->SaveError();
    EXPECT_EQ(doc->GetPathName(), target.path());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(levels(*doc), (std::vector<int>{100, 101, 104, 105, 106, 107, 108, 109, 110, 111}));
    std::filesystem::permissions(target.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto reopened = docs.open_path(target.path());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(levels(*reopened), levels(*doc));
    doc->Undo();
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetFrameCount(), 12u);
}

TEST(SondrelDoc, FailedSavesChangeNothing)
{
    Docs docs;
    const std::vector<std::uint8_t> original = numbered_stream(12);
    test::TempFile target(original, "target.mp3");
    FullDiskDoc doc(docs.host, docs.clipboard);
    ASSERT_TRUE(doc.OnOpenDocument(target.path()));
    doc.RunScan();
    doc.EraseSelection(2, 3);

    auto expect_unchanged = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(test::read_file_bytes(target.path()), original);
        EXPECT_EQ(test::folder_entries(target.folder()), (std::vector<std::string>{"target.mp3"}));
        EXPECT_EQ(levels(doc), (std::vector<int>{100, 101, 104, 105, 106, 107, 108, 109, 110, 111}));
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(doc.CanUndo());
        EXPECT_EQ(doc.GetPathName(), target.path());
    };
    EXPECT_FALSE(doc.OnSaveDocument(target.path()));  // the disk fills up part-way
    expect_unchanged("full disk");
    EXPECT_EQ(doc.SaveError(), "cannot write '" + target.path() + "': No space left on device");
    EXPECT_FALSE(doc.OnSaveDocument(target.folder() + "/missing/out.mp3"));
    expect_unchanged("missing directory");
    EXPECT_EQ(doc.SaveError(), "cannot write '" + target.folder() + "/missing/out.mp3': No such file or directory");
    if (geteuid() != 0) {
        const std::string locked = target.folder() + "/locked";
        std::filesystem::create_directory(locked);
        std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(doc.OnSaveDocument(locked + "/out.mp3"));
        std::filesystem::remove(locked);
        expect_unchanged("read-only directory");
        EXPECT_NE(doc.SaveError().find("Permission denied"), std::string::npos);
    }
    // With room, the same document saves over its own file.
    doc.room = SIZE_MAX;
    EXPECT_TRUE(doc.OnSaveDocument(target.path()));
    EXPECT_EQ(docs.open_path(target.path())->GetFrameCount(), 10u);
}

// Erases frames 0..first_kept-1 of a fixture, saves, and holds every kept
// frame's main data, rebuilt from the written reservoir, to the source's.
void expect_main_data_kept_after_erase(const std::string& fixture, std::uint32_t first_kept)
{
    const std::string in = test::fixture_path(fixture);
    const auto source = test::audio_frames(test::check_main_data(test::read_file_bytes(in)), false);
    Docs docs;
    test::TempFile copy(test::read_file_bytes(in), "low.mp3");
    auto doc = docs.open_path(copy.path());
    const std::uint32_t n = doc->GetFrameCount();
    ASSERT_EQ(source.size(), n);
    ASSERT_LT(first_kept, n);
    doc->EraseSelection(0, first_kept - 1);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    const auto written = test::audio_frames(test::check_main_data(test::read_file_bytes(out.path())), false);
    // The frames before the first kept one in the source lead into it: one
    // MPEG-1 frame, two MPEG-2 frames (as far as the source has them).
    const bool mpeg1 = ((source[first_kept].header_fixed >> 19) & 3) == 3;
    const std::uint32_t preroll = std::min(first_kept, mpeg1 ? 1u : 2u);
    std::size_t k = 0;
    for (std::uint32_t i = first_kept - preroll; i < n; ++i, ++k) {
        while (k < written.size() && written[k].silent && written[k].main != source[i].main)
            ++k;  // a carrier
        ASSERT_LT(k, written.size());
        ASSERT_TRUE(written[k].reservoir_ok) << "frame " << i;
        ASSERT_EQ(written[k].main, source[i].main) << "frame " << i;
    }
    EXPECT_EQ(k, written.size());
}

TEST(SondrelDoc, AFrameKeptAfterAnEraseGetsAllTheReservoirItReachesFor)
{
    // The 32 kbit/s fixture's frames reach back up to 434 bytes over
    // main data areas of about 120 (frame 61 does, four frames back): the
    // frames a save reads before the first kept one must hold all of it.
    for (std::uint32_t first_kept : {40u, 61u}) {
        SCOPED_TRACE(first_kept);
        expect_main_data_kept_after_erase("cbr-32k-32.mp3", first_kept);
    }
}

TEST(SondrelDoc, LowBitrateFramesKeepTheirMainDataAtEveryCut)
{
    // At 8 and 16 kbit/s a frame carries a few bytes of main data, so its
    // main_data_begin reaches back over dozens of frames, not nine.
    for (const char* fixture : {"mpeg2-24k-8k-stereo.mp3", "mpeg25-8k-8k-mono.mp3", "mpeg2-22k-16k-mono.mp3",
                                "mpeg25-11k-16k-stereo.mp3", "mpeg2-24k-32k-joint.mp3"}) {
        const std::uint32_t n = test::ScannedFile(test::fixture_path(fixture)).source->frame_count();
        for (std::uint32_t first_kept = 1; first_kept < n; first_kept += first_kept < 5 ? 2 : n / 23) {
            SCOPED_TRACE(std::string(fixture) + " from frame " + std::to_string(first_kept));
            expect_main_data_kept_after_erase(fixture, first_kept);
            if (HasFatalFailure())
                return;
        }
    }
}

// Cancels every job before it starts, as a user quick with Cancel would.
class CancellingHost : public HeadlessHost {
public:
    void RunJob(const std::string&, JobProgress& progress, const std::function<void()>& job) override
    {
        progress.cancel();
        job();
    }
};

TEST(SondrelDoc, AStoredTableIsReadOnlyAsFarAsAskedAndACancelledOneLeavesNoMarkers)
{
    Docs docs;
    test::TempFile riff(riff_with_markers(12, {1, 4}), "marks.rif");
    CSondrelDoc first_part(docs.host, docs.clipboard);
    ASSERT_TRUE(first_part.OnOpenDocument(riff.path()));
    first_part.LimitScan(UINT64_MAX, 3);
    first_part.RunScan();
    ASSERT_TRUE(first_part.UsedStoredTable());
    EXPECT_EQ(first_part.GetFrameCount(), 3u);

    CancellingHost cancelling;
    CSondrelDoc cancelled(cancelling, docs.clipboard);
    ASSERT_TRUE(cancelled.OnOpenDocument(riff.path()));
    cancelled.RunScan();
    EXPECT_TRUE(cancelled.ScanCancelled());
    EXPECT_EQ(cancelled.GetFrameCount(), 0u);
    EXPECT_EQ(cancelled.GetMarkerCount(), 0u);  // read at the open, gone with the frames
}

TEST(SondrelDoc, APartKeepsTheGainOfItsOwnFrames)
{
    // Frames 10..20 made louder, 30..40 softer: a part from frame 10 on is
    // written with the levels of its own frames, not the document's first.
    Docs docs;
    auto doc = docs.open(numbered_stream(50));
    ASSERT_TRUE(doc->ChangeGain(10, 20, 4));
    ASSERT_TRUE(doc->ChangeGain(30, 40, -3));
    test::TempFile out;
    ASSERT_TRUE(doc->SavePart(10, 45, out.path(), {})) << doc->SaveError();
    const std::vector<int> all = levels(*doc);
    auto part = docs.open_path(out.path());
    ASSERT_TRUE(part);
    EXPECT_EQ(levels(*part), std::vector<int>(all.begin() + 10, all.begin() + 46));
}

TEST(SondrelDoc, ATypedSpanMeansTheFramesThatStartInIt)
{
    // Frames of 26.12 ms start at 0, 26, 52, 78, ... (running times truncated).
    Docs docs;
    auto doc = docs.open(numbered_stream(10));
    ASSERT_EQ(doc->GetTimeAt(1), 26u);
    ASSERT_EQ(doc->GetTimeAt(10), 261u);
    struct Case {
        std::uint64_t start, end;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> frames;
    };
    const Case cases[] = {
        {0, 26, std::pair{0u, 0u}},     // the second frame starts at the end: not in it
        {0, 27, std::pair{0u, 1u}},
        {1, 52, std::pair{1u, 1u}},     // the first starts before the span
        {27, 52, std::nullopt},         // none starts in it
        {235, 1000, std::pair{9u, 9u}},
        {236, 1000, std::nullopt},      // past the last start
        {30, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
        const auto span = doc->FramesStartingIn(c.start, c.end);
        ASSERT_EQ(span.has_value(), c.frames.has_value());
        if (span) {
            EXPECT_EQ(span->first, c.frames->first);
            EXPECT_EQ(span->last, c.frames->second);
        }
    }
}

TEST(SondrelDoc, TimesAreTheSameBeforeASaveAndAfterIt)
{
    // Runs of a 44.1 kHz file and a 24 kHz one (frames of 26.12 and 24 ms):
    // every frame's time in the edited document is the time the saved
    // file's scan gives it.
    Docs docs;
    auto doc = docs.open_path(test::fixture_path("cbr-crc.mp3"));
    auto other = docs.open_path(test::fixture_path("mpeg2-24k-32k-joint.mp3"));
    doc->EraseSelection(3, 11);
    other->CopyToClipboard(5, 60);
    ASSERT_EQ(doc->PasteFromClipboard(70), 56u);
    doc->EraseSelection(100, 104);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    auto saved = docs.open_path(out.path());
    ASSERT_EQ(saved->GetFrameCount(), doc->GetFrameCount());
    for (std::uint32_t i = 0; i <= doc->GetFrameCount(); ++i)
        ASSERT_EQ(saved->GetTimeAt(i), doc->GetTimeAt(i)) << i;
    // And the frame table of the saved file says the same.
    const FrameSource& table = *saved->frame(0).source;
    for (std::uint32_t i = 1; i <= doc->GetFrameCount(); ++i)
        ASSERT_EQ(table.end_ms(i - 1), doc->GetTimeAt(i)) << i;
}

TEST(SondrelDoc, ASourceThatShrankIsNamedAsTheFault)
{
    // Another program cuts the file short while the document has it open:
    // the save fails, says the input is at fault, and leaves no output.
    Docs docs;
    test::TempFile file(numbered_stream(30), "source.mp3");
    auto doc = docs.open_path(file.path());
    ASSERT_EQ(doc->GetFrameCount(), 30u);
    doc->EraseSelection(0, 4);
    std::filesystem::resize_file(file.path(), std::filesystem::file_size(file.path()) / 2);
    test::TempFile out;
    EXPECT_FALSE(doc->OnSaveDocument(out.path()));
    EXPECT_EQ(doc->SaveError(),
              "'" + file.path() + "' has changed since it was opened: its frames are no longer where they were");
    EXPECT_TRUE(test::folder_entries(out.folder()).empty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetFrameCount(), 25u);
}

TEST(SondrelDoc, ReferencesSurviveTheirFileBeingReplacedOrDeleted)
{
    Docs docs;
    test::TempFile file(numbered_stream(30), "source.mp3");
    auto doc = docs.open_path(file.path());
    auto other = std::make_unique<CSondrelDoc>(docs.host, docs.clipboard);
    doc->CopyToClipboard(10, 19);
    other->PasteFromClipboard(0);  // another document refers to the file too
    doc->EraseSelection(0, 4);     // an undo step holds frames 0..4
    doc->CopyToClipboard(20, 24);  // and the clipboard holds these

    // The file is replaced by a save of the other document, then deleted.
    ASSERT_TRUE(other->OnSaveDocument(file.path()));
    ASSERT_EQ(std::remove(file.path().c_str()), 0);

    doc->Undo();
    EXPECT_EQ(doc->GetFrameCount(), 30u);
    EXPECT_EQ(doc->PasteFromClipboard(30), 0u);  // released by the save
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    const auto frames = test::audio_frames(test::check_main_data(test::read_file_bytes(out.path())), false);
    ASSERT_EQ(frames.size(), 30u);
    EXPECT_EQ(levels(*docs.open_path(out.path())), levels(*doc));
}

TEST(SondrelDoc, LoudnessMeasuresTheUnsavedGainEdits)
{
    // Measured as it will be saved: +6 dB of gain steps not yet saved count
    // (a measure of the source alone would plan Normalize from the old level).
    Docs docs;
    auto doc = docs.open_path(test::fixture_path("cbr-crc.mp3"));
    ASSERT_TRUE(doc);
    const std::uint32_t last = doc->GetFrameCount() - 1;
    const auto before = measure_loudness(*doc, 0, last);
    ASSERT_TRUE(before && before.value()) << (before ? "" : before.error());
    ASSERT_TRUE(doc->ChangeGain(0, last, 4));  // four steps of 1.5 dB
    const auto after = measure_loudness(*doc, 0, last);
    ASSERT_TRUE(after && after.value()) << (after ? "" : after.error());
    EXPECT_NEAR(after.value()->integrated_lufs - before.value()->integrated_lufs, 6.0, 0.2);
    EXPECT_NEAR(after.value()->true_peak_dbtp - before.value()->true_peak_dbtp, 6.0, 0.3);
}

TEST(SondrelDoc, AFullTableOfContentsTakesNoLeadIn)
{
    test::BitWriter w;
    for (unsigned k = 0; k < 300; ++k) {
        test::SynthFrame f;
        f.global_gain[0][0] = 100;
        f.part2_3_length[0][0] = 8;
        write_synth_frame(w, f);
    }
    Docs docs;
    auto doc = docs.open(w.bytes());
    ASSERT_TRUE(doc);
    std::vector<std::pair<std::uint32_t, std::string>> marks;
    for (std::uint32_t k = 1; k <= kMaxDocumentMarkers; ++k)
        marks.emplace_back(k, "c" + std::to_string(k));
    ASSERT_TRUE(doc->AddMarkers(marks));
    EXPECT_EQ(doc->SavedChapters().size(), kMaxDocumentMarkers);
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    const std::vector<ProbedChapter> probed = ffprobe_chapters(out.path());
    ASSERT_EQ(probed.size(), kMaxDocumentMarkers);
    EXPECT_EQ(probed[0].title, "c1");
}

TEST(SondrelDoc, ASaveThatAddsACarrierLeavesNothingToRedo)
{
    Docs docs;
    auto doc = docs.open(carrier_riff(), "show.rif");
    ASSERT_TRUE(doc);
    doc->EraseSelection(1, 1);
    doc->EraseSelection(2, 2);
    doc->Undo();
    ASSERT_TRUE(doc->CanRedo());
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    ASSERT_EQ(doc->GetFrameCount(), 5u);  // the carrier came in
    EXPECT_FALSE(doc->CanRedo());
}

TEST(SondrelDoc, FitJoinsEndLaterKeepsGainsMarkersAndUndo)
{
    Docs docs;
    auto doc = cut_at_320(docs, {{6, 37}});  // 0-5 | 38-148: the join fits with the first run a frame longer
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->ChangeGain(0, doc->GetFrameCount() - 1, 2));
    ASSERT_TRUE(doc->AddMarkers({{3, "a"}, {5, "b"}, {6, "c"}, {20, "d"}}));
    doc->SetModifiedFlag(false);
    const auto moved = doc->FitJoins();
    ASSERT_EQ(moved.size(), 1u);
    ASSERT_EQ(moved[0].move.end_by, 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetFrameCount(), 118u);
    EXPECT_EQ(doc->GetGainSteps(6), 2);  // source frame 6 changes as its neighbour did
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{3, 5, 7, 21}));
    EXPECT_TRUE(doc->IsEditPoint(6));
    EXPECT_TRUE(doc->IsEditPoint(7));
    ASSERT_TRUE(doc->Undo());
    EXPECT_EQ(doc->GetFrameCount(), 117u);
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{3, 5, 6, 20}));
}

TEST(SondrelDoc, FitJoinsOfTwoJoinsMovesMarkersAndEditPoints)
{
    Docs docs;
    auto doc = cut_at_320(docs, {{41, 109}, {6, 37}});  // 0-5 | 38-40 | 110-148
    ASSERT_TRUE(doc);
    // On doc frames 3 (source 3), 10 (source 111), 12 (source 113).
    ASSERT_TRUE(doc->AddMarkers({{3, "a"}, {10, "c"}, {12, "d"}}));
    const auto moved = doc->FitJoins();
    // The first join moves; the second, after the short run as the first
    // now leaves it, finds no placement without a carrier and stays.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].move.end_by, -1);
    EXPECT_EQ(moved[0].move.start_by, 0);
    EXPECT_EQ(moved[0].at, 5u);
    // 0-4 | 38-40 | 110-148
    EXPECT_EQ(doc->GetFrameCount(), 47u);
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{3, 9, 11}));
    EXPECT_TRUE(doc->IsEditPoint(4));
    EXPECT_TRUE(doc->IsEditPoint(8));
}

TEST(SondrelDoc, AMoveThatStillTakesACarrierAmongShortRunsIsTakenBack)
{
    // Runs of two frames, each join's reservoir left as the ones before it
    // leave it: no join reported moved takes a carrier in the save.
    for (const std::uint32_t step : {4u, 5u, 7u}) {
        SCOPED_TRACE(step);
        Docs docs;
        auto doc = docs.open_path(test::fixture_path("cbr-320.mp3"));
        ASSERT_TRUE(doc);
        for (std::uint32_t first = (doc->GetFrameCount() - 1) / step * step; first > 0; first -= step)
            if (first + 2 < doc->GetFrameCount())
                doc->EraseSelection(first + 2, std::min(first + step - 1, doc->GetFrameCount() - 1));
        doc->EraseSelection(2, step - 1);
        ASSERT_EQ(doc->segments().size(), (148 / step) + 1);
        const auto moved = doc->FitJoins();
        test::TempFile out;
        ASSERT_TRUE(doc->OnSaveDocument(out.path()));
        const std::vector<std::uint32_t> carriers = doc->LastSavedFrames().carriers_before;
        for (const CSondrelDoc::MovedJoin& join : moved)
            EXPECT_EQ(std::count(carriers.begin(), carriers.end(), join.at), 0) << "the join at " << join.at;
    }
}

TEST(SondrelDoc, AMarkerOnAFrameLetGoMovesToTheFrameAfter)
{
    Docs docs;
    auto doc = cut_at_320(docs, {{41, 109}});  // 0-40 | 110-148: the second run starts a frame later
    ASSERT_TRUE(doc);
    ASSERT_TRUE(doc->AddMarkers({{41, "on the first frame of the run"}}));
    ASSERT_EQ(doc->FitJoins().size(), 1u);
    EXPECT_EQ(marker_positions(*doc), (std::vector<int>{41}));
}

TEST(SondrelDoc, AJoinFitJoinsMovedTakesNoCarrierInTheSave)
{
    // Each join is judged as the save writes it: after a short run, as the
    // join before that run leaves it.
    Docs docs;
    auto doc = cut_at_320(docs, {{41, 109}, {6, 37}});  // 0-5 | 38-40 | 110-148
    ASSERT_TRUE(doc);
    const auto moved = doc->FitJoins();
    ASSERT_FALSE(moved.empty());
    test::TempFile out;
    ASSERT_TRUE(doc->OnSaveDocument(out.path()));
    const std::vector<std::uint32_t> carriers = doc->LastSavedFrames().carriers_before;
    for (const CSondrelDoc::MovedJoin& join : moved)
        EXPECT_EQ(std::count(carriers.begin(), carriers.end(), join.at), 0) << "the join at " << join.at;
    // The written file holds a silent frame for each carrier the save says, no more.
    const auto written = test::audio_frames(test::check_main_data(test::read_file_bytes(out.path())), false);
    const auto silent = static_cast<std::size_t>(
        std::count_if(written.begin(), written.end(), [](const test::CheckedFrame& f) { return f.silent; }));
    EXPECT_EQ(silent, carriers.size());
}

}  // namespace
}  // namespace sondrel
