#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTreeWidget>
#include <algorithm>
#include <map>
#include <sstream>

#include "../ui/view_harness.h"
#include "app/about_box.h"
#include "app/command_line.h"
#include "app/configuration_dialog.h"
#include "app/desktop_entry.h"
#include "app_harness.h"
#include "document/display_text.h"
#include "document/pause_finder.h"
#include "document/settings.h"
#include "document/show_splitter.h"
#include "document/waveform_keeper.h"
#include "stream/gain_step.h"
#include "support/riff_builder.h"
#include "support/segment_writer.h"
#include "support/synthetic_frames.h"
#include "support/gapless_playback.h"
#include "support/mpg123_decode.h"
#include "support/test_files.h"
#include "ui/marker_list.h"
#include "ui/system_clipboard.h"
#include "ui/view_colours.h"

namespace sondrel {
namespace {

using test::AppHarness;

QString fixture(const char* name)
{
    return QString::fromStdString(test::fixture_path(name));
}

// A copy of a fixture in a fresh folder, to be edited and saved over.
struct WorkCopy {
    explicit WorkCopy(const char* name) : path(folder.filePath(name)) { QFile::copy(fixture(name), path); }
    // Declared before path because members are initialised in that order and path is built from
    // the folder. The folder and its contents are deleted with the copy.
    QTemporaryDir folder;
    QString path;
};

TEST(CommandLine, FilesRegistrationAndIgnoredFlags)
{
    using R = CommandLine::Registration;
    // Registration is read in any case and after a slash or a dash, but counts only as the last
    // word. Other flags drop out: /p, -Embedding and /dde around a.mp3 leave just the file. A path
    // that merely ends in the word stays a file.
    const struct {
        QStringList arguments;
        QStringList files;
        R registration;
        bool help;
    } cases[] = {
        {{}, {}, R::none, false},
        {{"a.mp3"}, {"a.mp3"}, R::none, false},
        {{"a.mp3", "/RegServer"}, {"a.mp3"}, R::install, false},
        {{"-regserver"}, {}, R::install, false},
        {{"/UnregServer"}, {}, R::remove, false},
        {{"/RegServer", "a.mp3"}, {"a.mp3"}, R::none, false},  // only as the last word
        {{"/music/-RegServer"}, {"/music/-RegServer"}, R::none, false},
        {{"/p", "a.mp3", "-Embedding", "/dde"}, {"a.mp3"}, R::none, false},
        {{"--help"}, {}, R::none, true},
        {{"/tmp"}, {"/tmp"}, R::none, false},  // a slash word that names a file is a file
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the rows share the same expectations.
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.registration, c.registration);
        EXPECT_EQ(line.help, c.help);
    }
    EXPECT_TRUE(UsageText().contains("RegServer"));
    EXPECT_TRUE(UsageText().contains("xdg", Qt::CaseInsensitive));
}

TEST(Application, StartsWithoutADocumentAndOpensTheFileNamed)
{
    AppHarness h;
    h.app->InitInstance({});
    EXPECT_EQ(h.frame().DocumentCount(), 0);
    EXPECT_TRUE(h.frame().isVisible());

    AppHarness g;
    g.app->InitInstance({fixture("vbr-xing.mp3")});
    ASSERT_EQ(g.frame().DocumentCount(), 1);
    CSondrelView* view = g.active_view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument().GetFrameCount(), 149u);
    EXPECT_EQ(view->LastFrame(), 148u);
    EXPECT_GT(view->WaveWidth(), 100);  // the window had its size before the scan
    EXPECT_EQ(g.app->RecentFiles(), QStringList{fixture("vbr-xing.mp3")});
    // The next start reads it back from the settings.
    CSondrelApp next(AppOptions{&g.output, &g.dialogs, {}, {}});
    EXPECT_EQ(next.RecentFiles(), QStringList{fixture("vbr-xing.mp3")});
}

TEST(Application, WhatIsNotLayerThreeOpensNoWindowAndSaysWhy)
{
    test::TempFile text(std::vector<std::uint8_t>{'S', 'h', 'o', 'w', '\n'}, "notes.txt");
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {fixture("layer2.mp2"), "Layer II audio: Sondrel edits Layer III"},
        {QString::fromStdString(text.path()), "holds no MPEG audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new application for each case, so the message count of one and the empty recent list
        // speak for this file alone.
        AppHarness h;
        h.app->InitInstance({});
        EXPECT_EQ(h.app->OpenDocumentFile(c.path), nullptr);
        EXPECT_EQ(h.frame().DocumentCount(), 0);
        ASSERT_EQ(h.dialogs.messages.size(), 1u);
        EXPECT_TRUE(h.dialogs.messages[0].contains(c.reason)) << h.dialogs.messages[0].toStdString();
        // A file that could not be opened must not be offered again in the menu.
        EXPECT_TRUE(h.app->RecentFiles().isEmpty());
    }
}

TEST(Application, OpeningAFileThatIsOpenBringsItsWindowForward)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* first = h.app->OpenDocumentFile(work.path);
    CChildFrame* other = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("mono-crc.mp3")));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(other, nullptr);
    // The other document is in front before the reopening, otherwise the last check could not tell
    // a window brought forward from one that was there already.
    ASSERT_EQ(h.frame().ActiveChild(), other);
    // The same file by another name for it: no second document.
    EXPECT_EQ(h.app->OpenDocumentFile(work.folder.path() + "/./cbr-crc.mp3"), first);
    EXPECT_EQ(h.frame().DocumentCount(), 2);
    EXPECT_EQ(h.frame().ActiveChild(), first);
}

TEST(Application, FilesDroppedOnTheWindowOpen)
{
    AppHarness h;
    // The events only point at the data and do not own it, so it has to live until both are
    // delivered and is deleted at the end.
    auto* data = new QMimeData;
    // One local file and one web address: the drop is accepted for the sake of the first, and the
    // second opens nothing, which leaves one document.
    data->setUrls({QUrl::fromLocalFile(fixture("cbr-crc.mp3")), QUrl("https://example.com/x.mp3")});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers straight to the window, so the test needs no real drag by the window
    // system.
    QApplication::sendEvent(&h.frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&h.frame(), &drop);
    EXPECT_EQ(h.frame().DocumentCount(), 1);
    ASSERT_NE(h.active_view(), nullptr);
    EXPECT_EQ(h.active_view()->GetDocument().GetFrameCount(), 149u);
    delete data;
}

TEST(Application, CopyAndPasteBetweenDocumentsThroughTheSystemClipboard)
{
    AppHarness h;
    CChildFrame* a = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    CChildFrame* b = h.app->OpenDocumentFile(fixture("mono-crc.mp3"));
    ASSERT_TRUE(a && b);
    h.activate(a);
    ASSERT_EQ(h.frame().ActiveChild(), a);
    a->view()->SelectFrames(10, 19);
    h.trigger(ID_EDIT_COPY);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data && data->hasFormat(SystemClipboard::kMimeType));

    // A document of another layout: the layers agree, so it goes in once
    // the user has said OK to the question (Cancel leaves it as it was).
    h.activate(b);
    ASSERT_EQ(h.frame().ActiveChild(), b);
    b->view()->SetPlayCursor(5);
    const CSondrelDoc& doc_b = b->document().doc;
    h.dialogs.message_answers = {MessageAnswer::cancel};
    h.trigger(ID_EDIT_PASTE);
    ASSERT_EQ(doc_b.GetFrameCount(), 149u);
    ASSERT_FALSE(h.dialogs.messages.empty());
    EXPECT_EQ(h.dialogs.messages.back(), "The frames to paste are 44100 Hz stereo, the document is 44100 Hz mono.\n"
                                         "Many players fail on a file that changes.\nOK to insert?");
    h.trigger(ID_EDIT_PASTE);
    ASSERT_EQ(doc_b.GetFrameCount(), 159u);
    EXPECT_EQ(b->view()->SelBegin(), 5u);
    EXPECT_EQ(b->view()->SelEnd(), 14u);
    EXPECT_EQ(doc_b.frame(5).source, a->document().doc.frame(10).source);
    EXPECT_EQ(doc_b.frame(5).index, a->document().doc.frame(10).index);

    // The same token under another program run's mark is not ours.
    const QList<QByteArray> ours = data->data(SystemClipboard::kMimeType).split(':');
    auto* foreign = new QMimeData;
    foreign->setData(SystemClipboard::kMimeType,
                     SystemClipboard::Payload(ours[0].toULongLong(nullptr, 16) ^ 0x5a5a, ours[1].toULongLong(nullptr, 16)));
    QGuiApplication::clipboard()->setMimeData(foreign);
    h.trigger(ID_EDIT_PASTE);
    EXPECT_EQ(doc_b.GetFrameCount(), 159u);
    QGuiApplication::clipboard()->setText("12345:678");
    h.trigger(ID_EDIT_PASTE);
    EXPECT_EQ(doc_b.GetFrameCount(), 159u);
}

