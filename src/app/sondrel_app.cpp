/*
 * Ties the main window, the documents, the sound output and the stored settings together and
 * answers the commands that need no document. Opening and creating both go through MakeDocument
 * and Show, which give a document its audio and its window. The frame passes commands here as a
 * fallback; OnCommand and QueryCommand both work from recent_, which WriteRecentFiles keeps in
 * step with the store and the menu.
 */
#include "app/sondrel_app.h"

#include <algorithm>

#include <QDir>

#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>

#include "app/about_box.h"
#include "app/configuration_dialog.h"
#include "device/portaudio_output.h"
#include "ui/main_frame.h"
#include "ui/sondrel_view.h"

namespace sondrel {

// A default is built only for a part the options leave out; an output or dialogs handed in are
// held by bare pointer and must outlive this object. The recent list is read before the first
// Refresh because QueryCommand uses it to enable the recent-file entries.
CSondrelApp::CSondrelApp(AppOptions options) : options_(std::move(options))
{
    if (!options_.dialogs)
        own_dialogs_ = std::make_unique<QtDialogs>();
    dialogs_ = options_.dialogs ? options_.dialogs : own_dialogs_.get();
    if (!options_.output)
        own_output_ = std::make_unique<PortAudioOutput>();
    output_ = options_.output ? options_.output : own_output_.get();
    if (!options_.open_url)
        options_.open_url = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    frame_ = std::make_unique<CMainFrame>();
    frame_->view_focus().settings = &settings_;
    frame_->commands().AddFallback(this);
    connect(frame_.get(), &CMainFrame::filesDropped, this, [this](const QStringList& paths) {
        for (const QString& path : paths)
            OpenDocumentFile(path);
    });
    recent_ = ReadRecentFiles();
    frame_->SetRecentFiles(recent_);
    frame_->commands().Refresh();
    connect(frame_.get(), &CMainFrame::closing, this, [this] { SaveWindowPlace(); });
}

void CSondrelApp::PlaceWindow()
{
    // Where the user left it; the first time, most of the screen.
    const QSettings settings(QtSettingsStore::kOrganization, QtSettingsStore::kApplication);
    // With nothing stored the array is empty and restoreGeometry gives false, which leads to the
    // centred window below: 1920 x 1080 of room gives 1728 x 972, placed 96 from the left and 54
    // from the top.
    if (frame_->restoreGeometry(settings.value(kWindowGeometry).toByteArray())) {
        frame_->restoreState(settings.value(kWindowState).toByteArray());
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        const QSize size(room.width() * 9 / 10, room.height() * 9 / 10);
        frame_->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, room));
    }
}

void CSondrelApp::SaveWindowPlace()
{
    QSettings settings(QtSettingsStore::kOrganization, QtSettingsStore::kApplication);
    settings.setValue(kWindowGeometry, frame_->saveGeometry());
    settings.setValue(kWindowState, frame_->saveState());
    settings.sync();
}

CSondrelApp::~CSondrelApp()
{
    // Document windows (and their players) go before the sound output.
    frame_.reset();
    // The folders handed to RemoveAtExit go only now, when no document window is left.
    for (const QString& folder : remove_at_exit_)
        QDir(folder).removeRecursively();
}

ViewFocus& CSondrelApp::view_focus()
{
    return frame_->view_focus();
}

void CSondrelApp::RemoveAtExit(const QString& folder)
{
    remove_at_exit_ << folder;
}

void CSondrelApp::InitInstance(const QStringList& files)
{
    PlaceWindow();
    frame_->show();
    for (const QString& file : files)
        OpenDocumentFile(file);
}

bool CSondrelApp::CanOpenAnother() const
{
    return frame_->DocumentCount() < kMaxDocuments;
}

std::shared_ptr<OpenDocument> CSondrelApp::MakeDocument(const QString& title)
{
    auto document = std::make_shared<OpenDocument>(clipboard_);
    document->title = title;
    document->host.SetProgressParent(frame_.get());
    // The document's messages go through dialogs_, so dialogs given in the options receive them
    // too.
    document->host.SetMessagePresenter([this](const QString& text, MessageButtons buttons, const QString& caption) {
        return dialogs_->Message(frame_.get(), text, buttons, caption);
    });
    return document;
}

