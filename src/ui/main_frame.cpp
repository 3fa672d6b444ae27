/*
 * Builds the main window and keeps its command table, menus, bars and document windows in step.
 * Menus, toolbars and keys share one QAction per command, so its state is the same wherever it
 * appears. OnSubWindowActivated is the centre of control: it points the commands at the new
 * window, swaps the menu set, tells the old and new views, and hands the view to the marker list.
 * Values for the audio and info bars come in through the SetAudioInfo, SetTotalLength, SetPosition
 * and SetSelection functions, with -1 for no value. Construction goes from commands to bars to
 * menus, and the destructor removes the document windows before the rest.
 */
#include "ui/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QUrl>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <set>

#include "ui/audio_bar.h"
#include "ui/bar_fields.h"
#include "ui/help_text.h"
#include "ui/info_bar.h"
#include "ui/marker_list.h"
#include "ui/child_frame.h"
#include "ui/command_icons.h"
#include "ui/sondrel_view.h"

namespace sondrel {

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QString::number(kStandardToolBar));
    setWindowTitle("Sondrel");
    setWindowIcon(ApplicationIcon());
    // The order matters: AddFrameCommands also sets icons on edit, play and zoom actions that it
    // does not add itself, so those must be in the table already. The toolbars and menus below
    // then look their actions up by id.
    AddViewCommands(commands_);
    AddFrameCommands();
    commands_.AddFallback(this);

    mdi_ = new QMdiArea(this);
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, &CMainFrame::OnSubWindowActivated);

    standard_bar_ = BuildToolBar(kStandardToolBar, "Standard",
                                {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0,
                                 ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_FILE_PRINT, 0, ID_APP_ABOUT, ID_CONTEXT_HELP});
    play_bar_ = BuildToolBar(kPlayToolBar, "Play",
                            {ID_PLAY_FROM_BEGINNING, ID_PLAY_BEHIND_SELECTION, 0, ID_PLAY_SELECTED, ID_PLAY_UNSELECTED, 0,
                             ID_PLAY_FROM_POSITION, ID_PLAY_COMPLETE, 0, ID_PLAY_STOP, ID_PLAY_PAUSE, 0, ID_PLAY_LOOP});
    audio_bar_ = new CAudioBar;
    info_bar_ = new CInfoBar;
    addToolBarBreak();
    audio_band_ = addToolBar("Audio");
    audio_band_->setObjectName("audiobar");
    audio_band_->addWidget(audio_bar_);
    info_band_ = addToolBar("Info");
    info_band_->setObjectName("infobar");
    info_band_->addWidget(info_bar_);
    // The selection on a row of its own: the rows fit an 800 x 600 screen.
    addToolBarBreak();
    selection_band_ = addToolBar("Selection");
    selection_band_->setObjectName("selectionbar");
    selection_band_->addWidget(info_bar_->selection_part());
    // The zoom buttons beside the selection (the first row is full at 640
    // pixels).
    zoom_bar_ = BuildToolBar(kZoomToolBar, "Zoom", {ID_ZOOM_IN, 0, ID_ZOOM_NORMAL, 0, ID_ZOOM_OUT, 0, ID_ZOOM_FIT, ID_ZOOM_SELECTION});
    marker_list_ = new CMarkerList(this);
    addDockWidget(Qt::RightDockWidgetArea, marker_list_);
    // The list's requests go through the same actions as the menu, so they do nothing while the
    // command is disabled.
    connect(marker_list_, &CMarkerList::renameAsked, this, [this] { TriggerIfEnabled(ID_MARKER_RENAME); });
    connect(marker_list_, &CMarkerList::deleteAsked, this, [this] { TriggerIfEnabled(ID_MARKER_DELETE); });
    // A double-clicked time asks for the time to go to or the range to select.
    connect(info_bar_, &CInfoBar::fieldActivated, this, [this](int field) {
        // The position field asks for a time; the other fields that report a double click belong
        // to the selection.
        TriggerIfEnabled(field == kPositionField ? ID_PLAY_GO_TO : ID_EDIT_SELECT_RANGE);
    });

    idle_ = new QLabel(kIdleText);
    // The stretch of 1 gives this label the free width. A temporary message, such as the one from
    // keyPressEvent, covers it for a while, but not the permanent indicators.
    statusBar()->addWidget(idle_, 1);
    for (const char* key : {"CAP", "NUM", "SCRL"}) {
        auto* indicator = new QLabel(key);
        indicator->setEnabled(false);  // key states are not known here
        statusBar()->addPermanentWidget(indicator);
    }

    BuildMenus();
    ShowMenus(false);
    // Keys work whichever menu is shown.
    for (const auto& [id, action] : commands_.actions())
        addAction(action);
    // Set only now that the bars exist, as the functions that write to them use audio_bar_ and
    // info_bar_ without a check.
    focus_.bars = this;
    commands_.Refresh();
    setAcceptDrops(true);
    resize(900, 600);
}