TEST(Application, SaveAsOverAnExistingFileAsksAgainOnCancel)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    WorkCopy other("vbr-xing.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    child->view()->SelectFrames(20, 59);
    h.trigger(ID_EDIT_CLEAR);
    ASSERT_EQ(child->document().doc.GetFrameCount(), 109u);

    h.dialogs.save_answers = {other.path, other.path};
    h.dialogs.message_answers = {MessageAnswer::cancel, MessageAnswer::ok};
    h.trigger(ID_FILE_SAVE_AS);
    ASSERT_EQ(h.dialogs.save_initials.size(), 2u);
    EXPECT_EQ(h.dialogs.save_initials[0], work.path);
    EXPECT_EQ(h.dialogs.save_initials[1], other.path);  // the chosen file, after Cancel
    EXPECT_EQ(h.dialogs.save_filters[0], AudioFileFilter(false));
    EXPECT_EQ(QtNameFilters(h.dialogs.save_filters[0]), "MPEG audio (*.mp3 *.mp2 *.mpa *.l3);;All files (*)");
    ASSERT_EQ(h.dialogs.messages.size(), 2u);
    EXPECT_EQ(h.dialogs.messages[0], other.path + "\nalready exists.\nOk to overwrite?");

    const CSondrelDoc& doc = child->document().doc;
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(QString::fromStdString(doc.GetPathName()), other.path);
    EXPECT_EQ(child->windowTitle(), "vbr-xing.mp3");
    EXPECT_EQ(h.app->RecentFiles().front(), other.path);
    // libmpg123 sees the frames of the saved file's table (a carrier frame
    // may come before a range), and at least the 109 the document kept.
    const test::Decoded decoded = test::decode_with_mpg123(other.path.toStdString());
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.frames.size(), doc.GetFrameCount());
    EXPECT_GE(doc.GetFrameCount(), 109u);
    // The original file is untouched.
    EXPECT_EQ(test::read_file_bytes(work.path.toStdString()), test::read_file_bytes(test::fixture_path("cbr-crc.mp3")));

    // A place that is no folder: asked again; then Cancel ends it.
    h.dialogs.save_initials.clear();
    h.dialogs.save_answers = {"/nonexistent-folder/x.mp3"};
    h.trigger(ID_FILE_SAVE_AS);
    EXPECT_EQ(h.dialogs.save_initials.size(), 2u);
}

TEST(Application, KeysReachTheirCommandsAsAUserPressesThem)
{
    // Through Qt's shortcut map on the active window, as a user's keys go.
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3")));
    ASSERT_NE(child, nullptr);
    const CSondrelDoc& doc = child->document().doc;
    child->view()->SelectFrames(10, 19);
    ASSERT_TRUE(h.press(QKeySequence("Shift+Del")));  // cut
    // Ten of the 149 frames are cut.
    EXPECT_EQ(doc.GetFrameCount(), 139u);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));  // undo
    EXPECT_EQ(doc.GetFrameCount(), 149u);
    ASSERT_TRUE(h.press(QKeySequence("Shift+Ins")));  // paste the ten cut frames
    // Undo put the frames back but left the clipboard as the cut had filled it, so the paste adds
    // ten to 149.
    EXPECT_EQ(doc.GetFrameCount(), 159u);
}

TEST(Application, DeleteErasesAndTheHistoryGoesBothWays)
{
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3")));
    ASSERT_NE(child, nullptr);
    const CSondrelDoc& doc = child->document().doc;
    CSondrelView& view = *child->view();
    view.SelectFrames(30, 39);
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Delete)));
    EXPECT_EQ(doc.GetFrameCount(), 139u);
    // The cursor stands at the join with nothing selected: a second Delete,
    // Cut or Copy takes nothing.
    EXPECT_EQ(view.PlayPos(), 30u);
    EXPECT_FALSE(view.HasSelection());
    EXPECT_FALSE(view.QueryCommand(ID_EDIT_CLEAR).enabled);
    EXPECT_FALSE(view.QueryCommand(ID_EDIT_CUT).enabled);
    EXPECT_FALSE(view.QueryCommand(ID_PLAY_SELECTED).enabled);
    h.press(QKeySequence(Qt::Key_Delete));
    h.press(QKeySequence("Shift+Del"));
    EXPECT_EQ(doc.GetFrameCount(), 139u);
    // A click places the cursor and selects nothing: Delete still takes nothing.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(view.ColumnOf(5), 10));
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.PlayPos(), view.FrameAt(view.ColumnOf(5)));
    h.press(QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(doc.GetFrameCount(), 139u);
    // A drag selects, and Delete is back.
    const int from = view.ColumnOf(5), to = view.ColumnOf(5) + 4 * ViewState::kClickPixels;
    test::send_mouse(&view, QEvent::MouseButtonPress, {from, 10}, Qt::LeftButton, Qt::LeftButton);
    test::send_mouse(&view, QEvent::MouseMove, {to, 10}, Qt::NoButton, Qt::LeftButton);
    test::send_mouse(&view, QEvent::MouseButtonRelease, {to, 10}, Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(view.HasSelection());
    const std::uint32_t dragged = view.SelEnd() - view.SelBegin() + 1;
    EXPECT_EQ(view.SelBegin(), view.FrameAt(from));
    EXPECT_EQ(view.SelEnd(), view.FrameAt(to));
    EXPECT_EQ(view.PlayPos(), view.SelBegin());
    EXPECT_TRUE(h.press(QKeySequence(Qt::Key_Delete)));
    EXPECT_EQ(doc.GetFrameCount(), 139u - dragged);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));
    EXPECT_EQ(doc.GetFrameCount(), 149u);
    // The frames put back are selected again, the cursor at their start.
    EXPECT_EQ(view.SelBegin(), 30u);
    EXPECT_EQ(view.SelEnd(), 39u);
    EXPECT_EQ(view.PlayPos(), 30u);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Y")));
    EXPECT_EQ(doc.GetFrameCount(), 139u);
    EXPECT_EQ(view.PlayPos(), 30u);  // at the join
    EXPECT_FALSE(view.HasSelection());
    // Shift+Right selects from the join, a frame a press.
    ASSERT_TRUE(h.press(QKeySequence("Shift+Right")));
    EXPECT_TRUE(view.HasSelection());
    EXPECT_EQ(view.SelBegin(), 30u);
    EXPECT_EQ(view.SelEnd(), 30u);
    ASSERT_TRUE(h.press(QKeySequence("Shift+Right")));
    EXPECT_EQ(view.SelEnd(), 31u);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Shift+Z")));
    EXPECT_EQ(doc.GetFrameCount(), 139u);
    // The keypad's Delete erases too.
    view.SelectFrames(0, 8);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &h.frame();
    QTest::keyClick(target, Qt::Key_Delete, Qt::KeypadModifier);
    EXPECT_EQ(doc.GetFrameCount(), 130u);
}

TEST(Application, AFileOpensWithNothingSelectedAndDeleteRemovesNothing)
{
    // No hidden selection of frame 0: Delete after opening changes nothing,
    // and the selection-or-everything commands take everything.
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(child, nullptr);
    const CSondrelDoc& doc = child->document().doc;
    EXPECT_FALSE(child->view()->HasSelection());
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Delete)));
    EXPECT_EQ(doc.GetFrameCount(), 149u);
    EXPECT_FALSE(doc.IsModified());
    // With no selection the analysis covers the whole document, and the first words of its message
    // say so. For a selection it begins differently, as the loudness test below expects.
    h.trigger(ID_ANALYSE_LOUDNESS);
    ASSERT_FALSE(h.dialogs.messages.empty());
    EXPECT_TRUE(h.dialogs.messages.back().startsWith("The document")) << h.dialogs.messages.back().toStdString();
    // The same key erases a selection.
    child->view()->SelectFrames(10, 12);
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Delete)));
    // Frames 10 to 12 are three: 149 - 3 = 146.
    EXPECT_EQ(doc.GetFrameCount(), 146u);
}

TEST(Application, AnL3RiffFilesMarkersListTheirTimes)
{
    // Its markers come with the file, before its frames: the list shows
    // the times the frames give them, not 00:00.000.
    test::BitWriter w;
    std::vector<test::SyncRecord> records;
    // Bytes ahead of the first frame: 12 for the RIFF header with its form type, 8 for the header
    // of the fmt chunk, 40 for its body and 8 for the header of the data chunk, 68 together. A
    // change to the chunks before the data has to be made here too, or the records point beside
    // the frames.
    const std::uint32_t data_start = 12 + 8 + 40 + 8;
    for (std::uint32_t k = 0; k < 40; ++k) {
        test::SynthFrame f;
        // Each frame gets its own gain, 100 to 139, and its sync record repeats that number, so
        // the stored table agrees with the frames.
        f.global_gain[0][0] = 100 + k;
        f.part2_3_length[0][0] = 8;
        write_synth_frame(w, f);
        // Positions are in bits: frame 1 starts at (68 + 417) * 8 = 3880. The step of 417 bytes is
        // a Layer III frame of 128 kbit/s at 44100 Hz without padding. The last number is the
        // running total of the one before it, 26 for the first record and 1040 for the fortieth.
        records.push_back({(data_start + k * 417) * 8, static_cast<std::uint16_t>(100 + k), 44100, 1, 128, 26,
                           26 * (k + 1)});
    }
    const auto mark = test::mark_record(30, 0, 0, "Later");
    const std::vector<std::uint8_t> riff = test::build_riff("WAVE", {{"fmt ", test::mpeg_wave_format(4, 0x10), {}},
                                                                      {"data", w.bytes(), {}},
                                                                      {"sync", test::sync_chunk_data(records), {}},
                                                                      {"mark", mark, {}}});
    test::TempFile file(riff, "show.rif");
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(file.path()));
    ASSERT_NE(child, nullptr);
    auto* list = h.frame().findChild<CMarkerList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tree()->topLevelItemCount(), 1);
    const CSondrelDoc& doc = child->document().doc;
    // Guards the next check: with a time of 0 for frame 30, an unfilled list entry would compare
    // equal and prove nothing.
    EXPECT_GT(doc.GetTimeAt(30), 0u);
    EXPECT_EQ(list->tree()->topLevelItem(0)->text(1), QString::fromStdString(format_time_ms(doc.GetTimeAt(30))));

    // Save writes plain MPEG: not under the .rif name, but as show.mp3
    // when the user takes the proposal, its marker a chapter.
    const QString mp3 = QString::fromStdString(file.folder() + "/show.mp3");
    h.dialogs.save_answers = {mp3};
    h.trigger(ID_FILE_SAVE);
    ASSERT_EQ(h.dialogs.save_initials.size(), 1u);
    EXPECT_EQ(h.dialogs.save_initials[0], mp3);
    // Saving under the new name leaves the opened file byte for byte as it was.
    EXPECT_EQ(test::read_file_bytes(file.path()), riff);
    const std::vector<std::uint8_t> saved = test::read_file_bytes(mp3.toStdString());
    ASSERT_GT(saved.size(), 4u);
    EXPECT_NE(std::string(saved.begin(), saved.begin() + 4), "RIFF");
    EXPECT_EQ(QString::fromStdString(doc.GetPathName()), mp3);
    // The command-line tool reads the new file on its own, so the marker found at frame 30 comes
    // from the file and not from the editor's memory.
    const std::string listed = test::run_command(SONDREL_CLI_PATH " markers '" + mp3.toStdString() + "'");
    EXPECT_NE(listed.find("\t30\t"), std::string::npos) << listed;
    EXPECT_NE(listed.find("\tLater\n"), std::string::npos) << listed;
}