CChildFrame* CSondrelApp::Show(const std::shared_ptr<OpenDocument>& document)
{
    // Audio goes in before AddChild, so the window is never built on a document without it.
    document->doc.AttachAudio(*output_, settings_);
    CChildFrame* child = frame_->AddChild(document, *this);
    child->view()->OnInitialUpdate();
    // A new file shows whole: at zoom 1 an hour shows its first 15 s.
    if (child->view()->QueryCommand(ID_ZOOM_FIT).enabled)
        child->view()->OnCommand(ID_ZOOM_FIT);
    frame_->commands().Refresh();
    return child;
}

// Gives the window showing the file, or null when there is none. The check for a file already open
// comes before the limit, so such a file can be brought forward even with three documents open.
// The recent list changes only after Show, so a file that failed to open is not added.
CChildFrame* CSondrelApp::OpenDocumentFile(const QString& path)
{
    // A file open already: its window comes to the front instead.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (CChildFrame* open : frame_->Children()) {
        const QString has = QFileInfo(QString::fromStdString(open->document().doc.GetPathName())).canonicalFilePath();
        // canonicalFilePath is empty for a missing file and for a document without a path; without
        // the isEmpty test those two would match.
        if (!wanted.isEmpty() && has == wanted) {
            frame_->mdi_area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(open->parentWidget()));
            return open;
        }
    }
    if (!CanOpenAnother()) {
        dialogs_->Message(frame_.get(),
                          QString("%1\ncan't be opened: Sondrel holds %2 documents at most. Close one first.")
                              .arg(path)
                              .arg(kMaxDocuments),
                          MessageButtons::ok, QString());
        return nullptr;
    }
    auto document = MakeDocument(QFileInfo(path).fileName());
    CSondrelDoc& doc = document->doc;
    if (!doc.OnOpenDocument(path.toStdString())) {
        dialogs_->Message(frame_.get(), QString::fromStdString(doc.OpenProblem()), MessageButtons::ok);
        return nullptr;
    }
    // What holds no Layer III audio (or could not be read whole) opens no
    // window, saying why. The view's own scan then finds it done.
    document->host.SetProgressParent(frame_.get());
    doc.RunScan();
    // The report is shown even when the scan succeeded; an error or a cancel is what keeps the
    // window from opening.
    for (const std::string& text : doc.ScanReport())
        dialogs_->Message(frame_.get(), QString::fromStdString(text), MessageButtons::ok);
    if (!doc.ScanError().empty() || doc.ScanCancelled())
        return nullptr;
    CChildFrame* child = Show(document);
    AddToRecentFileList(QFileInfo(path).absoluteFilePath());
    return child;
}

CChildFrame* CSondrelApp::NewDocument()
{
    if (!CanOpenAnother())
        return nullptr;
    // The counter moves only when a document is made, so a refused New uses up no number, and a
    // name is not reused after its window closes.
    return Show(MakeDocument(QString("Sondrel%1").arg(++untitled_)));
}