CMainFrame::~CMainFrame()
{
    // The document windows go while this window is still whole: the MDI
    // area would report activations to a half-destroyed frame.
    dying_ = true;
    // dying_ alone covers calls that come from the child windows, such as titleChanged; this stops
    // the area's own signals as well.
    disconnect(mdi_, nullptr, this, nullptr);
    // Cleared before the windows go, so that nothing reaches the bars through focus_ while the
    // views are destroyed.
    focus_.bars = nullptr;
    marker_list_->Show(nullptr);
    commands_.Clear();
    // Deleted by hand because the base class would otherwise delete it as a child only after this
    // class's members, the command table among them, were gone.
    delete mdi_;
}

// Adds the commands that belong to the window rather than to a view. The third argument holds a
// longer description and, after the line break, a short name. Entries that show or hide a bar are
// checkable; their check mark comes from QueryCommand.
void CMainFrame::AddFrameCommands()
{
    CommandTable& t = commands_;
    t.Add(ID_FILE_NEW, "&New", "Create a new document\nNew", {QKeySequence(Qt::CTRL | Qt::Key_N)});
    t.Add(ID_FILE_OPEN, "&Open...", "Open an existing document\nOpen", {QKeySequence(Qt::CTRL | Qt::Key_O)});
    t.Add(ID_FILE_CLOSE, "&Close", "Close the active document\nClose");
    t.Add(ID_FILE_SAVE, "&Save", "Save the active document\nSave", {QKeySequence(Qt::CTRL | Qt::Key_S)});
    t.Add(ID_FILE_SAVE_AS, "Save &As...", "Save the active document with a new name\nSave As");
    t.Add(ID_FILE_SPLIT, "Spli&t at Markers...", "Write the parts between the markers, each a file of its own\nSplit");
    t.Add(ID_FILE_EXPORT_CUE, "&Export Cue Sheet...", "Write the markers as a cue sheet\nExport cue sheet");
    t.Add(ID_FILE_IMPORT_CUE, "&Import Cue Sheet...", "Make a cue sheet's tracks markers\nImport cue sheet");
    t.Add(ID_FILE_PRINT, "&Print...", "Print the active document\nPrint", {QKeySequence(Qt::CTRL | Qt::Key_P)});
    t.Add(ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages\nPrint Preview");
    t.Add(ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options\nPrint Setup");
    t.Add(ID_CONFIGURATION, "Con&figuration...",
          "Choose the audio output device, and whether a save may move a join by a frame\nConfiguration");
    t.Add(ID_FILE_SEND_MAIL, "Sen&d...", "Send the active document through electronic mail\nSend Mail");
    // The recent files use consecutive ids from ID_FILE_MRU_FILE1 on. They stay hidden until
    // SetRecentFiles gives them a path.
    for (int k = 0; k < kRecentFiles; ++k)
        t.Add(ID_FILE_MRU_FILE1 + k, QString(), "Open this document")->setVisible(false);
    t.Add(ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents\nExit");
    t.Add(ID_VIEW_TOOLBAR, "&Tool Bar", "Show or hide the toolbar\nToggle ToolBar")->setCheckable(true);
    t.Add(ID_VIEW_STATUS_BAR, "&Status Bar", "Show or hide the statusbar\nToggle Statusbar")->setCheckable(true);
    t.Add(ID_VIEW_PLAYBAR, "&Play Bar", "Show or hide the playbar\nToggle PlayBar")->setCheckable(true);
    t.Add(ID_VIEW_ZOOMBAR, "&Zoom Bar", "Show or hide the zoombar\nToggle Zoombar")->setCheckable(true);
    t.Add(ID_VIEW_MARKERS, "&Markers", "Show or hide the list of markers\nToggle Markers")->setCheckable(true);
    t.Add(ID_VIEW_AUDIOBAR, "&Audio Bar", "Show or hide the audiobar\nToggle Audiobar")->setCheckable(true);
    t.Add(ID_VIEW_INFOBAR, "&Info Bar", "Show or hide the infobar\nToggle Infobar")->setCheckable(true);
    t.Add(ID_WINDOW_NEW, "&New Window", "Open another window for the active document\nNew Window");
    t.Add(ID_WINDOW_CASCADE, "&Cascade", "Arrange windows so they overlap\nCascade Windows");
    t.Add(ID_WINDOW_TILE_HORZ, "&Tile", "Arrange windows as non-overlapping tiles\nTile Windows");
    t.Add(ID_WINDOW_ARRANGE, "&Arrange Icons", "Arrange icons at the bottom of the window\nArrange Icons");
    t.Add(ID_HELP_FINDER, "&Help Topics", "List Help topics\nHelp Topics");
    t.Add(ID_HELP, "Help", "Display help for current task or command\nHelp", {QKeySequence(Qt::Key_F1)});
    t.Add(ID_CONTEXT_HELP, "What's This?", "Display help for clicked on buttons, menus and windows\nHelp",
          {QKeySequence(Qt::SHIFT | Qt::Key_F1)});
    t.Add(ID_WEBSITE_KARVO, "&Karvo", "Show KARVO site\nKARVO site");
    t.Add(ID_APP_ABOUT, "&About...", "Display program information, version number and copyright\nAbout");
    t.Add(ID_NEXT_PANE, "Next Pane", "Switch to the next window pane\nNext Pane", {QKeySequence(Qt::Key_F6)});
    t.Add(ID_PREV_PANE, "Previous Pane", "Switch back to the previous window pane\nPrevious Pane",
          {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
    for (int id : std::initializer_list<int>{ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_SAVE, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE,
                   ID_EDIT_UNDO, ID_EDIT_REDO, ID_FILE_PRINT,
                   ID_APP_ABOUT, ID_CONTEXT_HELP, ID_PLAY_FROM_BEGINNING, ID_PLAY_BEHIND_SELECTION, ID_PLAY_SELECTED,
                   ID_PLAY_UNSELECTED, ID_PLAY_FROM_POSITION, ID_PLAY_COMPLETE, ID_PLAY_STOP, ID_PLAY_PAUSE, ID_PLAY_LOOP, ID_ZOOM_IN,
                   ID_ZOOM_NORMAL, ID_ZOOM_OUT, ID_ZOOM_FIT, ID_ZOOM_SELECTION})
        t.action(id)->setIcon(CommandIcon(id));
}

// Makes a bar from command ids, where 0 stands for a separator. Each id must be in the command
// table by now, since the action found is used without a check.
QToolBar* CMainFrame::BuildToolBar(int id, const QString& title, const std::vector<int>& buttons)
{
    QToolBar* bar = addToolBar(title);
    bar->setObjectName(QString::number(id));
    bar->setIconSize(QSize(16, 15));
    for (int command : buttons) {
        if (command == 0)
            bar->addSeparator();
        else
            bar->addAction(commands_.action(command));
    }
    return bar;
}

// Builds two menu sets, one for no open document and one for documents. Both are made once and
// kept; ShowMenus only chooses between them. As both use the same actions, a change to an action
// shows in each set.
void CMainFrame::BuildMenus()
{
    auto menu = [this](const QString& title, const std::vector<int>& items, QList<QMenu*>& into) {
        auto* m = new QMenu(title, this);
        for (int id : items) {
            // 0 is a separator. The single id ID_FILE_MRU_FILE1 stands for the whole recent list:
            // a disabled placeholder followed by kRecentFiles actions. Each File menu gets a
            // placeholder of its own, which is why they are collected in a list.
            if (id == 0) {
                m->addSeparator();
            } else if (id == ID_FILE_MRU_FILE1) {
                auto* placeholder = m->addAction("Recent File");
                placeholder->setEnabled(false);
                recent_placeholders_.push_back(placeholder);
                for (int k = 0; k < kRecentFiles; ++k)
                    m->addAction(commands_.action(ID_FILE_MRU_FILE1 + k));
            } else {
                m->addAction(commands_.action(id));
            }
        }
        into.push_back(m);
        return m;
    };
    auto help = [&](QList<QMenu*>& into) {
        QMenu* m = menu("&Help", {ID_HELP_FINDER}, into);
        QMenu* sites = m->addMenu("&Web Sites");
        sites->addAction(commands_.action(ID_WEBSITE_KARVO));
        m->addSeparator();
        m->addAction(commands_.action(ID_APP_ABOUT));
    };

    menu("&File", {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_FILE_PRINT_SETUP, ID_CONFIGURATION, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT},
         start_menus_);
    menu("&View", {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}, start_menus_);
    help(start_menus_);

    menu("&File",
         {ID_FILE_NEW, ID_FILE_OPEN, ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS, 0, ID_FILE_SPLIT, ID_FILE_EXPORT_CUE,
          ID_FILE_IMPORT_CUE, 0, ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW,
          ID_FILE_PRINT_SETUP, ID_CONFIGURATION, 0, ID_FILE_SEND_MAIL, 0, ID_FILE_MRU_FILE1, 0, ID_APP_EXIT},
         document_menus_);
    // This must stay the last menu added before the marker submenu, which is attached to
    // document_menus_.back(). The closing 0 puts a separator above that submenu.
    menu("&Edit", {ID_EDIT_UNDO, ID_EDIT_REDO, 0, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, 0, ID_EDIT_CLEAR, ID_EDIT_CLEAR_ALL, 0,
                   ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_NONE, ID_EDIT_SELECT_RANGE, 0, ID_EDIT_LOUDER, ID_EDIT_SOFTER, ID_EDIT_GAIN,
                   ID_EDIT_FADE_IN, ID_EDIT_FADE_OUT, 0},
         document_menus_);
    // The marker commands in a submenu of their own, so that every entry of
    // Edit keeps a mnemonic of its own.
    QMenu* markers = document_menus_.back()->addMenu("&Markers");
    for (int id : {ID_MARKER_ADD, ID_MARKER_RENAME, ID_MARKER_DELETE, ID_MARKER_NEXT, ID_MARKER_PREVIOUS})
        markers->addAction(commands_.action(id));
    // The submenu is not in document_menus_, so the loop at the end of this function does not
    // connect it.
    connect(markers, &QMenu::aboutToShow, &commands_, &CommandTable::Refresh);
    menu("&View",
         {ID_VIEW_WAVEFORM, ID_VIEW_LEVEL_CURVE, 0, ID_VIEW_SNAP, 0, ID_VIEW_TOOLBAR, 0, ID_VIEW_PLAYBAR, ID_VIEW_ZOOMBAR, 0,
          ID_VIEW_AUDIOBAR, ID_VIEW_INFOBAR, ID_VIEW_MARKERS, 0, ID_VIEW_STATUS_BAR},
         document_menus_);
    menu("&Zoom", {ID_ZOOM_IN, ID_ZOOM_NORMAL, ID_ZOOM_OUT, 0, ID_ZOOM_FIT, ID_ZOOM_SELECTION}, document_menus_);
    menu("&Play",
         {ID_PLAY_FROM_BEGINNING, ID_PLAY_BEHIND_SELECTION, 0, ID_PLAY_SELECTED, ID_PLAY_UNSELECTED, 0,
          ID_PLAY_FROM_POSITION, ID_PLAY_COMPLETE, 0, ID_PLAY_STOP, ID_PLAY_PAUSE, 0, ID_PLAY_LOOP, 0, ID_PLAY_GO_TO,
          ID_PLAY_FIND_PAUSES},
         document_menus_);
    menu("&Analyse", {ID_ANALYSE_LOUDNESS, ID_ANALYSE_NORMALIZE}, document_menus_);
    QMenu* window = menu("&Window", {ID_WINDOW_NEW, ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_ARRANGE}, document_menus_);
    // The entries for open windows are made anew each time the menu opens, so they follow windows
    // that were opened, closed or renamed.
    connect(window, &QMenu::aboutToShow, this, [this, window] { ListWindows(*window); });
    help(document_menus_);
    // The state of the commands is brought up to date just before a menu is seen.
    for (QMenu* m : start_menus_ + document_menus_)
        connect(m, &QMenu::aboutToShow, &commands_, &CommandTable::Refresh);
}

void CMainFrame::ShowMenus(bool document_menu)
{
    document_menu_shown_ = document_menu;
    // Clearing the bar only takes the menus off it. They belong to this window, so they can be put
    // back later.
    menuBar()->clear();
    for (QMenu* m : document_menu ? document_menus_ : start_menus_)
        menuBar()->addMenu(m);
}

QList<QMenu*> CMainFrame::menus() const
{
    return document_menu_shown_ ? document_menus_ : start_menus_;
}

QToolBar* CMainFrame::tool_bar(int id) const
{
    switch (id) {
    case kStandardToolBar: return standard_bar_;
    case kPlayToolBar: return play_bar_;
    case kZoomToolBar: return zoom_bar_;
    default: return nullptr;
    }
}

// Gives the first kRecentFiles paths to the recent file actions and hides the rest; further paths
// are ignored. With three paths, entries 1 to 3 show and the others lose their text. The
// placeholder shows only when the list is empty.
void CMainFrame::SetRecentFiles(const QStringList& paths)
{
    for (int k = 0; k < kRecentFiles; ++k) {
        QAction* action = commands_.action(ID_FILE_MRU_FILE1 + k);
        const bool used = k < paths.size();
        action->setVisible(used);
        // The path is filled in last, so a percent sign followed by a digit in a file name is not
        // taken for a place to fill.
        action->setText(used ? QString("&%1 %2").arg(k + 1).arg(paths[k]) : QString());
    }
    for (QAction* placeholder : recent_placeholders_)
        placeholder->setVisible(paths.isEmpty());
}

// Wraps the document in a new window and makes it active. The document is shared, so several
// windows can show the same one. The view's first update is left to the caller, as the
// ID_WINDOW_NEW case of OnCommand shows.
CChildFrame* CMainFrame::AddChild(std::shared_ptr<OpenDocument> document, AppServices& app)
{
    auto* child = new CChildFrame(std::move(document), app);
    QMdiSubWindow* window = mdi_->addSubWindow(child);
    // Closing really deletes the window, which is what brings the destroyed signal handled below.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(ApplicationIcon());
    connect(child, &CChildFrame::titleChanged, this, &CMainFrame::UpdateCaption);
    connect(child->view(), &CSondrelView::commandStateChanged, &commands_, &CommandTable::Refresh);
    // A view in the background may move too; only the active one is shown in the marker list.
    connect(child->view(), &CSondrelView::viewMoved, this, [this, child] {
        if (ActiveChild() == child)
            marker_list_->Refresh();
    });
    connect(window, &QObject::destroyed, this, [this] {
        // Once it is gone for good: with the last window nothing is active.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (Children().empty())
                    OnSubWindowActivated(nullptr);
            },
            Qt::QueuedConnection);
    });
    child->UpdateTitles();
    // Room to work: maximized inside the main window (Cascade and Tile
    // arrange them when wanted), cascaded from the top left once restored.
    const int step = 24 * static_cast<int>(mdi_->subWindowList().size() - 1);
    // This is the place the window returns to when restored, so it is set before maximizing. The
    // third window starts at 48, 48; in an area of 1000 x 600 it measures 750 x 400.
    window->setGeometry(step, step, std::max(400, mdi_->width() * 3 / 4), std::max(250, mdi_->height() * 2 / 3));
    window->showMaximized();
    mdi_->setActiveSubWindow(window);
    return child;
}

void CMainFrame::TriggerIfEnabled(int id)
{
    // Outside an open menu the actions may still carry an older state, so it is refreshed before
    // isEnabled is asked. An id without an action does nothing.
    commands_.Refresh();
    if (QAction* action = commands_.action(id); action && action->isEnabled())
        action->trigger();
}

void CMainFrame::ListWindows(QMenu& menu)
{
    // Below the window commands: one entry per document window, the active
    // one checked.
    for (QAction* entry : window_entries_) {
        // The old entries hold plain window pointers that may no longer be valid, so all of them
        // go before new ones are made. The separator is in the list too and goes with them.
        menu.removeAction(entry);
        delete entry;
    }
    window_entries_.clear();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    if (windows.isEmpty())
        return;
    window_entries_.push_back(menu.addSeparator());
    int number = 0;
    for (QMdiSubWindow* window : windows) {
        auto* child = qobject_cast<CChildFrame*>(window->widget());
        if (!child)
            continue;
        // Counted here rather than by position, so a window without a document frame leaves no gap
        // in the numbers.
        ++number;
        QAction* entry = menu.addAction(QString("&%1 %2").arg(number).arg(child->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(window == mdi_->activeSubWindow());
        connect(entry, &QAction::triggered, this, [this, window] { mdi_->setActiveSubWindow(window); });
        window_entries_.push_back(entry);
    }
}

CChildFrame* CMainFrame::ActiveChild() const
{
    QMdiSubWindow* window = mdi_->activeSubWindow();
    return window ? qobject_cast<CChildFrame*>(window->widget()) : nullptr;
}

std::vector<CChildFrame*> CMainFrame::Children() const
{
    std::vector<CChildFrame*> children;
    // A closed window waits hidden for its deletion: it no longer counts.
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(window->widget()); child && !window->isHidden())
            children.push_back(child);
    return children;
}

// Counts documents, not windows: two windows on one document and one on another give 2. Documents
// are told apart by their address.
int CMainFrame::DocumentCount() const
{
    std::set<const OpenDocument*> documents;
    for (CChildFrame* child : Children())
        documents.insert(&child->document());
    return static_cast<int>(documents.size());
}

// Runs when the area reports a new active window, and once more from AddChild's queued call after
// the last window is gone. A null window counts as no document only when no document window is
// left.
void CMainFrame::OnSubWindowActivated(QMdiSubWindow* window)
{
    if (dying_)
        return;
    CChildFrame* active = window ? qobject_cast<CChildFrame*>(window->widget()) : nullptr;
    if (!active && window)
        return;
    // QMdiArea also reports nothing active while the whole window is inactive:
    // the document stays the active one then.
    if (!active && !Children().empty())
        return;
    CChildFrame* previous = last_active_;
    const std::vector<CChildFrame*> children = Children();
    // The previous window may already be deleted, so its pointer is only compared with the open
    // ones here and is used further down only if it was found.
    const bool previous_alive = std::find(children.begin(), children.end(), previous) != children.end();
    last_active_ = active;
    commands_.SetTarget(active);
    ShowMenus(active != nullptr);
    CSondrelView* now = active ? active->view() : nullptr;
    // The old view is told before the new one. If the same window is activated again, this step is
    // skipped and the view gets only the activation, with itself as the previous view.
    if (previous_alive && previous != active)
        previous->view()->OnActivateView(false, now, previous->view());
    // With no view left, Clear empties the bars, and the marker list below is given null.
    if (now)
        now->OnActivateView(true, now, previous_alive ? previous->view() : nullptr);
    else
        Clear();
    marker_list_->Show(now);
    UpdateCaption();
    // Refreshed after the target, the views and the marker list have changed, so the command
    // states belong to the new window.
    commands_.Refresh();
    emit activeChildChanged();
}

void CMainFrame::UpdateCaption()
{
    if (dying_)
        return;
    CChildFrame* active = ActiveChild();
    // caption_ is stored before the title is set, because setting the title runs changeEvent,
    // which compares the two.
    caption_ = active ? QString("Sondrel - %1").arg(active->windowTitle()) : QString("Sondrel");
    setWindowTitle(caption_);
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Qt puts a maximized document window's title into the main window's title by itself; this
    // sets our own back. The comparison also ends the recursion, as setWindowTitle causes this
    // event again.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != caption_)
        setWindowTitle(caption_);
}

void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    // A key of a command that is off says why: an edit while playing, the
    // marker keys away from a marker.
    if (const CChildFrame* active = ActiveChild()) {
        const CSondrelDoc& doc = active->document().doc;
        const bool locked = !doc.CanEdit();
        // Editing is refused for two reasons, a running job or playback; IsBusy tells which
        // message fits.
        const char* locked_why = doc.IsBusy() ? "Wait for the job to end, or cancel it, to edit" : "Stop playback to edit";
        const QKeySequence pressed(event->keyCombination());
        for (const auto& [id, action] : commands_.actions()) {
            // The shortcut of a disabled action does not fire, so its key arrives here as a plain
            // key press. Enabled commands and those with other keys are passed over.
            if (action->isEnabled() || !action->shortcuts().contains(pressed))
                continue;
            // While editing is locked, only edit commands get a reason; when it is not, only
            // renaming or deleting a marker does. Any other match gives null and the search goes
            // on.
            const char* why = locked && IsEditCommand(id)                                    ? locked_why
                              : !locked && (id == ID_MARKER_RENAME || id == ID_MARKER_DELETE) ? "No marker at the cursor"
                                                                                             : nullptr;
            if (why) {
                statusBar()->showMessage(why, 5000);
                event->accept();
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::SetAudioInfo(int mode, int bitrate_kbps, int sample_rate, int version, int layer)
{
    audio_bar_->SetMode(mode);
    audio_bar_->SetBitrate(static_cast<std::int16_t>(bitrate_kbps));
    audio_bar_->SetSampleRate(sample_rate);
    audio_bar_->SetVersion(static_cast<std::int16_t>(version));
    audio_bar_->SetLayer(static_cast<std::int16_t>(layer));
}

void CMainFrame::SetTotalLength(std::int64_t playing_ms, std::int64_t end_ms)
{
    // The narrower type holds about 24 days of milliseconds, and -1 stays -1. An end of -1 makes
    // the info bar count down to the length instead.
    info_bar_->SetTotal(static_cast<std::int32_t>(playing_ms), static_cast<std::int32_t>(end_ms));
}

void CMainFrame::SetPosition(std::int64_t ms)
{
    info_bar_->SetPosition(static_cast<std::int32_t>(ms));
}

void CMainFrame::SetSelection(std::int64_t begin_ms, std::int64_t length_ms)
{
    info_bar_->SetSelBegin(static_cast<std::int32_t>(begin_ms));
    info_bar_->SetSelLength(static_cast<std::int32_t>(length_ms));
    // The end is worked out here, for example 10000 + 2500 = 12500. Without the check, two values
    // of -1 would add up to -2, which is not the value for an empty field.
    info_bar_->SetSelEnd(begin_ms < 0 || length_ms < 0 ? -1 : static_cast<std::int32_t>(begin_ms + length_ms));
}

bool CMainFrame::HasActiveDocument() const
{
    // Looks at the open windows instead of ActiveChild, which can be null while a document is open
    // but the main window is inactive.
    return !Children().empty();
}

// Maps the show and hide commands to their widgets, for both OnCommand and QueryCommand. Null
// means that the id is not such a command.
QWidget* CMainFrame::BarWidget(int id) const
{
    switch (id) {
    case ID_VIEW_TOOLBAR: return standard_bar_;
    case ID_VIEW_STATUS_BAR: return statusBar();
    case ID_VIEW_PLAYBAR: return play_bar_;
    case ID_VIEW_ZOOMBAR: return zoom_bar_;
    case ID_VIEW_AUDIOBAR: return audio_band_;
    case ID_VIEW_INFOBAR: return info_band_;
    case ID_VIEW_MARKERS: return marker_list_;
    default: return nullptr;
    }
}

void CMainFrame::Cascade()
{
    // Each window three quarters of the area, each a title bar lower and
    // to the right (the area's own cascade shrinks maximized ones to
    // their title bars).
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList();
    const QSize area = mdi_->viewport()->size();
    const QSize size(std::max(area.width() * 3 / 4, 300), std::max(area.height() * 3 / 4, 200));
    int k = 0;
    for (QMdiSubWindow* window : windows) {
        if (window->isHidden())
            continue;
        // A maximized or minimized window must be back to normal before it is given its new place.
        window->showNormal();
        const int step = 24 * k++;
        // The offset wraps within the free room, in each direction by itself. With an area of 1000
        // x 800 and windows of 750 x 600, the tenth window has step 216 and lands at 216, 16. The
        // lower limit of 1 avoids a division by zero when no room is left.
        window->setGeometry(QRect(QPoint(step % std::max(area.width() - size.width(), 1), step % std::max(area.height() - size.height(), 1)), size));
        window->raise();
    }
    // The loop raised each window in turn, so the active one has to be brought to the top again.
    if (QMdiSubWindow* active = mdi_->activeSubWindow())
        active->raise();
}

void CMainFrame::ArrangeIcons()
{
    // Minimised windows in a row along the bottom.
    int x = 0;
    for (QMdiSubWindow* window : mdi_->subWindowList()) {
        if (!window->isMinimized())
            continue;
        // Each window stands on the bottom edge, directly to the right of the one before it.
        window->move(x, mdi_->viewport()->height() - window->height());
        x += window->width();
    }
}

// Carries out the commands that belong to the window itself. It returns false for an id it does
// not handle. Bars are looked up first, so their ids need no case in the switch.
bool CMainFrame::OnCommand(int id)
{
    if (QWidget* bar = BarWidget(id)) {
        // isHidden tells whether the bar itself was hidden, so this line flips its state.
        bar->setVisible(bar->isHidden());
        if (bar == info_band_)
            selection_band_->setVisible(info_band_->isVisible());  // the info bar's two rows go together
        return true;
    }
    switch (id) {
    case ID_WINDOW_NEW:
        if (CChildFrame* active = ActiveChild()) {
            CChildFrame* child = AddChild(active->shared_document(), active->app_services());
            // The view needs its first update before the zoom below is asked for.
            child->view()->OnInitialUpdate();
            // As an opened file does, the new window shows it whole.
            if (child->view()->QueryCommand(ID_ZOOM_FIT).enabled)
                child->view()->OnCommand(ID_ZOOM_FIT);
        }
        return true;
    case ID_WINDOW_CASCADE: Cascade(); return true;
    case ID_WINDOW_TILE_HORZ: mdi_->tileSubWindows(); return true;
    case ID_WINDOW_ARRANGE: ArrangeIcons(); return true;
    case ID_NEXT_PANE: mdi_->activateNextSubWindow(); return true;
    case ID_PREV_PANE: mdi_->activatePreviousSubWindow(); return true;
    case ID_CONTEXT_HELP: QWhatsThis::enterWhatsThisMode(); return true;
    case ID_HELP_FINDER:
    case ID_HELP: ShowHelp(); return true;
    default: return false;
    }
}

// The dialog is built at the first call and kept: its Close button only hides it. The text is made
// again on every call.
void CMainFrame::ShowHelp()
{
    // A window beside the editor, not in its way: it stays open while the
    // user tries what it says.
    if (!help_) {
        help_ = new QDialog(this);
        help_->setObjectName("help");
        help_->setWindowTitle("Sondrel Help");
        auto* text = new QTextBrowser(help_);
        text->setOpenExternalLinks(false);
        auto* close = new QDialogButtonBox(QDialogButtonBox::Close, help_);
        connect(close, &QDialogButtonBox::rejected, help_, &QDialog::hide);
        auto* layout = new QVBoxLayout(help_);
        layout->addWidget(text);
        layout->addWidget(close);
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 800, 600);
        // At most 720 x 560, and at most nine tenths of the screen: on 800 x 600 this gives 720 x
        // 540.
        help_->resize(std::min(720, screen.width() * 9 / 10), std::min(560, screen.height() * 9 / 10));
    }
    // Made from the document menus even when the start menus are shown, so the help covers the
    // editing commands with no document open.
    help_->findChild<QTextBrowser*>()->setHtml(HelpText(document_menus_));
    help_->show();
    help_->raise();
}

// Gives the enabled and checked state for the ids OnCommand handles; a new command needs an entry
// in both. A bar can be switched at any time and is checked while it is not hidden. The window
// commands need an active document window.
CommandState CMainFrame::QueryCommand(int id) const
{
    if (QWidget* bar = BarWidget(id))
        return {true, !bar->isHidden()};
    switch (id) {
    case ID_WINDOW_NEW:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_ARRANGE:
    case ID_NEXT_PANE:
    case ID_PREV_PANE: return {ActiveChild() != nullptr, false};
    case ID_CONTEXT_HELP:
    case ID_HELP_FINDER:
    case ID_HELP: return {true, false};
    default: return {};
    }
}

namespace {

// Keeps the local files among the dragged addresses: two files and a web link give two paths.
// Without any data the list is empty.
QStringList local_files(const QMimeData* data)
{
    QStringList paths;
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag with no local file is not accepted, so Qt sends no drop for it.
    if (!local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QStringList paths = local_files(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // The files are not opened here; whoever listens to the signal gets the whole list at once.
    emit filesDropped(paths);
}

// Closes in stages: running jobs are cancelled, then each window is asked, then all are closed.
// Any stage can stop the close by ignoring the event, and the window then stays open.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Every modified document is asked about before any window closes: a
    // Cancel leaves all of them open, as they were.
    const std::vector<CChildFrame*> children = Children();
    // A job under way stops first; the window closes once it has.
    if (std::any_of(children.begin(), children.end(), [](CChildFrame* c) { return c->document().doc.IsBusy(); })) {
        for (CChildFrame* child : children)
            if (child->document().doc.IsBusy())
                child->document().doc.Job().cancel();
        event->ignore();
        // The jobs need time to end, so the close is tried again later and comes back through this
        // function. That repeats until no document is busy.
        QTimer::singleShot(kCloseRetryMs, this, &QWidget::close);
        return;
    }
    for (CChildFrame* child : children) {
        if (!child->AgreeToClose()) {
            // One refusal takes back the whole close, so KeepChanges is called on every window,
            // including those that had agreed and those not yet asked.
            for (CChildFrame* asked : children)
                asked->KeepChanges();
            event->ignore();
            return;
        }
    }
    mdi_->closeAllSubWindows();
    // Closed windows may still wait for their deletion, but Children leaves hidden ones out. What
    // remains here has refused to close.
    if (!Children().empty()) {
        event->ignore();  // a document window said Cancel
        return;
    }
    // Sent only when the close can no longer be refused here, with the document windows already
    // closed.
    emit closing();
    event->accept();
}

}  // namespace sondrel