TEST(Application, PasteAndPlayAreOffWithNothingToPasteOrPlay)
{
    AppHarness h;
    h.app->InitInstance({});
    CChildFrame* fresh = h.app->NewDocument();
    ASSERT_NE(fresh, nullptr);
    // An empty document with an empty clipboard. The id goes into the failure message, since the
    // four commands share one check.
    for (int id : {ID_EDIT_PASTE, ID_PLAY_COMPLETE, ID_PLAY_FROM_BEGINNING, ID_PLAY_FROM_POSITION})
        EXPECT_FALSE(h.enabled(id)) << id;
    // Frames on the clipboard: Paste is on, and a pasted document plays.
    CChildFrame* show = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(show, nullptr);
    show->view()->SelectFrames(0, 9);
    h.trigger(ID_EDIT_COPY);
    // The new document has to be in front again, because commands act on the active window and the
    // copy was made in the other one.
    h.activate(fresh);
    EXPECT_TRUE(h.enabled(ID_EDIT_PASTE));
    h.trigger(ID_EDIT_PASTE);
    EXPECT_EQ(fresh->document().doc.GetFrameCount(), 10u);
    EXPECT_TRUE(h.enabled(ID_PLAY_COMPLETE));
}

TEST(Application, RecentFilesHoldEachFileOnceByItsAbsolutePath)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    // Gives the file a second name, so the loop opens it by a dotted path, by a link and by its
    // plain path.
    QFile::link(work.path, work.folder.filePath("link.mp3"));
    for (const QString& name : {work.folder.path() + "/./cbr-crc.mp3", work.folder.filePath("link.mp3"), work.path}) {
        CChildFrame* child = h.app->OpenDocumentFile(name);
        ASSERT_NE(child, nullptr);
        h.trigger(ID_FILE_CLOSE);
        // Closing finishes in the event loop. The next name has to open the file anew; were the
        // document still there, its window would just come forward.
        ASSERT_TRUE(test::spin_until([&] { return h.frame().DocumentCount() == 0; }, 5000));
    }
    // Three openings leave one entry, the path of the file itself, also after it was opened
    // through the link.
    EXPECT_EQ(h.app->RecentFiles(), QStringList{work.path});
}

TEST(Application, AStoredTableWarningIsSaidOnceADocument)
{
    // A table whose entry 10 lies: said when the file opens, not again by
    // the view shown, nor by a second window of the document.
    test::TempFile file(test::l3riff_of_mp3(test::read_file_bytes(test::fixture_path("cbr-crc.mp3")), 10), "lying.rif");
    AppHarness h;
    ASSERT_NE(h.app->OpenDocumentFile(QString::fromStdString(file.path())), nullptr);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages[0].contains("stored frame table is ignored")) << h.dialogs.messages[0].toStdString();
    // A second window on the same document, not a second document: the children become two while
    // the message count stays at one.
    h.trigger(ID_WINDOW_NEW);
    EXPECT_EQ(h.frame().Children().size(), 2u);
    EXPECT_EQ(h.dialogs.messages.size(), 1u);
}

TEST(Application, TitlesMarkAModifiedDocumentAndAnEditWhilePlayingSaysWhyItIsOff)
{
    AppHarness h({VirtualOutput::stereo_device("virtual")}, true);
    CChildFrame* child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(child, nullptr);
    h.trigger(ID_WINDOW_NEW);
    ASSERT_EQ(h.frame().Children().size(), 2u);
    CChildFrame* second = h.frame().ActiveChild();
    CSondrelView& view = *second->view();
    EXPECT_TRUE(view.Fitted());  // a new window shows the file whole, as an opened one does
    EXPECT_TRUE(view.IsVisible(148));
    // The main window names the document once, with the mark of a change;
    // the change and its undo leave it unmarked (and nothing to save).
    EXPECT_EQ(h.frame().windowTitle(), "Sondrel - cbr-crc.mp3:2");
    view.SelectFrames(10, 19);
    h.trigger(ID_EDIT_CLEAR);
    EXPECT_EQ(h.frame().windowTitle(), "Sondrel - cbr-crc.mp3:2 *");
    EXPECT_EQ(child->windowTitle(), "cbr-crc.mp3:1 *");
    h.trigger(ID_EDIT_UNDO);
    EXPECT_EQ(h.frame().windowTitle(), "Sondrel - cbr-crc.mp3:2");
    EXPECT_EQ(child->windowTitle(), "cbr-crc.mp3:1");
    EXPECT_FALSE(child->document().doc.IsModified());

    // While it plays, Delete erases nothing and the status bar says why.
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Space)));
    ASSERT_NE(view.GetPlayState(), kStopped);
    ASSERT_TRUE(view.HasSelection());
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Delete)));
    EXPECT_EQ(child->document().doc.GetFrameCount(), 149u);
    EXPECT_EQ(h.frame().statusBar()->currentMessage(), "Stop playback to edit");
    // M marks the moment heard, without a question that would hold it up.
    ASSERT_TRUE(test::spin_until([&] { return view.PlayPos() > 30; }));
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_M)));
    ASSERT_EQ(child->document().doc.GetMarkerCount(), 1u);
    EXPECT_GT(child->document().doc.markers()[0].position, 30);
    EXPECT_EQ(std::string(child->document().doc.markers()[0].name), "Marker 1");
    EXPECT_TRUE(h.dialogs.text_questions.empty());
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Space)));
    EXPECT_EQ(view.GetPlayState(), kStopped);
}

TEST(Application, ShiftGoesOnFromATypedSelectionAndAnArrowLeavesIt)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelView& view = *child->view();
    const CSondrelDoc& doc = child->document().doc;
    view.GoToFrame(120);
    // A typed range leaves the cursor at its start, as a drag does: Shift+Left
    // widens the selection the user sees instead of starting another.
    h.dialogs.range_answers = {TypedRange{"00:01.000", "00:02.000", false}};
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+R")));
    ASSERT_TRUE(view.HasSelection());
    const std::uint32_t first = view.SelBegin(), last = view.SelEnd();
    EXPECT_EQ(view.PlayPos(), first);
    ASSERT_TRUE(h.press(QKeySequence("Shift+Left")));
    EXPECT_EQ(view.SelBegin(), first - 1);
    EXPECT_EQ(view.SelEnd(), last);
    // Select All likewise.
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+A")));
    EXPECT_EQ(view.PlayPos(), 0u);
    // An arrow without Shift leaves the selection behind: Delete then
    // erases nothing.
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Right)));
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.PlayPos(), 1u);
    h.press(QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(doc.GetFrameCount(), 149u);
}

TEST(Application, KeysMoveTheCursorSelectAndPlay)
{
    AppHarness h({VirtualOutput::stereo_device("virtual")}, true);  // a playback lasts while the keys come
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3")));
    ASSERT_NE(child, nullptr);
    CSondrelView& view = *child->view();
    const CSondrelDoc& doc = child->document().doc;
    // End: after the last frame, where a paste appends.
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_End)));
    EXPECT_EQ(view.PlayPos(), 149u);
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Home)));
    EXPECT_EQ(view.PlayPos(), 0u);
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Right)));
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Right)));
    EXPECT_EQ(view.PlayPos(), 2u);
    // A second on: the first frame that starts a second later.
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Right")));
    EXPECT_GE(doc.GetTimeAt(view.PlayPos()), doc.GetTimeAt(2) + 1000);
    EXPECT_LT(doc.GetTimeAt(view.PlayPos() - 1), doc.GetTimeAt(2) + 1000);
    const std::uint32_t at = view.PlayPos();
    ASSERT_TRUE(h.press(QKeySequence("Shift+Right")));
    ASSERT_TRUE(h.press(QKeySequence("Shift+Right")));
    EXPECT_EQ(view.SelBegin(), at);
    EXPECT_EQ(view.SelEnd(), at + 1);
    // Escape selects nothing and leaves the cursor.
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Escape)));
    EXPECT_FALSE(view.HasSelection());
    EXPECT_EQ(view.PlayPos(), at + 2);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+A")));
    EXPECT_EQ(view.SelBegin(), 0u);
    EXPECT_EQ(view.SelEnd(), 148u);
    // Space plays from the cursor, and stops.
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Space)));
    EXPECT_EQ(view.GetPlayState(), kPlayFromPosition);
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_Space)));
    EXPECT_EQ(view.GetPlayState(), kStopped);
}

// Frame start times as `sondrel-cli frames` prints them: each frame starts
// where the one before it ends.
std::vector<std::int64_t> cli_start_times(const std::string& path)
{
    // Runs the tool itself, so the times the editor shows are checked against a separate program
    // and not against the editor's own table.
    std::istringstream rows(test::run_command("'" SONDREL_CLI_PATH "' frames '" + path + "'"));
    std::string row;
    std::getline(rows, row);  // the header
    // A row's last column holds the end of its frame, which is the start of the next. The 0 put in
    // first is the start of frame 0, so the row for frame k fills entry k + 1.
    std::vector<std::int64_t> starts{0};
    while (std::getline(rows, row))
        starts.push_back(std::stoll(row.substr(row.rfind('\t') + 1)));
    return starts;  // one more than the frames: the end of the last
}