QStringList CSondrelApp::ReadRecentFiles()
{
    const QSettings settings(QtSettingsStore::kOrganization, QtSettingsStore::kApplication);
    QStringList paths;
    for (int k = 1; k <= kRecentFiles; ++k) {
        const QString path = settings.value(QString("%1/File%2").arg(kRecentGroup).arg(k)).toString();
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

// Replaces the stored list, recent_ and the menu together. Slots past the end are removed: going
// from three paths to two deletes File3, which would otherwise return at the next start.
void CSondrelApp::WriteRecentFiles(const QStringList& paths)
{
    QSettings settings(QtSettingsStore::kOrganization, QtSettingsStore::kApplication);
    settings.beginGroup(kRecentGroup);
    for (int k = 1; k <= kRecentFiles; ++k) {
        if (k <= paths.size())
            settings.setValue(QString("File%1").arg(k), paths[k - 1]);
        else
            settings.remove(QString("File%1").arg(k));
    }
    settings.sync();
    recent_ = paths;
    frame_->SetRecentFiles(paths);
}

// Puts the file at the front: with a, b, c in the list, adding b gives b, a, c. A file that no
// longer exists has no canonical path and is matched by its cleaned path alone.
void CSondrelApp::AddToRecentFileList(const QString& given)
{
    // One entry a file: absolute, without "." or "..", and a file named
    // twice (through a link, say) once.
    const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QStringList paths = RecentFiles();
    paths.erase(std::remove_if(paths.begin(), paths.end(),
                               [&](const QString& p) {
                                   return p == path ||
                                          (!canonical.isEmpty() && QFileInfo(p).canonicalFilePath() == canonical);
                               }),
                paths.end());
    paths.prepend(path);
    while (paths.size() > kRecentFiles)
        paths.removeLast();
    WriteRecentFiles(paths);
}

// Made on first use and then kept, so what the user picks in page setup holds for later callers in
// this run.
QPrinter& CSondrelApp::printer()
{
    if (!printer_)
        printer_ = std::make_unique<QPrinter>();
    return *printer_;
}

// The dialogs are locals of OnCommand, so a run_dialog replacement must be done with the dialog
// when it returns.
void CSondrelApp::RunDialog(QDialog& dialog)
{
    if (options_.run_dialog)
        options_.run_dialog(dialog);
    else
        dialog.exec();
}

QString CSondrelApp::OpenFolder() const
{
    // The active document's folder, else the last file's (the recent list
    // outlives the program), else home.
    if (const CChildFrame* active = frame_->ActiveChild())
        if (const std::string path = active->document().doc.GetPathName(); !path.empty())
            return QFileInfo(QString::fromStdString(path)).absolutePath();
    // Only the folder has to exist; the recent file itself may be gone.
    for (const QString& recent : recent_)
        if (const QFileInfo file(recent); file.absoluteDir().exists())
            return file.absolutePath();
    return QDir::homePath();
}

// True means the id is one of these, even if nothing was done, as with Open at the document limit.
bool CSondrelApp::OnCommand(int id)
{
    switch (id) {
    case ID_FILE_NEW: NewDocument(); return true;
    case ID_FILE_OPEN: {
        if (!CanOpenAnother())
            return true;
        const QString path = dialogs_->OpenFileName(frame_.get(), AudioFileFilter(true), OpenFolder());
        if (!path.isEmpty())
            OpenDocumentFile(path);
        return true;
    }
    case ID_FILE_PRINT_SETUP: {
        QPageSetupDialog dialog(&printer(), frame_.get());
        RunDialog(dialog);
        return true;
    }
    case ID_CONFIGURATION: {
        ConfigurationDialog dialog(*output_, settings_, frame_.get());
        RunDialog(dialog);
        return true;
    }
    case ID_APP_ABOUT: {
        CAboutBox about(frame_.get());
        RunDialog(about);
        return true;
    }
    case ID_WEBSITE_KARVO: options_.open_url(QUrl(kMakerPage)); return true;
    case ID_APP_EXIT: frame_->close(); return true;
    default: break;
    }
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles) {
        const QStringList paths = RecentFiles();
        const int k = id - ID_FILE_MRU_FILE1;
        // An entry is dropped only when opening failed and the file no longer exists; one that is
        // there but holds no usable audio stays. At the document limit nothing is tried, so
        // nothing is dropped.
        if (k < paths.size() && CanOpenAnother() && !OpenDocumentFile(paths[k]) && !QFileInfo::exists(paths[k])) {
            // A file that is gone leaves the list.
            QStringList rest = paths;
            rest.removeAt(k);
            WriteRecentFiles(rest);
        }
        return true;
    }
    return false;
}

// Covers the same ids as OnCommand, so a command added to one needs its case in the other.
// Recent-file slots go by position: with two files in the list, the first two are enabled.
CommandState CSondrelApp::QueryCommand(int id) const
{
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN: return {CanOpenAnother(), false};
    case ID_FILE_PRINT_SETUP:
    case ID_CONFIGURATION:
    case ID_APP_ABOUT:
    case ID_WEBSITE_KARVO:
    case ID_APP_EXIT: return {true, false};
    default: break;
    }
    if (id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + kRecentFiles)
        return {id - ID_FILE_MRU_FILE1 < RecentFiles().size(), false};
    return {};
}

}  // namespace sondrel
