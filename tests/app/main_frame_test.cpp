/*
 * Runs the application's main window under AppHarness and compares its menus, tool bars, window
 * layout and info fields with literal expected values. A test triggers commands by ID, then reads
 * the result from the frame, its child windows or the dialogs the harness recorded; a file
 * dialog's answer is queued before the command that asks for it. Closing a document takes effect
 * through the event loop, so tests wait for it before they read on. The field formatting test is
 * the exception: it works on bare bars without an application.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <set>
#include <QMdiArea>
#include <QDockWidget>
#include <QToolBar>
#include <QToolButton>
#include <QDialog>
#include <QTextBrowser>

#include <functional>
#include <map>

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QMenuBar>
#include <QAbstractButton>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

#include "app_harness.h"
#include "support/test_files.h"
#include "document/display_text.h"
#include "ui/audio_bar.h"
#include "ui/bar_fields.h"
#include "ui/info_bar.h"
#include "ui/dialogs.h"
#include "../ui/view_harness.h"
#include <QTemporaryDir>
#include <QFile>
#include "ui/help_text.h"

namespace sondrel {
namespace {

using test::AppHarness;

// A menu's or tool bar's entries: command IDs, 0 for a separator, -1 for
// the recent-file placeholder, -2 for a submenu.
std::vector<int> entries(const QList<QAction*>& actions)
{
    // Hidden actions are dropped first, so an expected list holds what a user would see. A submenu
    // is tested before the data, and an action without int data falls through to -1. New, a
    // separator and a submenu thus give {ID_FILE_NEW, 0, -2}.
    std::vector<int> out;
    for (QAction* action : actions) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator())
            out.push_back(0);
        else if (action->menu())
            out.push_back(-2);
        else if (action->data().typeId() == QMetaType::Int)
            out.push_back(action->data().toInt());
        else
            out.push_back(-1);
    }
    return out;
}

QStringList titles(const QList<QMenu*>& menus)
{
    // Titles keep their ampersand, so the expected lists pin the mnemonic as well as the word.
    QStringList out;
    for (QMenu* menu : menus)
        out << menu->title();
    return out;
}

TEST(MainFrame, StartMenuToolBarsAndStatusBar)
{
    AppHarness h;
    CMainFrame& f = h.frame();
    EXPECT_FALSE(f.document_menu_shown());
    // An assertion that stops the test, because the lines below index the list up to 2.
    ASSERT_EQ(titles(f.menus()), QStringList({"&File", "&View", "&Help"}));
    EXPECT_EQ(entries(f.menus()[0]->actions()),
              (std::vector<int>{ID_FILE_NEW, ID_FILE_OPEN, 0, ID_FILE_PRINT_SETUP, ID_CONFIGURATION, 0, -1, 0, ID_APP_EXIT}));
    EXPECT_EQ(entries(f.menus()[1]->actions()), (std::vector<int>{ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}));
    EXPECT_EQ(entries(f.menus()[2]->actions()), (std::vector<int>{ID_HELP_FINDER, -2, 0, ID_APP_ABOUT}));
    // Index 1 counts raw actions, hidden ones included, and must be the entry listed as -2 just
    // above; otherwise menu() returns null here.
    EXPECT_EQ(entries(f.menus()[2]->actions()[1]->menu()->actions()), (std::vector<int>{ID_WEBSITE_KARVO}));
    // The menu bar's own action list also holds hidden actions, so a count of three shows that the
    // document menus are absent and not merely invisible.
    EXPECT_EQ(f.menuBar()->actions().size(), 3);

    EXPECT_EQ(entries(f.tool_bar(kStandardToolBar)->actions()),
              (std::vector<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_FILE_PRINT, 0, ID_APP_ABOUT, ID_CONTEXT_HELP}));
    EXPECT_EQ(entries(f.tool_bar(kPlayToolBar)->actions()),
              (std::vector<int>{ID_PLAY_FROM_BEGINNING, ID_PLAY_BEHIND_SELECTION, 0, ID_PLAY_SELECTED, ID_PLAY_UNSELECTED,
                                0, ID_PLAY_FROM_POSITION, ID_PLAY_COMPLETE, 0, ID_PLAY_STOP, ID_PLAY_PAUSE, 0,
                                ID_PLAY_LOOP}));
    EXPECT_EQ(entries(f.tool_bar(kZoomToolBar)->actions()),
              (std::vector<int>{ID_ZOOM_IN, 0, ID_ZOOM_NORMAL, 0, ID_ZOOM_OUT, 0, ID_ZOOM_FIT, ID_ZOOM_SELECTION}));
    for (int id : std::initializer_list<int>{ID_FILE_NEW, ID_PLAY_SELECTED, ID_PLAY_LOOP, ID_ZOOM_IN})
        EXPECT_FALSE(h.action(id)->icon().isNull()) << id;
    for (int id : std::initializer_list<int>{ID_PLAY_PAUSE, ID_PLAY_LOOP})
        EXPECT_TRUE(h.action(id)->isCheckable()) << id;

    // Status tip and tool tip are separate texts: the first is the long explanation for the status
    // bar, the second the short name at the button. Zoom normal is checked for both.
    EXPECT_EQ(h.action(ID_PLAY_FROM_BEGINNING)->statusTip(), "Play audio from beginning to selected area");
    EXPECT_EQ(h.action(ID_ZOOM_NORMAL)->statusTip(), "Show one frame per pixel");
    EXPECT_EQ(h.action(ID_ZOOM_NORMAL)->toolTip(), "Zoom normal");
    EXPECT_EQ(h.action(ID_WEBSITE_KARVO)->toolTip(), "KARVO site");
    EXPECT_EQ(h.action(ID_VIEW_TOOLBAR)->toolTip(), "Toggle ToolBar");
    EXPECT_EQ(h.action(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(h.action(ID_HELP)->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_EQ(h.action(ID_NEXT_PANE)->shortcut(), QKeySequence(Qt::Key_F6));
    // Takes the first label found in the status bar; the null check has to come before its text is
    // read.
    auto* idle = f.statusBar()->findChild<QLabel*>();
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->text(), "For Help, press F1");
}

TEST(MainFrame, DocumentMenuWhileADocumentWindowIsActive)
{
    AppHarness h;
    // Opening a file does two things this test depends on: it swaps in the document menus and puts
    // the file on the recent list.
    ASSERT_NE(h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3"))), nullptr);
    CMainFrame& f = h.frame();
    ASSERT_TRUE(f.document_menu_shown());
    ASSERT_EQ(titles(f.menus()),
              QStringList({"&File", "&Edit", "&View", "&Zoom", "&Play", "&Analyse", "&Window", "&Help"}));
    // A copy of the list, indexed in the order of the titles checked above: 0 is File, 1 Edit, 2
    // View, and so on to 7 for Help.
    const QList<QMenu*> m = f.menus();
    // One recent file now: the file just opened, in place of the placeholder.
    EXPECT_EQ(entries(m[0]->actions()),
              (std::vector<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0, ID_FILE_SPLIT,
                                ID_FILE_EXPORT_CUE, ID_FILE_IMPORT_CUE, 0, ID_FILE_PRINT,
                                ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, ID_CONFIGURATION, 0, ID_FILE_SEND_MAIL, 0,
                                ID_FILE_MRU_FILE1, 0, ID_APP_EXIT}));
    EXPECT_EQ(entries(m[1]->actions()), (std::vector<int>{ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                                          ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL, 0, ID_EDIT_SELECT_ALL,
                                                          ID_EDIT_SELECT_NONE, ID_EDIT_SELECT_RANGE, 0, ID_EDIT_LOUDER, ID_EDIT_SOFTER,
                                                          ID_EDIT_GAIN, ID_EDIT_FADE_IN, ID_EDIT_FADE_OUT, 0, -2}));
    // The submenu is reached as the last action of Edit, matching the -2 that ends the list above.
    // A new entry after it would break both expectations.
    EXPECT_EQ(entries(m[1]->actions().back()->menu()->actions()),
              (std::vector<int>{ID_MARKER_ADD, ID_MARKER_RENAME, ID_MARKER_DELETE, ID_MARKER_NEXT, ID_MARKER_PREVIOUS}));
    EXPECT_EQ(entries(m[2]->actions()),
              (std::vector<int>{ID_VIEW_WAVEFORM, ID_VIEW_LEVEL_CURVE, 0, ID_VIEW_SNAP, 0, ID_VIEW_TOOLBAR, 0, ID_VIEW_PLAYBAR,
                                ID_VIEW_ZOOMBAR, 0, ID_VIEW_AUDIOBAR, ID_VIEW_INFOBAR, ID_VIEW_MARKERS, 0, ID_VIEW_STATUS_BAR}));
    EXPECT_EQ(entries(m[3]->actions()), (std::vector<int>{ID_ZOOM_IN, ID_ZOOM_NORMAL, ID_ZOOM_OUT, 0, ID_ZOOM_FIT,
                                                                  ID_ZOOM_SELECTION}));
    EXPECT_EQ(entries(m[4]->actions()),
              (std::vector<int>{ID_PLAY_FROM_BEGINNING, ID_PLAY_BEHIND_SELECTION, 0, ID_PLAY_SELECTED, ID_PLAY_UNSELECTED,
                                0, ID_PLAY_FROM_POSITION, ID_PLAY_COMPLETE, 0, ID_PLAY_STOP, ID_PLAY_PAUSE, 0,
                                ID_PLAY_LOOP, 0, ID_PLAY_GO_TO, ID_PLAY_FIND_PAUSES}));
    EXPECT_EQ(entries(m[5]->actions()), (std::vector<int>{ID_ANALYSE_LOUDNESS, ID_ANALYSE_NORMALIZE}));
    EXPECT_EQ(entries(m[6]->actions()),
              (std::vector<int>{ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}));
    // A recent entry shows its number as the mnemonic, followed by the full path and not just the
    // file name.
    EXPECT_EQ(h.action(ID_FILE_MRU_FILE1)->text(),
              QString("&1 %1").arg(QString::fromStdString(test::fixture_path("cbr-crc.mp3"))));
    // In every menu each entry has a mnemonic of its own (E&xit's x too),
    // and the entries are in title case.
    const QStringList small_words = {"a", "an", "and", "at", "of", "or", "per", "to"};
    // A std::function and not auto, since the lambda calls itself for submenus. The map lives
    // inside the call, so a letter must be unique within one menu but may recur in another or in a
    // submenu.
    std::function<void(const QMenu*)> check = [&](const QMenu* menu) {
        std::map<QChar, QString> taken;
        for (const QAction* action : menu->actions()) {
            const QString text = action->text();
            // Zero stands for "no command ID". Such an entry is skipped below unless it opens a
            // submenu, which needs a mnemonic like any command.
            const int id = action->data().typeId() == QMetaType::Int ? action->data().toInt() : 0;
            if (action->isSeparator() || !action->isVisible() || (id == 0 && !action->menu()))
                continue;
            if (action->menu())
                check(action->menu());
            // The visible words without the ampersand and without a key written after a tab:
            // "E&xit\tAlt+F4" would become "Exit".
            const QString label = QString(text).remove('&').section('\t', 0, 0);
            // A key is written once: the menu shows an action's own shortcut.
            EXPECT_TRUE(action->shortcuts().isEmpty() || !text.contains('\t')) << text.toStdString();
            for (const QString& word : label.split(' ', Qt::SkipEmptyParts))
                EXPECT_TRUE(word[0].isUpper() || !word[0].isLetter() || small_words.contains(word))
                    << label.toStdString();
            // Recent-file entries have had their words checked but leave before the mnemonic
            // check. The range is half open: the last ID in it is ID_FILE_MRU_FILE1 + kRecentFiles
            // - 1.
            if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles)
                continue;
            const auto at = text.indexOf('&');
            // Needs an ampersand with a character after it, as the next line reads that character.
            // In a lambda the assertion leaves just the current call, so the rest of this menu
            // goes unchecked while the caller carries on.
            ASSERT_TRUE(at >= 0 && at + 1 < text.size()) << text.toStdString();
            // Lower case makes "&Save" and a later "&starts" collide, as they would for the
            // keyboard. For "E&xit" the ampersand is at 1 and the key is x.
            const QChar key = text[at + 1].toLower();
            // emplace refuses a letter already present and keeps the earlier text, so a failure
            // message can name both entries that share it.
            EXPECT_TRUE(taken.emplace(key, text).second) << text.toStdString() << " and " << taken[key].toStdString();
        }
    };
    for (const QMenu* menu : m)
        check(menu);
    EXPECT_EQ(f.windowTitle(), "Sondrel - cbr-crc.mp3");

    // Closing the last document window brings the start menu back.
    h.trigger(ID_FILE_CLOSE);
    // The close is not finished when trigger returns. The count, the title and the length field
    // below would otherwise be read while the window is still there.
    ASSERT_TRUE(test::spin_until([&] { return !f.document_menu_shown(); }, 5000));
    EXPECT_EQ(f.DocumentCount(), 0);
    EXPECT_EQ(f.windowTitle(), "Sondrel");
    // The info bar belongs to the frame and outlives the document, so its fields have to be
    // emptied when the last one goes.
    EXPECT_EQ(f.info_bar().FieldText(kLengthField), "");
}

TEST(MainFrame, EnablingFollowsDocumentsAndPlayStates)
{
    AppHarness h;
    EXPECT_TRUE(h.enabled(ID_FILE_NEW));
    EXPECT_TRUE(h.enabled(ID_FILE_OPEN));
    EXPECT_TRUE(h.enabled(ID_CONFIGURATION));
    for (int id : std::initializer_list<int>{ID_FILE_SAVE, ID_FILE_CLOSE, ID_PLAY_COMPLETE, ID_PLAY_STOP, ID_EDIT_COPY, ID_ZOOM_NORMAL,
                   ID_WINDOW_NEW, ID_EDIT_UNDO})
        EXPECT_FALSE(h.enabled(id)) << id;
    // With no recent files the first entry is a placeholder, and it must not be clickable. Opening
    // a file below turns the same ID on.
    EXPECT_FALSE(h.enabled(ID_FILE_MRU_FILE1));

    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3")));
    ASSERT_NE(child, nullptr);
    for (int id : std::initializer_list<int>{ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_FILE_CLOSE, ID_PLAY_COMPLETE, ID_ZOOM_NORMAL,
                   ID_WINDOW_NEW, ID_FILE_MRU_FILE1})
        EXPECT_TRUE(h.enabled(id)) << id;
    EXPECT_FALSE(h.enabled(ID_PLAY_STOP));
    EXPECT_FALSE(h.enabled(ID_EDIT_UNDO));
    // A file opens with nothing selected: nothing to copy or erase until a selection.
    EXPECT_FALSE(h.enabled(ID_EDIT_COPY));
    EXPECT_FALSE(h.enabled(ID_EDIT_CLEAR));
    // First and last frame are the same, and this still counts as a selection of one frame: Copy
    // becomes available.
    child->view()->SelectFrames(0, 0);
    EXPECT_TRUE(h.enabled(ID_EDIT_COPY));
    // Play and Stop take turns: while playing, Stop is on and Play Complete off, and stopping
    // swaps them back.
    h.trigger(ID_PLAY_COMPLETE);
    EXPECT_TRUE(h.enabled(ID_PLAY_STOP));
    EXPECT_FALSE(h.enabled(ID_PLAY_COMPLETE));
    h.trigger(ID_PLAY_STOP);
    EXPECT_TRUE(h.enabled(ID_PLAY_COMPLETE));
    // Erases the one frame selected above, which gives Undo its first step. Without that selection
    // Clear would be disabled.
    h.trigger(ID_EDIT_CLEAR);
    EXPECT_TRUE(h.enabled(ID_EDIT_UNDO));

    // The bar toggles carry the bars' visibility as their check mark.
    EXPECT_TRUE(h.action(ID_VIEW_PLAYBAR)->isChecked());
    h.trigger(ID_VIEW_PLAYBAR);
    // isHidden reads the bar's own state. isVisible would also be false when the main window
    // itself is not shown, and so would prove nothing about the toggle.
    EXPECT_TRUE(h.frame().tool_bar(kPlayToolBar)->isHidden());
    EXPECT_FALSE(h.action(ID_VIEW_PLAYBAR)->isChecked());
}

TEST(MainFrame, ThreeDocumentsAtMost)
{
    AppHarness h;
    // The order matters: the first three get opened, and files[3] is the one refused here and
    // offered again further down.
    const QStringList files = {QString::fromStdString(test::fixture_path("cbr-crc.mp3")),
                               QString::fromStdString(test::fixture_path("vbr-xing.mp3")),
                               QString::fromStdString(test::fixture_path("mono-crc.mp3")),
                               QString::fromStdString(test::fixture_path("cbr-320.mp3"))};
    h.app->InitInstance(files);  // the command line names four
    EXPECT_EQ(h.frame().DocumentCount(), 3);
    EXPECT_FALSE(h.enabled(ID_FILE_NEW));
    EXPECT_FALSE(h.enabled(ID_FILE_OPEN));
    // The fourth is refused, and the user is told why.
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    EXPECT_TRUE(h.dialogs.messages[0].contains("holds 3 documents at most")) << h.dialogs.messages[0].toStdString();
    h.dialogs.messages.clear();
    // The limit holds for a direct call as well as for the command line: no window comes back, and
    // one message is added to the list just emptied.
    EXPECT_EQ(h.app->OpenDocumentFile(files[3]), nullptr);
    EXPECT_EQ(h.dialogs.messages.size(), 1u);
    h.dialogs.messages.clear();
    EXPECT_EQ(h.app->NewDocument(), nullptr);
    // This answer would open the file if the dialog appeared. An empty filter list afterwards
    // shows that the disabled command never got that far.
    h.dialogs.open_answers.push_back(files[3]);
    h.trigger(ID_FILE_OPEN);
    EXPECT_TRUE(h.dialogs.open_filters.empty());  // not even asked
    // The recent-file list holds all three; one of them, open already, comes
    // to the front without a word.
    EXPECT_EQ(h.app->RecentFiles().size(), 3);
    // Counting from the first recent entry, + 2 is the third and last of the list.
    h.trigger(ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(h.frame().DocumentCount(), 3);
    // The messages were last cleared before NewDocument, so this also shows that neither the
    // refused new document nor the disabled Open command reported anything.
    EXPECT_TRUE(h.dialogs.messages.empty());

    // A second window of one document is no new document.
    h.trigger(ID_WINDOW_NEW);
    // Children counts windows and DocumentCount counts documents, so they part here: four against
    // three. The limit of three applies to documents.
    EXPECT_EQ(h.frame().Children().size(), 4u);
    EXPECT_EQ(h.frame().DocumentCount(), 3);
    // The suffix marks the second window of the document that was active when the command ran.
    EXPECT_EQ(h.frame().ActiveChild()->windowTitle(), "mono-crc.mp3:2");
}

TEST(MainFrame, WindowsOpenMaximizedFittedListedAndWhereTheyWereLeft)
{
    // Declared outside the block because the comparison comes after the harness has been
    // destroyed.
    QRect left_at;
    {
        AppHarness h;
        h.app->InitInstance({QString::fromStdString(test::fixture_path("cbr-crc.mp3")),
                             QString::fromStdString(test::fixture_path("vbr-xing.mp3"))});
        // The first time: most of the screen.
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // At least eight tenths in whole pixels: on a screen 1920 wide the window must be 1536 or
        // more.
        EXPECT_GE(h.frame().width(), room.width() * 8 / 10);
        EXPECT_GE(h.frame().height(), room.height() * 8 / 10);
        // The active document window fills the main window; each file is
        // shown whole, and stays so as its window changes size.
        EXPECT_TRUE(h.frame().ActiveChild()->parentWidget()->isMaximized());
        for (CChildFrame* child : h.frame().Children()) {
            CSondrelView& view = *child->view();
            EXPECT_TRUE(view.ZoomOutOff());
            // The right edge of the last frame's column has to meet the right edge of the wave
            // area, which starts after the level strip. Further right and the file would be cut
            // off; further left and room would be wasted.
            EXPECT_EQ(view.ColumnOf(view.LastFrame()) + view.ColumnWidthOf(view.LastFrame()),
                      kLevelStripWidth + view.WaveWidth());
        }
        // The Window menu lists them, the active one checked; an entry activates its window.
        QMenu* window_menu = nullptr;
        for (QAction* entry : h.frame().menuBar()->actions())
            if (entry->text() == "&Window")
                window_menu = entry->menu();
        ASSERT_NE(window_menu, nullptr);
        // The window list is filled in when the menu is about to show. No menu is popped up here,
        // so the signal is sent by hand.
        emit window_menu->aboutToShow();
        QStringList listed;
        QAction* first = nullptr;
        for (QAction* entry : window_menu->actions()) {
            if (entry->text().startsWith("&1") || entry->text().startsWith("&2")) {
                // The star is added by the test to record the check mark. It belongs to the second
                // file, which was opened last and is therefore active.
                listed << entry->text() + (entry->isChecked() ? " *" : "");
                if (entry->text().startsWith("&1"))
                    first = entry;
            }
        }
        EXPECT_EQ(listed, QStringList({"&1 cbr-crc.mp3", "&2 vbr-xing.mp3 *"}));
        ASSERT_NE(first, nullptr);
        first->trigger();
        EXPECT_EQ(h.frame().ActiveChild()->windowTitle(), "cbr-crc.mp3");
        emit window_menu->aboutToShow();  // listed again, not twice
        // This local hides the entries function for the rest of the block. Each comparison adds 0
        // or 1, so a list appended to instead of rebuilt would give 2.
        int entries = 0;
        for (QAction* entry : window_menu->actions())
            entries += entry->text().startsWith("&1");
        EXPECT_EQ(entries, 1);

        h.frame().setGeometry(QRect(40, 50, 700, 500));
        // Read back instead of reusing the rectangle, because a window's minimum size can make the
        // real geometry differ from the one asked for.
        left_at = h.frame().geometry();
        h.frame().close();
    }
    // Next time where it was left (AppHarness clears the settings, so the
    // place is read before it does: another program start).
    QSettings settings(QtSettingsStore::kOrganization, QtSettingsStore::kApplication);
    const QByteArray saved = settings.value(CSondrelApp::kWindowGeometry).toByteArray();
    ASSERT_FALSE(saved.isEmpty());
    // The saved value is Qt's own opaque format, so a plain main window decodes it. Just the size
    // is compared, not the position.
    QMainWindow probe;
    ASSERT_TRUE(probe.restoreGeometry(saved));
    EXPECT_EQ(probe.geometry().size(), left_at.size());
}

TEST(MainFrame, CascadeGivesWindowsOfAUsableSize)
{
    AppHarness h;
    h.app->InitInstance({QString::fromStdString(test::fixture_path("cbr-crc.mp3")),
                         QString::fromStdString(test::fixture_path("vbr-xing.mp3"))});
    h.frame().resize(900, 600);
    h.frame().show();
    // Lets the resize and the layout take effect, so that the cascade works with the real size of
    // the MDI area.
    QCoreApplication::processEvents();
    h.trigger(ID_WINDOW_CASCADE);
    const QSize area = h.frame().findChild<QMdiArea*>()->viewport()->size();
    std::set<int> lefts;
    for (CChildFrame* child : h.frame().Children()) {
        const QWidget* window = child->parentWidget();
        EXPECT_FALSE(window->isMaximized());
        // A looser bound than the exact one below: whatever the formula, a cascaded window keeps
        // at least half the area in both directions.
        EXPECT_GE(window->width(), area.width() / 2);
        EXPECT_GE(window->height(), area.height() / 2);
        // Three quarters of the area each.
        EXPECT_EQ(window->width(), std::max(area.width() * 3 / 4, 300));
        // The floors apply to small areas. An area of 800 by 240 gives a width of 600, and a
        // height of 200 instead of 180.
        EXPECT_EQ(window->height(), std::max(area.height() * 3 / 4, 200));
        // A set drops equal values, so two windows at the same x would leave one entry.
        lefts.insert(window->x());
    }
    EXPECT_EQ(lefts.size(), 2u);  // one beside the other, not on top of it
}

TEST(MainFrame, EverythingFitsASmallScreen)
{
    // 800 x 600 at scale 1, and 1280 x 800 at QT_SCALE_FACTOR=2, which is
    // 640 x 400 of the window's own pixels: the bars, the selection fields,
    // the Markers dock and the whole file fit in the window.
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3")));
    ASSERT_NE(child, nullptr);
    CMainFrame& f = h.frame();
    // The same frame is used for both sizes, so the second pass also shows that the window can
    // shrink after having been laid out larger.
    for (const QSize screen : {QSize(800, 600), QSize(640, 400)}) {
        SCOPED_TRACE(testing::Message() << screen.width() << "x" << screen.height());
        f.resize(screen);
        f.show();
        QCoreApplication::processEvents();
        // Qt does not let a window with a layout go below its minimum, so a hint larger than the
        // screen would mean the window cannot fit. The size check after it confirms that the
        // resize was honoured in full.
        EXPECT_LE(f.minimumSizeHint().width(), screen.width());
        EXPECT_LE(f.minimumSizeHint().height(), screen.height());
        EXPECT_EQ(f.size(), screen);
        const QRect window = f.rect();
        // The widget's rectangle is moved into the frame's coordinates and must lie wholly inside.
        // In a window 640 wide, a label at x 600 that is 60 wide ends at 659 and fails.
        auto on_screen = [&](const QWidget* w) {
            return w->isVisible() && window.contains(QRect(w->mapTo(&f, QPoint(0, 0)), w->size()));
        };
        for (int field : {kPositionField, kLengthField, kSelBeginField, kSelEndField, kSelLengthField}) {
            const QLabel* label = f.info_bar().Field(field);
            ASSERT_NE(label, nullptr);
            // The width is measured in the label's own font, so the check holds for whatever font
            // the platform supplies.
            EXPECT_TRUE(on_screen(label)) << field;
            // A time of an hour-long show is not cut off.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("10:00:00.000")) << field;
        }
        // No tool bar hides buttons behind its extension arrow.
        for (const QToolBar* bar : f.findChildren<QToolBar*>()) {
            // The name is the one Qt gives its extension button. A bar without that button passes,
            // as does one whose button exists but is not shown.
            const auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
            EXPECT_TRUE(more == nullptr || !more->isVisible()) << bar->windowTitle().toStdString();
        }
        const auto* markers = f.findChild<QDockWidget*>();
        ASSERT_NE(markers, nullptr);
        EXPECT_TRUE(on_screen(markers));
        CSondrelView& view = *child->view();
        EXPECT_TRUE(on_screen(&view));
        // With the start of the file in view on opening, a visible last frame means that no
        // scrolling is needed.
        EXPECT_TRUE(view.IsVisible(view.LastFrame()));
        EXPECT_GE(view.WaveWidth(), 200);
        EXPECT_GE(view.WaveHeight(), 120);
    }
}

TEST(MainFrame, HelpTopicsNameEveryCommandAndItsKeys)
{
    AppHarness h;
    // Without a document the start menus would be checked, and they lack Edit, Zoom, Play and the
    // rest.
    ASSERT_NE(h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("cbr-crc.mp3"))), nullptr);
    CMainFrame& f = h.frame();
    h.trigger(ID_HELP_FINDER);
    auto* help = f.findChild<QDialog*>("help");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    // Plain text, so that markup inside a row cannot come between the words of a label.
    const QString text = browser->toPlainText();
    std::function<void(const QMenu*)> check = [&](const QMenu* menu) {
        for (const QAction* action : menu->actions()) {
            // A submenu's title need not appear in the help; its entries are checked in its place.
            if (action->menu()) {
                check(action->menu());
                continue;
            }
            const int id = action->data().typeId() == QMetaType::Int ? action->data().toInt() : 0;
            // Skips what has no command to explain: separators, hidden actions, actions without an
            // ID, and recent files, whose texts are paths.
            if (action->isSeparator() || !action->isVisible() || id == 0 ||
                (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles))
                continue;
            const QString label = QString(action->text()).remove('&').section('\t', 0, 0);
            EXPECT_TRUE(text.contains(label)) << label.toStdString();
            // Keys are compared in the platform's own notation, the one the menus show, so the
            // help has to use it too.
            for (const QKeySequence& key : action->shortcuts())
                EXPECT_TRUE(text.contains(key.toString(QKeySequence::NativeText))) << label.toStdString();
        }
    };
    for (const QMenu* menu : f.menus())
        check(menu);
    // A key the view handles is in its command's row.
    const QString html = HelpText(f.menus());
    EXPECT_TRUE(html.contains("<tr><td>From Position</td><td>Space</td>"));
    EXPECT_TRUE(html.contains("<tr><td>Stop</td><td>Space</td>"));
    // And what no menu says: the mouse and the keys of the curve.
    for (const char* said : {"Drag in the curve", "Shift+click", "Escape", "Home, End", "Markers list"})
        EXPECT_TRUE(text.contains(said)) << said;
    // A second ask shows the same window again.
    help->hide();
    // A different command from the one used first. Both must lead to the same dialog, so one is
    // found and the hidden one is visible again.
    h.trigger(ID_HELP);
    EXPECT_EQ(f.findChildren<QDialog*>("help").size(), 1);
    EXPECT_TRUE(help->isVisible());
}

TEST(MainFrame, OpenDialogFilterAndAFileThatCannotBeOpened)
{
    AppHarness h;
    h.dialogs.open_answers.push_back("/nonexistent/file.mp3");
    h.trigger(ID_FILE_OPEN);
    ASSERT_EQ(h.dialogs.open_filters.size(), 1u);
    // In English, the MPEG type as Save As lists it; no document and no
    // recent file yet: it starts at home.
    EXPECT_EQ(QtNameFilters(h.dialogs.open_filters[0]),
              "MPEG audio (*.mp3 *.mp2 *.mpa *.l3);;L3-RIFF (*.rif *.wav);;All files (*)");
    EXPECT_EQ(h.dialogs.open_folders[0], QDir::homePath());
    ASSERT_EQ(h.dialogs.messages.size(), 1u);
    // Three lines: the path, the program's own words and the system's reason. A failed open leaves
    // neither a document nor a recent entry behind.
    EXPECT_EQ(h.dialogs.messages[0], "/nonexistent/file.mp3\ncan't open!\nNo such file or directory");
    EXPECT_EQ(h.frame().DocumentCount(), 0);
    EXPECT_TRUE(h.app->RecentFiles().isEmpty());
    // With a document open, Open starts in its folder; with none, in the
    // last file's.
    const QString fixture = QString::fromStdString(test::fixture_path("cbr-crc.mp3"));
    ASSERT_NE(h.app->OpenDocumentFile(fixture), nullptr);
    h.trigger(ID_FILE_OPEN);
    // The harness adds a folder for each Open dialog, so the latest is at the back.
    EXPECT_EQ(h.dialogs.open_folders.back(), QFileInfo(fixture).absolutePath());
    h.trigger(ID_FILE_CLOSE);
    ASSERT_TRUE(test::spin_until([&] { return h.frame().DocumentCount() == 0; }, 5000));
    h.trigger(ID_FILE_OPEN);
    // The same folder as before but from another source: the document is gone, and the recent file
    // supplies it.
    EXPECT_EQ(h.dialogs.open_folders.back(), QFileInfo(fixture).absolutePath());
}

TEST(InfoBars, FieldsTextsAndCaching)
{
    CAudioBar audio;
    // The setters take codes, not display values: mode 1 is joint stereo and 3 mono, version 2
    // reads "2.5" and layer 1 reads "3". Bitrate and sample rate are shown as given.
    audio.SetMode(1);
    audio.SetVersion(2);
    audio.SetLayer(1);
    audio.SetBitrate(128);
    audio.SetSampleRate(44100);
    EXPECT_EQ(audio.FieldText(kModeField), "joint stereo");
    EXPECT_EQ(audio.FieldText(kVersionField), "2.5");
    EXPECT_EQ(audio.FieldText(kLayerField), "3");
    EXPECT_EQ(audio.FieldText(kBitrateField), "128");
    EXPECT_EQ(audio.FieldText(kRateField), "44100");
    // Setting a value the field already shows must not write the text again, so the counter has to
    // stay where it is.
    const int writes = audio.text_writes();
    audio.SetMode(1);
    audio.SetSampleRate(44100);
    EXPECT_EQ(audio.text_writes(), writes);
    audio.SetMode(-1);
    audio.SetSampleRate(-1);
    // A code outside the known ones empties the field, just as -1 does for the mode and the rate.
    audio.SetVersion(7);
    EXPECT_EQ(audio.FieldText(kModeField), "");
    EXPECT_EQ(audio.FieldText(kRateField), "");
    EXPECT_EQ(audio.FieldText(kVersionField), "");
    audio.SetMode(3);
    EXPECT_EQ(audio.FieldText(kModeField), "mono");

    CInfoBar info;
    // Hours appear from 3600000 ms on, one millisecond after "59:59.999". 3723004 is 1 hour, 2
    // minutes, 3 seconds and 4 ms. Zero is a real time, while -1 means none and leaves the field
    // empty.
    const struct {
        std::int32_t ms;
        const char* text;
    } times[] = {{83456, "01:23.456"}, {3723004, "01:02:03.004"}, {3599999, "59:59.999"},
                 {3600000, "01:00:00.000"}, {-1, ""}, {0, "00:00.000"}};
    for (const auto& t : times) {
        info.SetSelBegin(t.ms);
        EXPECT_EQ(info.FieldText(kSelBeginField), t.text) << t.ms;
    }
    info.SetSelEnd(83456);
    EXPECT_EQ(info.FieldText(kSelEndField), "01:23.456");
    // A double click on a time field asks for a time.
    std::vector<int> activated;
    QObject::connect(&info, &CInfoBar::fieldActivated, [&](int id) { activated.push_back(id); });
    // Each label carries its field ID in decimal as its object name, which is how the test finds
    // it.
    for (int id : {kPositionField, kSelEndField})
        QTest::mouseDClick(info.findChild<QLabel*>(QString::number(id)), Qt::LeftButton);
    EXPECT_EQ(activated, (std::vector<int>{kPositionField, kSelEndField}));
    info.SetTotal(10000);
    info.SetPosition(0);
    EXPECT_EQ(info.FieldText(kPositionField), "00:00.000");
    // The toggle rewrites the field at once, from position to total minus position: 10000 - 0
    // gives ten seconds, and 10000 - 2500 below gives 7.5.
    info.OnRemainingToggle();
    EXPECT_EQ(info.FieldText(kPositionField), "00:10.000");
    info.SetPosition(2500);
    EXPECT_EQ(info.FieldText(kPositionField), "00:07.500");
    info.SetTotal(20000);  // the position field waits for the next position
    EXPECT_EQ(info.FieldText(kPositionField), "00:07.500");
    // Now the new total counts: 20000 - 3000 is 17 seconds. Toggling back shows the plain position
    // of 3 seconds.
    info.SetPosition(3000);
    EXPECT_EQ(info.FieldText(kPositionField), "00:17.000");
    info.OnRemainingToggle();
    EXPECT_EQ(info.FieldText(kPositionField), "00:03.000");
    info.SetPosition(-1);
    EXPECT_EQ(info.FieldText(kPositionField), "");
}

TEST(InfoBars, TheActiveViewWritesThem)
{
    AppHarness h;
    CChildFrame* child = h.app->OpenDocumentFile(QString::fromStdString(test::fixture_path("mpeg2-22k.mp3")));
    ASSERT_NE(child, nullptr);
    CMainFrame& f = h.frame();
    const CSondrelDoc& doc = child->document().doc;
    // What players play: lame's delay and padding left out.
    EXPECT_EQ(f.info_bar().FieldText(kLengthField), QString::fromStdString(format_time_ms(doc.GetPlayingLength())));
    // The playing length is more than 50 ms shorter than the time of all frames, which proves that
    // the length field does not simply show the end of the last frame.
    EXPECT_LT(doc.GetPlayingLength() + 50, doc.GetTimeAt(doc.GetFrameCount()));
    EXPECT_EQ(f.audio_bar().FieldText(kVersionField), "2");
    EXPECT_EQ(f.audio_bar().FieldText(kRateField), "22050");
    EXPECT_EQ(f.audio_bar().FieldText(kLayerField), "3");
    CSondrelView* view = child->view();
    view->SetPlayCursor(40);
    // The cursor is given as a frame number and the field shows its time, so the expected text
    // goes through GetTimeAt.
    EXPECT_EQ(f.info_bar().FieldText(kPositionField), QString::fromStdString(format_time_ms(doc.GetTimeAt(40))));
    // The toggle button flips the field to the time remaining.
    auto* toggle = f.info_bar().findChild<QAbstractButton*>("1017");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    // Remaining time counts to the end of all frames, not to the shorter playing length that the
    // length field shows.
    EXPECT_EQ(f.info_bar().FieldText(kPositionField),
              QString::fromStdString(format_time_ms(doc.GetTimeAt(doc.GetFrameCount()) - doc.GetTimeAt(40))));
}

TEST(MainFrame, OpenStartsInTheActiveDocumentsFolderNotTheLastFilesOne)
{
    AppHarness h;
    // Two folders are needed to tell the active document's folder from that of the file opened
    // last; with one folder both rules would give the same answer.
    QTemporaryDir a, b;
    const QString fixture = QString::fromStdString(test::fixture_path("cbr-crc.mp3"));
    ASSERT_TRUE(QFile::copy(fixture, a.filePath("a.mp3")));
    ASSERT_TRUE(QFile::copy(fixture, b.filePath("b.mp3")));
    CChildFrame* first = h.app->OpenDocumentFile(a.filePath("a.mp3"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(h.app->OpenDocumentFile(b.filePath("b.mp3")), nullptr);
    h.frame().mdi_area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    // The rest proves nothing unless the first document is really active again, so the test stops
    // here if it is not.
    ASSERT_EQ(h.frame().ActiveChild(), first);
    h.trigger(ID_FILE_OPEN);
    ASSERT_FALSE(h.dialogs.open_folders.empty());
    EXPECT_EQ(h.dialogs.open_folders.back(), QFileInfo(a.filePath("a.mp3")).absolutePath());
}

}  // namespace
}  // namespace sondrel