TEST(Application, TypedTimesSelectWhatTheCommandLineCuts)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelView& view = *child->view();
    const std::vector<std::int64_t> starts = cli_start_times(work.path.toStdString());
    ASSERT_EQ(starts.size(), child->document().doc.GetFrameCount() + 1);
    auto first_starting_at = [&](std::int64_t ms) {
        return static_cast<std::uint32_t>(std::lower_bound(starts.begin(), starts.end() - 1, ms) - starts.begin());
    };
    const std::uint32_t first = first_starting_at(1000);
    const std::uint32_t last = first_starting_at(2500) - 1;

    // Start and end, then start and length, in the three ways of writing a time.
    for (const TypedRange& typed : {TypedRange{"00:01.000", "00:02.5", false}, TypedRange{"1", "1.5", true},
                                    TypedRange{"0:00:01", "2.5s", false}}) {
        SCOPED_TRACE(typed.start.toStdString());
        view.EmptySelectionAt(0);
        h.dialogs.range_answers = {typed};
        ASSERT_TRUE(h.press(QKeySequence("Ctrl+R")));
        EXPECT_EQ(view.SelBegin(), first);
        EXPECT_EQ(view.SelEnd(), last);
        ASSERT_FALSE(h.dialogs.landings.empty());
        const Landing& shown = h.dialogs.landings.back();
        EXPECT_TRUE(shown.ok);
        // The times shown are the frames' own, as the command line lists them.
        EXPECT_TRUE(shown.text.contains(QString::fromStdString(format_time_ms(starts[first])))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QString::fromStdString(format_time_ms(starts[last + 1])))) << shown.text.toStdString();
    }
    // The dialog opens with the selection's times.
    h.press(QKeySequence("Ctrl+R"));
    EXPECT_EQ(h.dialogs.range_initials.back().start, QString::fromStdString(format_time_ms(starts[first])));
    EXPECT_EQ(h.dialogs.range_initials.back().end, QString::fromStdString(format_time_ms(starts[last + 1])));

    // Times that land nowhere say why and change nothing.
    h.dialogs.range_answers = {TypedRange{"00:01.000", "00:01.010", false}};
    h.press(QKeySequence("Ctrl+R"));
    EXPECT_FALSE(h.dialogs.landings.back().ok);
    EXPECT_EQ(view.SelBegin(), first);
    h.dialogs.range_answers = {TypedRange{"9:00", "10:00", false}};
    h.press(QKeySequence("Ctrl+R"));
    EXPECT_TRUE(h.dialogs.landings.back().text.contains("past the end"));

    // Go to: the first frame that starts at the time or later.
    h.dialogs.time_answers = {"2.5"};
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+G")));
    EXPECT_EQ(view.PlayPos(), last + 1);
    EXPECT_TRUE(h.dialogs.landings.back().text.contains(QString::fromStdString(format_time_ms(starts[last + 1]))));

    // Keeping the range in the editor writes the frames the command line's cut keeps.
    h.trigger(ID_EDIT_CLEAR_ALL);
    h.trigger(ID_FILE_SAVE);
    const QString cut = work.folder.filePath("cut.mp3");
    int status = -1;
    test::run_command("'" SONDREL_CLI_PATH "' cut '" + test::fixture_path("cbr-crc.mp3") + "' -o '" + cut.toStdString() +
                          "' --keep 00:01.000-00:02.500",
                      &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(test::decode_with_mpg123(work.path.toStdString()).frames.size(),
              test::decode_with_mpg123(cut.toStdString()).frames.size());
    EXPECT_EQ(child->document().doc.GetFrameCount(), last - first + 1);
}

TEST(Application, TheDrawingChosenAndSnappingAreKeptForTheNextWindow)
{
    AppHarness h;
    WorkCopy first("cbr-crc.mp3");
    WorkCopy second("vbr-xing.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(first.path);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->view()->QueryCommand(ID_VIEW_WAVEFORM).checked);  // by default
    EXPECT_TRUE(child->view()->QueryCommand(ID_VIEW_SNAP).checked);
    h.trigger(ID_VIEW_LEVEL_CURVE);
    h.trigger(ID_VIEW_SNAP);
    CChildFrame* next = h.app->OpenDocumentFile(second.path);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, child);
    EXPECT_TRUE(next->view()->QueryCommand(ID_VIEW_LEVEL_CURVE).checked);
    EXPECT_FALSE(next->view()->QueryCommand(ID_VIEW_WAVEFORM).checked);
    EXPECT_FALSE(next->view()->QueryCommand(ID_VIEW_SNAP).checked);
    EXPECT_FALSE(next->view()->DrawsWaveform());
}

TEST(Application, GainAndNormalizeSayWhatWouldClipAndWhereItStarts)
{
    // From the decoded waveform: how many frames a raise takes past full
    // scale, and the time of the first, as libmpg123's decode of the file
    // says (its 16-bit peaks raised by the same factor).
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelDoc& doc = child->document().doc;
    WaveformKeeper& keeper = child->document().host.Waveform();
    keeper.WaitForDecode();
    ASSERT_TRUE(test::spin_until([&] { return keeper.Ready() && !keeper.Decoding(); }));
    const test::Decoded decoded = test::decode_with_mpg123(work.path.toStdString());
    ASSERT_EQ(decoded.frames.size(), doc.GetFrameCount());
    const int steps = 6;  // +9 dB
    std::vector<double> raised;  // each frame's peak after the raise
    for (const std::vector<short>& frame : decoded.frames) {
        int peak = 0;
        for (short x : frame)
            peak = std::max(peak, std::abs(static_cast<int>(x)));
        raised.push_back(peak / 32768.0 * gain_factor_of_steps(steps));
    }
    // A range that starts on a frame that stays under full scale, whose
    // first clipping frame comes later and whose last frame clips.
    std::uint32_t first = 0;
    while (first + 1 < raised.size() && !(raised[first] < kClipLevel && raised[first + 1] >= kClipLevel))
        ++first;
    std::uint32_t last = first + 1;
    std::uint32_t over = 0;
    for (std::uint32_t f = first; f < raised.size() && over < 6; ++f)
        if (raised[f] >= kClipLevel) {
            ++over;
            last = f;
        }
    ASSERT_EQ(over, 6u) << "the fixture clips too little at +9 dB";
    for (std::uint32_t f = first; f <= last; ++f)
        ASSERT_GT(std::abs(raised[f] - kClipLevel), 0.003) << "frame " << f << " lies too near full scale to count";
    const QString at = QString::fromStdString(format_time_ms(doc.GetTimeAt(first + 1)));
    child->view()->SelectFrames(first, last);
    h.dialogs.gain_answers = {steps, 0, -steps};
    h.trigger(ID_EDIT_GAIN);
    h.trigger(ID_EDIT_GAIN);
    h.trigger(ID_EDIT_GAIN);
    ASSERT_EQ(h.dialogs.warnings.size(), 3u);
    EXPECT_EQ(h.dialogs.warnings[0], QString("6 frames would pass 0 dBFS and clip, the first at %1.").arg(at));
    EXPECT_EQ(h.dialogs.warnings[1], "");  // no change
    EXPECT_EQ(h.dialogs.warnings[2], "");  // a cut clips nothing
    // One frame is "frame".
    child->view()->SelectFrames(first, first + 1);
    h.dialogs.gain_answers = {steps};
    h.trigger(ID_EDIT_GAIN);
    EXPECT_EQ(h.dialogs.warnings.back(), QString("1 frame would pass 0 dBFS and clip, the first at %1.").arg(at));
    h.trigger(ID_EDIT_UNDO);

    // Normalize with a limit above 0 dBTP says the peak will clip, and
    // counts what the Gain dialog counts for the same raise, before it.
    h.trigger(ID_EDIT_SELECT_NONE);
    h.dialogs.normalize_answers = {LoudnessTarget{-6, 3}};
    h.trigger(ID_ANALYSE_NORMALIZE);
    ASSERT_FALSE(h.dialogs.messages.empty());
    const QString said = h.dialogs.messages.back();
    const int normalized = doc.GetGainSteps(0);
    ASSERT_GT(normalized, 0);
    h.trigger(ID_EDIT_UNDO);
    ASSERT_EQ(doc.GetGainSteps(0), 0);
    h.dialogs.gain_answers = {normalized};
    h.trigger(ID_EDIT_GAIN);
    ASSERT_FALSE(h.dialogs.warnings.back().isEmpty());
    EXPECT_TRUE(said.endsWith("The true peak passes 0 dBTP: players will clip it.\n" + h.dialogs.warnings.back()))
        << said.toStdString() << "\n/ " << h.dialogs.warnings.back().toStdString();
}

TEST(Application, GainFadesAndLoudnessFromTheEditMenuAndTheKeys)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelView& view = *child->view();
    CSondrelDoc& doc = child->document().doc;
    auto level = [&](std::uint32_t i) { return doc.GetFrameLevel(i) & 0x7FFF; };
    const int before = level(50);

    view.SelectFrames(40, 79);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Up")));
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Up")));
    EXPECT_EQ(level(50), before + 2);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Down")));
    EXPECT_EQ(level(50), before + 1);
    EXPECT_EQ(level(30), doc.frame(30).source_level());
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));
    EXPECT_EQ(level(50), before + 2);

    // Gain... takes the steps the dialog answers, and asks what such a
    // change clips: a cut nothing.
    h.dialogs.gain_answers = {-4};
    h.trigger(ID_EDIT_GAIN);
    EXPECT_EQ(level(50), before - 2);
    EXPECT_EQ(h.dialogs.warnings, (std::vector<QString>{""}));
    EXPECT_EQ(h.dialogs.scopes, (std::vector<QString>{"The selection"}));

    // A fade out over the selection ends 20 steps (-30 dB) down.
    h.dialogs.fade_floor_answers = {-30};
    h.trigger(ID_EDIT_FADE_OUT);
    EXPECT_EQ(doc.GetGainSteps(40), -2);
    EXPECT_EQ(doc.GetGainSteps(79), -2 - 20);
    EXPECT_EQ(h.dialogs.fade_floor_initials, (std::vector<double>{-30}));
    EXPECT_EQ(h.dialogs.fade_titles, (std::vector<QString>{"Fade Out"}));

    // Loudness of the selection, then the whole document brought to -23 LUFS.
    h.trigger(ID_ANALYSE_LOUDNESS);
    ASSERT_FALSE(h.dialogs.messages.empty());
    EXPECT_TRUE(h.dialogs.messages.back().startsWith("The selection:\nIntegrated loudness: ")) << h.dialogs.messages.back().toStdString();
    EXPECT_EQ(h.dialogs.captions.back(), "Loudness");
    EXPECT_EQ(h.dialogs.informed.back(), h.dialogs.messages.back());  // a result, not a warning
    view.SelectFrames(0, 0);
    h.trigger(ID_EDIT_UNDO);
    h.trigger(ID_EDIT_UNDO);
    h.trigger(ID_EDIT_UNDO);
    h.trigger(ID_EDIT_UNDO);
    EXPECT_FALSE(doc.CanUndo());
    h.dialogs.normalize_answers = {LoudnessTarget{-23, -1}};
    h.trigger(ID_EDIT_SELECT_NONE);
    h.trigger(ID_ANALYSE_NORMALIZE);
    // The fixture is -18.2 LUFS: three steps down, for the whole document.
    EXPECT_EQ(h.dialogs.scopes, (std::vector<QString>{"The selection", "The document"}));
    EXPECT_EQ(h.dialogs.messages.back().toStdString(), "The document: -22.7 LUFS, peak -6.7 dBTP, -4.5 dB");
    h.trigger(ID_FILE_SAVE);
    const std::string measured = test::run_command("'" SONDREL_CLI_PATH "' loudness '" + work.path.toStdString() + "'");
    const auto at = measured.find("integrated_lufs: ");
    ASSERT_NE(at, std::string::npos) << measured;
    EXPECT_NEAR(std::stod(measured.substr(at + 17)), -22.7, 0.05) << measured;
}

TEST(Application, MarkersArePlacedNamedFoundListedAndSavedAsChapters)
{
    AppHarness h;
    WorkCopy work("vbr-xing.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelView& view = *child->view();
    CSondrelDoc& doc = child->document().doc;
    auto names = [&] {
        QStringList out;
        for (const MarkerRecord& m : doc.markers())
            out << QString("%1:%2").arg(m.position).arg(QString::fromUtf8(m.name));
        return out;
    };
    // Away from a marker, Rename's key says why it does nothing.
    ASSERT_TRUE(h.press(QKeySequence("Shift+M")));
    EXPECT_TRUE(h.dialogs.text_questions.empty());
    EXPECT_EQ(h.frame().statusBar()->currentMessage(), "No marker at the cursor");
    // M asks for a name, "Marker N" offered; an empty answer takes it.
    view.GoToFrame(40);
    h.dialogs.text_answers = {"News"};
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_M)));
    view.GoToFrame(100);
    h.dialogs.text_answers = {""};
    ASSERT_TRUE(h.press(QKeySequence(Qt::Key_M)));
    EXPECT_EQ(h.dialogs.text_questions, (std::vector<QString>{"Add Marker: Marker 1", "Add Marker: Marker 2"}));
    EXPECT_EQ(names(), QStringList({"40:News", "100:Marker 2"}));

    // Drawn in their own colour across the curve.
    view.OnCommand(ID_ZOOM_NORMAL);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(view.ColumnOf(40), view.WaveHeight() - 2), QColor(255, 170, 0));

    // Next and previous; rename at the cursor.
    view.GoToFrame(0);
    ASSERT_TRUE(h.press(QKeySequence("Alt+Right")));
    EXPECT_EQ(view.PlayPos(), 40u);
    h.dialogs.text_answers = {""};  // an empty name keeps the old one
    ASSERT_TRUE(h.press(QKeySequence("Shift+M")));
    EXPECT_EQ(names(), QStringList({"40:News", "100:Marker 2"}));
    h.dialogs.text_answers = {"Headlines"};
    ASSERT_TRUE(h.press(QKeySequence("Shift+M")));
    ASSERT_TRUE(h.press(QKeySequence("Alt+Right")));
    EXPECT_EQ(view.PlayPos(), 100u);
    ASSERT_TRUE(h.press(QKeySequence("Alt+Left")));
    EXPECT_EQ(view.PlayPos(), 40u);
    EXPECT_EQ(names(), QStringList({"40:Headlines", "100:Marker 2"}));
    // On the first marker, Alt+Left stays there.
    ASSERT_TRUE(h.press(QKeySequence("Alt+Left")));
    EXPECT_EQ(view.PlayPos(), 40u);

    // The list shows them; a click there moves the cursor.
    auto* list = h.frame().findChild<CMarkerList*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(list->tree()->topLevelItem(0)->text(2), "Headlines");
    EXPECT_EQ(list->tree()->topLevelItem(1)->text(1), QString::fromStdString(format_time_ms(doc.GetTimeAt(100))));
    emit list->tree()->itemClicked(list->tree()->topLevelItem(1), 0);
    EXPECT_EQ(view.PlayPos(), 100u);
    // Deleted at the cursor, and back with Ctrl+Z.
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Shift+M")));
    EXPECT_EQ(names(), QStringList({"40:Headlines"}));
    EXPECT_EQ(list->tree()->topLevelItemCount(), 1);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));
    EXPECT_EQ(names(), QStringList({"40:Headlines", "100:Marker 2"}));
    // Delete in the list deletes the marker there, not the selected audio.
    view.SelectFrames(0, 9);
    const std::uint32_t frames_before = doc.GetFrameCount();
    list->tree()->setCurrentItem(list->tree()->topLevelItem(0));
    list->tree()->setFocus();
    QTest::keyClick(list->tree(), Qt::Key_Delete);
    EXPECT_EQ(names(), QStringList({"100:Marker 2"}));
    EXPECT_EQ(doc.GetFrameCount(), frames_before);
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+Z")));
    EXPECT_EQ(names(), QStringList({"40:Headlines", "100:Marker 2"}));

    // Find pauses: the file's two runs of silent frames, one marker each in
    // its middle.
    PauseRule rule;
    rule.below = 1;
    rule.min_ms = 200;
    h.dialogs.pause_answers = {rule};
    h.trigger(ID_PLAY_FIND_PAUSES);
    ASSERT_EQ(h.dialogs.pause_initials.size(), 1u);
    // The dialog first offers the programme's own threshold.
    EXPECT_FALSE(h.dialogs.pause_initials[0].below || h.dialogs.pause_initials[0].below_dbfs);
    const std::vector<Pause> pauses = find_pauses(doc, rule);
    ASSERT_EQ(pauses.size(), 2u);
    ASSERT_EQ(doc.GetMarkerCount(), 4u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto at = doc.MarkerAt(doc.FirstFrameStartingAt((pauses[k].start_ms + pauses[k].end_ms) / 2));
        ASSERT_TRUE(at);
        EXPECT_EQ(std::string(doc.markers()[*at].name), "Pause " + std::to_string(k + 1));
        EXPECT_GT(doc.markers()[*at].position, static_cast<std::int32_t>(pauses[k].first));
        EXPECT_LT(doc.markers()[*at].position, static_cast<std::int32_t>(pauses[k].last));
    }

    // Saved, they are the file's chapters.
    ASSERT_TRUE(h.press(QKeySequence("Ctrl+S")));
    EXPECT_TRUE(h.dialogs.messages.empty());
    const std::string probed = test::run_command("ffprobe -v error -show_entries chapter_tags=title -of csv=p=0 '" +
                                                 work.path.toStdString() + "'");
    // The audio before the first marker is the first chapter, as it is the
    // first part of a split and the first track of a cue sheet.
    EXPECT_EQ(probed, "Part 1\nHeadlines\nPause 1\nPause 2\nMarker 2\n");  // both pauses lie between 40 and 100

    // Opened again, the file holds the markers that were saved, no more:
    // the lead-in chapter is written by every save, not read as a marker.
    std::vector<std::pair<std::int32_t, std::string>> saved;
    for (const MarkerRecord& m : doc.markers())
        saved.emplace_back(m.position, m.name);
    h.trigger(ID_FILE_CLOSE);
    ASSERT_TRUE(test::spin_until([&] { return h.frame().DocumentCount() == 0; }, 5000));
    CChildFrame* again = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(again, nullptr);
    std::vector<std::pair<std::int32_t, std::string>> reopened;
    for (const MarkerRecord& m : again->document().doc.markers())
        reopened.emplace_back(m.position, m.name);
    EXPECT_EQ(reopened, saved);
}

TEST(Application, SplitAtMarkersAndCueSheetsFromTheFileMenu)
{
    AppHarness h;
    WorkCopy work("id3v2.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelDoc& doc = child->document().doc;
    EXPECT_FALSE(h.enabled(ID_FILE_SPLIT));  // no markers yet
    ASSERT_TRUE(doc.AddMarkers({{30, "Opening"}, {70, "News"}}));
    h.frame().commands().Refresh();

    // Into a folder, named from the pattern offered.
    QTemporaryDir out;
    h.dialogs.folder_answers = {out.path()};
    h.dialogs.text_answers = {QString(kDefaultPartPattern)};
    h.trigger(ID_FILE_SPLIT);
    EXPECT_EQ(h.dialogs.folder_initials.back(), work.folder.path());
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files),
              QStringList({"01 - Part 1.mp3", "02 - Opening.mp3", "03 - News.mp3"}));
    EXPECT_TRUE(h.dialogs.messages.back().startsWith("Wrote 3 parts")) << h.dialogs.messages.back().toStdString();
    EXPECT_EQ(h.dialogs.informed.back(), h.dialogs.messages.back());
    std::size_t frames = 0;
    for (const QString& name : QDir(out.path()).entryList(QDir::Files))
        frames += test::ScannedFile(out.filePath(name).toStdString()).source->frame_count();
    EXPECT_EQ(frames, doc.GetFrameCount());
    const std::string title = test::run_command("ffprobe -v error -show_entries format_tags=title,track -of csv=p=0 '" +
                                                out.filePath("02 - Opening.mp3").toStdString() + "'");
    EXPECT_EQ(title, "Opening,2/3\n");

    // Export the cue sheet, take the markers away, import it again.
    const QString sheet = work.folder.filePath("take.cue");
    h.dialogs.save_answers = {sheet};
    h.trigger(ID_FILE_EXPORT_CUE);
    EXPECT_EQ(h.dialogs.save_titles.back(), "Export Cue Sheet");
    EXPECT_EQ(h.dialogs.save_initials.back(), work.folder.filePath("id3v2.cue"));
    ASSERT_TRUE(QFileInfo::exists(sheet));
    doc.DeleteMarker(1);
    doc.DeleteMarker(0);
    h.dialogs.open_answers = {sheet};
    h.trigger(ID_FILE_IMPORT_CUE);
    // Track 1 is the part before the first marker, as the split's part 1;
    // read back it is no marker of its own: the markers come back as they
    // were.
    ASSERT_EQ(doc.GetMarkerCount(), 2u);
    EXPECT_EQ(doc.markers()[0].position, 30);
    EXPECT_EQ(doc.markers()[1].position, 70);
    EXPECT_EQ(std::string(doc.markers()[1].name), "News");
    // A sheet that cannot be read says why and adds nothing.
    const QString bad = work.folder.filePath("bad.cue");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TRACK 01 AUDIO\n");
    file.close();
    h.dialogs.open_answers = {bad};
    h.trigger(ID_FILE_IMPORT_CUE);
    EXPECT_TRUE(h.dialogs.messages.back().contains("track 1 has no INDEX 01"));
    EXPECT_EQ(doc.GetMarkerCount(), 2u);
}

TEST(Application, SaveAsGivesANameWithoutAnExtensionTheMp3One)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    h.dialogs.save_answers = {work.folder.filePath("part one")};
    h.trigger(ID_FILE_SAVE_AS);
    // The name typed has no extension, and the file is written with .mp3 added to it.
    const QString saved = work.folder.filePath("part one.mp3");
    EXPECT_TRUE(QFileInfo(saved).isFile());
    EXPECT_EQ(QString::fromStdString(child->document().doc.GetPathName()), saved);
    EXPECT_EQ(h.dialogs.save_initials.front(), work.path);  // it starts at the document's own file
}

TEST(Application, PartsSplitAtMarkersPlayBackToBackAsTheShow)
{
    // Gapless players give the parts' samples one after another as the
    // show's own, across every part's start and end.
    for (const char* file : {"cbr-crc.mp3", "cbr-320.mp3", "vbr-v2.mp3"}) {
        SCOPED_TRACE(file);
        AppHarness h;
        WorkCopy work(file);
        CChildFrame* child = h.app->OpenDocumentFile(work.path);
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(child->document().doc.AddMarkers({{27, "One"}, {50, "Two"}, {79, "Three"}, {118, "Four"}}));
        h.frame().commands().Refresh();
        QTemporaryDir out;
        h.dialogs.folder_answers = {out.path()};
        h.dialogs.text_answers = {QString(kDefaultPartPattern)};
        h.trigger(ID_FILE_SPLIT);
        std::vector<std::string> parts;
        for (const QString& name : QDir(out.path()).entryList(QDir::Files))
            parts.push_back(out.filePath(name).toStdString());
        ASSERT_EQ(parts.size(), 5u);
        EXPECT_TRUE(test::play_as_whole(work.path.toStdString(), parts));
    }
}

TEST(Application, SaveWritesTheDocumentsFileAndNewDocumentsAskForOne)
{
    AppHarness h;
    WorkCopy work("mono-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    child->view()->SelectFrames(0, 48);
    h.trigger(ID_EDIT_CUT);
    h.trigger(ID_FILE_SAVE);
    EXPECT_TRUE(h.dialogs.save_initials.empty());
    const test::Decoded decoded = test::decode_with_mpg123(work.path.toStdString());
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(child->document().doc.GetFrameCount(), 100u);
    // The frame before the first kept leads into it; the first range's
    // reservoir may need a carrier frame.
    EXPECT_GE(decoded.frames.size(), 101u);
    EXPECT_LE(decoded.frames.size(), 102u);
    // Nothing but the file itself: no temporary file is left.
    EXPECT_EQ(QDir(work.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(work.path).fileName()});

    // A new document takes the cut frames and has no file yet.
    CChildFrame* fresh = h.app->NewDocument();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->windowTitle(), "Sondrel1");
    h.trigger(ID_EDIT_PASTE);
    EXPECT_EQ(fresh->document().doc.GetFrameCount(), 0u);  // the save released the clipboard's frames
    h.activate(child);
    child->view()->SelectFrames(0, 9);
    h.trigger(ID_EDIT_COPY);
    h.activate(fresh);
    h.trigger(ID_EDIT_PASTE);
    EXPECT_EQ(fresh->document().doc.GetFrameCount(), 10u);
    const QString target = work.folder.filePath("new.mp3");
    h.dialogs.save_answers = {target};
    h.trigger(ID_FILE_SAVE);
    ASSERT_EQ(h.dialogs.save_initials.size(), 1u);
    EXPECT_EQ(h.dialogs.save_initials[0], "");
    // After the frame the saved file holds before its first: its preroll.
    EXPECT_EQ(test::decode_with_mpg123(target.toStdString()).frames.size(), 11u);
    EXPECT_EQ(test::ScannedFile(target.toStdString()).source->frame_count(), 10u);
}

TEST(Application, SavingOverAReadOnlyFileAsksFirst)
{
    AppHarness h;
    WorkCopy work("mono-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    QFile::setPermissions(work.path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The size tells whether the file was replaced: with 49 frames cut, a written file is smaller.
    const qint64 size = QFileInfo(work.path).size();
    child->view()->SelectFrames(0, 48);
    h.trigger(ID_EDIT_CUT);
    // Cancel: the file stays as it was, and the failure is said.
    h.dialogs.message_answers = {MessageAnswer::cancel};
    h.trigger(ID_FILE_SAVE);
    ASSERT_GE(h.dialogs.messages.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages[0].contains("is read-only. Replace it anyway?"));
    EXPECT_EQ(QFileInfo(work.path).size(), size);
    // Ok: replaced, still read-only.
    h.dialogs.messages.clear();
    // The cancelled save left the document with its changes, so the same command asks again and
    // this time writes them.
    h.dialogs.message_answers = {MessageAnswer::ok};
    h.trigger(ID_FILE_SAVE);
    EXPECT_LT(QFileInfo(work.path).size(), size);
    // The replacement takes over the old file's permissions; agreeing to replace it does not make
    // it writable.
    EXPECT_EQ(QFile::permissions(work.path) & QFileDevice::WriteOwner, 0);
    EXPECT_FALSE(child->document().doc.IsModified());
}

TEST(Application, SavingWhereNoFileCanBeReplacedSaysWhyBeforeSaveAs)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    AppHarness h;
    WorkCopy work("mono-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    child->view()->SelectFrames(0, 48);
    h.trigger(ID_EDIT_CUT);
    const QFileDevice::Permissions writable = QFile::permissions(work.folder.path());
    QFile::setPermissions(work.folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Cancel: nothing is asked further, nothing written.
    h.dialogs.message_answers = {MessageAnswer::cancel};
    h.trigger(ID_FILE_SAVE);
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_EQ(h.dialogs.messages[0],
              work.path + "\ncan't be replaced: its folder can't be written to.\nSave it under another name?");
    EXPECT_TRUE(h.dialogs.save_initials.empty());
    // OK: Save As, and the document takes the new file.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("saved.mp3");
    h.dialogs.message_answers = {MessageAnswer::ok};
    h.dialogs.save_answers = {target};
    h.trigger(ID_FILE_SAVE);
    QFile::setPermissions(work.folder.path(), writable);
    ASSERT_EQ(h.dialogs.save_initials.size(), 1u);
    EXPECT_EQ(QString::fromStdString(child->document().doc.GetPathName()), target);
    EXPECT_FALSE(child->document().doc.IsModified());
    // The file holds the document's frames after the one before the cut (its preroll).
    EXPECT_EQ(test::ScannedFile(target.toStdString()).source->frame_count(), child->document().doc.GetFrameCount());
    EXPECT_EQ(test::decode_with_mpg123(target.toStdString()).frames.size(), child->document().doc.GetFrameCount() + 1);
}

TEST(Application, CancelOnExitLeavesEveryDocumentOpen)
{
    AppHarness h;
    ASSERT_NE(h.app->OpenDocumentFile(fixture("cbr-crc.mp3")), nullptr);  // unmodified
    CChildFrame* changed = h.app->OpenDocumentFile(fixture("vbr-xing.mp3"));
    ASSERT_NE(changed, nullptr);
    changed->view()->SelectFrames(0, 0);
    h.trigger(ID_EDIT_CLEAR);
    h.trigger(ID_WINDOW_NEW);  // a second window of the changed document
    ASSERT_EQ(h.frame().Children().size(), 3u);
    // Cancel: nothing closes, not even the unmodified document.
    h.dialogs.close_answers = {CloseAnswer::cancel};
    h.trigger(ID_APP_EXIT);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.dialogs.close_questions, (std::vector<QString>{"Save changes to vbr-xing.mp3?"}));
    EXPECT_EQ(h.frame().Children().size(), 3u);
    EXPECT_EQ(h.frame().DocumentCount(), 2);
    // Discard: asked once for both of its windows, and everything closes.
    h.dialogs.close_questions.clear();
    h.dialogs.close_answers = {CloseAnswer::discard};
    h.trigger(ID_APP_EXIT);
    ASSERT_TRUE(test::spin_until([&] { return h.frame().DocumentCount() == 0; }, 5000));
    EXPECT_EQ(h.dialogs.close_questions, (std::vector<QString>{"Save changes to vbr-xing.mp3?"}));
}

TEST(Application, ClosingAModifiedDocumentAsks)
{
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(child, nullptr);
    h.trigger(ID_FILE_CLOSE);  // unmodified: no question
    // The window goes away in the event loop and not within the trigger, so the test has to let
    // events run before it counts.
    ASSERT_TRUE(test::spin_until([&] { return h.frame().DocumentCount() == 0; }, 5000));
    EXPECT_TRUE(h.dialogs.close_questions.empty());

    child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    child->view()->SelectFrames(0, 0);
    h.trigger(ID_EDIT_CLEAR);
    // The document now has two windows. Closing one of them loses nothing, so the question is kept
    // for the last.
    h.trigger(ID_WINDOW_NEW);
    h.trigger(ID_FILE_CLOSE);  // another window still shows it: no question
    EXPECT_TRUE(h.dialogs.close_questions.empty());
    ASSERT_TRUE(test::spin_until([&] { return h.frame().Children().size() == 1; }, 5000));

    h.dialogs.close_answers = {CloseAnswer::cancel};
    h.trigger(ID_FILE_CLOSE);
    ASSERT_EQ(h.dialogs.close_questions.size(), 1u);
    EXPECT_EQ(h.dialogs.close_questions[0], "Save changes to cbr-crc.mp3?");
    // Cancel keeps the window, and with it the document and its changes.
    EXPECT_EQ(h.frame().DocumentCount(), 1);

    // Closing the main window with two windows on it asks once, at the last.
    h.trigger(ID_WINDOW_NEW);
    h.dialogs.close_answers = {CloseAnswer::discard};
    EXPECT_TRUE(h.frame().close());
    // One question from the cancelled close above and one from now. Had each of the two windows
    // asked, there would be three, and the third would have found the queue empty and counted as
    // cancel.
    EXPECT_EQ(h.dialogs.close_questions.size(), 2u);
    ASSERT_TRUE(test::spin_until([&] { return h.frame().DocumentCount() == 0; }, 5000));
}

TEST(Application, TheAboutBoxClosesOnEnter)
{
    CAboutBox box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_FALSE(box.isVisible());
    // Enter has to accept the box; hiding alone would also follow from a rejection.
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

TEST(Application, AboutBoxWebPageAndConfiguration)
{
    AppHarness h({VirtualOutput::stereo_device("Speakers"), {VirtualOutput::stereo_device("Broken").caps, false, true},
                  VirtualOutput::stereo_device("Headphones")});
    QString version;
    QStringList devices;
    int selected = -2;
    h.on_dialog = [&](QDialog& dialog) {
        if (auto* label = dialog.findChild<QLabel*>("1018"))
            version = label->text();
        if (auto* list = dialog.findChild<QComboBox*>("1025")) {
            for (int k = 0; k < list->count(); ++k)
                devices << list->itemText(k);
            selected = list->currentIndex();
            list->setCurrentIndex(1);  // the choice counts with OK
            dialog.accept();
        }
    };
    h.trigger(ID_APP_ABOUT);
    EXPECT_EQ(version, "Sondrel\tVersion 03.00\tMay 12 1999");
    EXPECT_EQ(CAboutBox::VersionLine(), version);
    h.trigger(ID_WEBSITE_KARVO);
    ASSERT_EQ(h.urls.size(), 1u);
    EXPECT_EQ(h.urls[0], QUrl(kMakerPage));

    h.trigger(ID_CONFIGURATION);
    EXPECT_EQ(h.shown, (std::vector<QString>{"100", "147"}));
    EXPECT_EQ(devices, QStringList({"Speakers", "Headphones", "first available device"}));
    EXPECT_EQ(selected, 2);  // nothing stored yet: the first that can play, as playback takes it
    EXPECT_EQ(h.app->settings().GetInt("Settings", "audio device"), 1);

    // Cancel leaves the device as it was.
    h.on_dialog = [&](QDialog& dialog) {
        if (auto* list = dialog.findChild<QComboBox*>("1025")) {
            list->setCurrentIndex(0);
            dialog.reject();
        }
    };
    h.trigger(ID_CONFIGURATION);
    EXPECT_EQ(h.app->settings().GetInt("Settings", "audio device"), 1);

    h.app->settings().SetInt("Settings", "audio device", 9);
    selected = -2;
    devices.clear();
    h.on_dialog = [&](QDialog& dialog) {
        if (auto* list = dialog.findChild<QComboBox*>("1025"))
            selected = list->currentIndex();
    };
    h.trigger(ID_CONFIGURATION);
    EXPECT_EQ(selected, -1);  // outside the list: nothing selected
    EXPECT_EQ(h.app->settings().GetInt("Settings", "audio device"), 9);
}

TEST(Application, ASaveMovesAJoinByAFrameWhenChosenAndSaysWhatItAdded)
{
    // At 320 kbit/s keeping frames 0-40 and 110-148 leaves the join no room
    // for frame 110's reservoir (see the command line's --fit-seams).
    AppHarness h;
    auto edited = [&](WorkCopy& work) {
        CChildFrame* child = h.app->OpenDocumentFile(work.path);
        EXPECT_NE(child, nullptr);
        if (child)
            child->document().doc.EraseSelection(41, 109);
        return child;
    };
    WorkCopy plain("cbr-320.mp3");
    CChildFrame* child = edited(plain);
    ASSERT_NE(child, nullptr);
    h.trigger(ID_FILE_SAVE);
    ASSERT_FALSE(h.dialogs.informed.empty());
    EXPECT_EQ(h.dialogs.informed.back(), "Added 1 frame at 00:01.071: no room for the reservoir at 320 kbit/s");
    EXPECT_EQ(child->document().doc.GetFrameCount(), 81u);
    h.trigger(ID_FILE_CLOSE);

    // Chosen in the configuration, the save moves the join instead.
    h.on_dialog = [&](QDialog& dialog) {
        if (auto* fit = dialog.findChild<QCheckBox*>("1026")) {
            EXPECT_FALSE(fit->isChecked());
            fit->setChecked(true);
            dialog.accept();
        }
    };
    h.trigger(ID_CONFIGURATION);
    EXPECT_EQ(h.app->settings().GetInt(kSettingsSection, kFitSeamsEntry), 1);
    WorkCopy fitted("cbr-320.mp3");
    child = edited(fitted);
    ASSERT_NE(child, nullptr);
    const std::size_t informed = h.dialogs.informed.size();
    h.trigger(ID_FILE_SAVE);
    ASSERT_EQ(h.dialogs.informed.size(), informed + 1);
    EXPECT_EQ(h.dialogs.informed.back(),
              "Moved the join at 00:01.071: the part after it starts 1 frame later (no frame added)");
    CSondrelDoc& doc = child->document().doc;
    EXPECT_EQ(doc.GetFrameCount(), 79u);
    EXPECT_EQ(test::decode_with_mpg123(fitted.path.toStdString()).frames.size(), 79u);
    // The move is a step of its own: undone, the join is where the user put it.
    h.trigger(ID_EDIT_UNDO);
    EXPECT_EQ(doc.GetFrameCount(), 80u);
    EXPECT_TRUE(doc.IsModified());
}

TEST(Application, ASplitSaysWhereAPartHadToAddAFrame)
{
    // The join the erase leaves at frame 41 lies 21 frames into part 2.
    AppHarness h;
    WorkCopy work("cbr-320.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    CSondrelDoc& doc = child->document().doc;
    doc.EraseSelection(41, 109);
    ASSERT_TRUE(doc.AddMarkers({{20, "Two"}, {60, "Three"}}));
    h.frame().commands().Refresh();
    QTemporaryDir out;
    h.dialogs.folder_answers = {out.path()};
    h.dialogs.text_answers = {QString(kDefaultPartPattern)};
    h.trigger(ID_FILE_SPLIT);
    ASSERT_FALSE(h.dialogs.informed.empty());
    EXPECT_EQ(h.dialogs.informed.back().toStdString(), ("Wrote 3 parts into\n" + out.path() +
                                             "\nPart 2: added 1 frame at 00:00.548: no room for the reservoir at 320 kbit/s").toStdString());
    EXPECT_EQ(test::ScannedFile(out.filePath("02 - Two.mp3").toStdString()).source->frame_count(), 41u);
}

TEST(Application, NoDeviceForTheStreamNamesTheDeviceTriedInItsCaption)
{
    VirtualOutput::Device mono = VirtualOutput::stereo_device("USB headset");
    mono.caps.channels = 1;
    AppHarness h({mono});
    CChildFrame* child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(child, nullptr);
    child->view()->GoToFrame(60);
    h.trigger(ID_PLAY_COMPLETE);
    ASSERT_TRUE(test::spin_until([&] { return !h.dialogs.messages.empty(); }, 5000));
    EXPECT_EQ(h.dialogs.messages.back(), "No audio output device can play this stream.");
    EXPECT_EQ(h.dialogs.captions.back(), "USB headset");
    // Nothing played: the cursor stays where it was.
    QCoreApplication::processEvents();
    EXPECT_EQ(child->view()->PlayPos(), 60u);
    EXPECT_EQ(child->view()->GetPlayState(), kStopped);
}

TEST(Application, PrintsTheViewToAFile)
{
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(child, nullptr);
    QTemporaryDir folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("view.pdf"));
    child->PrintTo(printer);
    QFile pdf(folder.filePath("view.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 1000);

    // The page as printed: on white, the file's name in black at the top,
    // the ruler's ticks and the curve in paper's colours below it, none of
    // the screen's black ground.
    QImage page(1200, 900, QImage::Format_RGB32);
    const QColor unpainted(1, 2, 3);
    page.fill(unpainted);
    {
        QPainter painter(&page);
        child->PaintPage(painter, page.rect());
    }
    std::map<QRgb, int> colours;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ++colours[page.pixel(x, y)];
    const auto count = [&](QColor c) { return colours.count(c.rgb()) ? colours[c.rgb()] : 0; };
    EXPECT_GT(count(Qt::white), page.width() * page.height() / 3);
    EXPECT_GT(count(ViewColours::Print().bar), 1000);
    EXPECT_EQ(count(ViewColours::Screen().bar), 0);
    EXPECT_EQ(count(unpainted), 0);  // the whole page is painted
    // The curve's top is where the cursor's column starts; the ruler's
    // ticks and labels stand right above it, the heading above those.
    int curve_top = -1;
    for (int y = 0; y < page.height() && curve_top < 0; ++y)
        for (int x = 0; x < page.width() && curve_top < 0; ++x)
            if (page.pixel(x, y) == ViewColours::Print().cursor.rgb())
                curve_top = y;
    ASSERT_GT(curve_top, 40);
    auto dark_in = [&](int from, int to) {
        int dark = 0;
        for (int y = std::max(from, 0); y < to; ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(dark_in(curve_top - 25, curve_top), 100) << "no ruler";
    EXPECT_GT(dark_in(0, 18), 50) << "no file name at the top";
    // The window shows the screen's colours again.
    EXPECT_EQ(child->view()->grab().toImage().pixelColor(child->view()->width() - 2, 2), ViewColours::Screen().background);
}

TEST(DesktopEntry, InstallAndRemoveInTheUsersFolders)
{
    QTemporaryDir home;
    // Both folders lie inside the temporary home, so the desktop settings of the user who runs the
    // tests are not touched.
    const XdgFolders folders{home.filePath("data"), home.filePath("config")};
    QDir().mkpath(folders.config_home);
    {
        // In a block of its own, so that the file is closed and its text written out before the
        // installation reads it.
        QFile list(folders.config_home + "/mimeapps.list");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\naudio/mpeg=vlc.desktop\ntext/plain=gedit.desktop\n"
                   "[Added Associations]\naudio/mpeg=vlc.desktop;\n");
    }
    QString error;
    // A blank and a dollar sign in the path, the first needing quotes and the second an escape in
    // the Exec line.
    const QString executable = "/opt/my apps/$sondrel";
    ASSERT_TRUE(InstallDesktopEntry(executable, folders, &error)) << error.toStdString();
    QFile entry(folders.data_home + "/applications/sondrel.desktop");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    // In the file this reads as two backslashes before the dollar sign. One is the escape inside
    // the quoted argument, the other protects that backslash in the value of a desktop entry.
    EXPECT_TRUE(text.contains("Exec=\"/opt/my apps/\\\\$sondrel\" %F")) << text.toStdString();
    EXPECT_TRUE(text.contains("MimeType=audio/mpeg;"));
    EXPECT_TRUE(QFile::exists(folders.data_home + "/icons/hicolor/256x256/apps/sondrel.png"));
    // Reads the file anew at each call, so the texts before and after a step can be compared.
    auto mime_apps = [&] {
        QFile list(folders.config_home + "/mimeapps.list");
        EXPECT_TRUE(list.open(QIODevice::ReadOnly));
        return QString::fromUtf8(list.readAll());
    };
    QString list = mime_apps();
    // The program goes in front of the player listed before and does not replace it, so the
    // removal can give the old default back.
    EXPECT_TRUE(list.contains("[Default Applications]\naudio/mpeg=sondrel.desktop;vlc.desktop\n")) << list.toStdString();
    EXPECT_TRUE(list.contains("text/plain=gedit.desktop"));
    // A type with no line in the file gets one.
    EXPECT_TRUE(list.contains("audio/x-mp3=sondrel.desktop"));
    EXPECT_TRUE(list.contains("[Added Associations]\naudio/mpeg=sondrel.desktop;vlc.desktop;"));
    ASSERT_TRUE(InstallDesktopEntry(executable, folders, &error));  // twice changes nothing more
    // Installing again must not put the program into the lists a second time.
    EXPECT_EQ(mime_apps(), list);

    ASSERT_TRUE(RemoveDesktopEntry(folders, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folders.data_home + "/applications/sondrel.desktop"));
    EXPECT_FALSE(QFile::exists(folders.data_home + "/icons/hicolor/256x256/apps/sondrel.png"));
    list = mime_apps();
    // Removal takes out the program's own name wherever it stood, also in the lines it had added,
    // and leaves the other entries.
    EXPECT_FALSE(list.contains("sondrel"));
    EXPECT_TRUE(list.contains("audio/mpeg=vlc.desktop"));
    EXPECT_TRUE(list.contains("text/plain=gedit.desktop"));
}

TEST(Application, AFailedSaveSaysSoAndChangesNothing)
{
    AppHarness h;
    WorkCopy work("cbr-crc.mp3");
    CChildFrame* child = h.app->OpenDocumentFile(work.path);
    ASSERT_NE(child, nullptr);
    child->view()->SelectFrames(0, 0);
    h.trigger(ID_EDIT_CLEAR);
    // A folder where the file should go: it "exists", and cannot be replaced.
    const QString folder = work.folder.filePath("a-folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    h.dialogs.save_answers = {folder};
    h.trigger(ID_FILE_SAVE_AS);
    ASSERT_EQ(h.dialogs.messages.size(), 2u);
    EXPECT_EQ(h.dialogs.messages[1], folder + "\ncan't be saved!\ncannot write '" + folder + "': Is a directory");
    const CSondrelDoc& doc = child->document().doc;
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(QString::fromStdString(doc.GetPathName()), work.path);
    EXPECT_EQ(child->windowTitle(), "cbr-crc.mp3 *");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QDir(work.folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"a-folder", "cbr-crc.mp3"}));
}

TEST(Application, SendMailsACopyAndKeepsTheDocumentsFile)
{
    // A stand-in for xdg-email that writes down what it was given.
    QTemporaryDir bin;
    const QString record = bin.filePath("record");
    QFile script(bin.filePath("xdg-email"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.part' && mv '%1.part' '%1'\n").arg(record).toUtf8());
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + old_path);

    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(fixture("cbr-crc.mp3"));
    ASSERT_NE(child, nullptr);
    child->view()->SelectFrames(0, 99);
    h.trigger(ID_EDIT_CLEAR);
    ASSERT_TRUE(h.enabled(ID_FILE_SEND_MAIL));
    h.trigger(ID_FILE_SEND_MAIL);
    ASSERT_TRUE(test::spin_until([&] { return QFile::exists(record); }, 10000));
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(recorded.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(arguments.size(), 2);
    EXPECT_EQ(arguments[0], "--attach");
    const test::Decoded sent = test::decode_with_mpg123(arguments[1].toStdString());
    EXPECT_TRUE(sent.ok);
    EXPECT_GE(sent.frames.size(), 49u);
    EXPECT_LE(sent.frames.size(), 50u);
    const CSondrelDoc& doc = child->document().doc;
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(QString::fromStdString(doc.GetPathName()), fixture("cbr-crc.mp3"));
    EXPECT_EQ(doc.GetFrameCount(), 49u);
    qputenv("PATH", old_path);
    // The copy stays while the mail program may read it, and goes at exit.
    EXPECT_TRUE(QFile::exists(arguments[1]));
    h.frame().close();
    h.app.reset();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(arguments[1]).absolutePath()));
}

}  // namespace
}  // namespace sondrel

namespace sondrel {
namespace {

TEST(Program, RegistersWithoutADisplayAndExplainsItself)
{
    QTemporaryDir home;
    // Takes the display variables away, so a run that tried to open a window would fail. The two
    // XDG folders point into the temporary home, where the entry can be looked for without
    // touching the user's own.
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME='" +
                            home.filePath("data").toStdString() + "' XDG_CONFIG_HOME='" +
                            home.filePath("config").toStdString() + "' ";
    int status = -1;
    const std::string help = test::run_command(env + "'" SONDREL_APP_PATH "' --help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("Usage: sondrel"), std::string::npos);
    EXPECT_NE(help.find("-RegServer"), std::string::npos);

    test::run_command(env + "'" SONDREL_APP_PATH "' /RegServer", &status);
    EXPECT_EQ(status, 0);
    const QString entry = home.filePath("data/applications/sondrel.desktop");
    ASSERT_TRUE(QFile::exists(entry));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The entry starts the very program that registered itself, by its full path in quotes.
    EXPECT_TRUE(file.readAll().contains(QString("Exec=\"%1\" %F").arg(SONDREL_APP_PATH).toUtf8()));
    // With a dash this time, where the registration used a slash: the program itself takes both.
    test::run_command(env + "'" SONDREL_APP_PATH "' -UnregServer", &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(QFile::exists(entry));
}

TEST(Application, AddMarkerIsOffWithTheCursorAfterTheLastFrame)
{
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3")));
    ASSERT_NE(child, nullptr);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(child->view(), &end);
    ASSERT_EQ(child->view()->PlayPos(), child->document().doc.GetFrameCount());
    EXPECT_FALSE(child->QueryCommand(ID_MARKER_ADD).enabled);
    h.frame().commands().Refresh();
    EXPECT_FALSE(h.action(ID_MARKER_ADD)->isEnabled());
}
}  // namespace
}  // namespace sondrel
