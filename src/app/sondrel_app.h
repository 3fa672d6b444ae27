#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "app/settings_store.h"
#include "ui/child_frame.h"
#include "ui/command_ids.h"
#include "ui/command_target.h"
#include "ui/dialogs.h"
#include "ui/system_clipboard.h"

class QPrinter;

namespace sondrel {

class CMainFrame;
class WaveOutput;

// What a test or another host puts in place of the desktop's parts.
struct AppOptions {
    WaveOutput* output = nullptr;   // default: PortAudio
    Dialogs* dialogs = nullptr;     // default: the desktop's dialogs
    std::function<bool(const QUrl&)> open_url;  // default: the desktop's browser
    std::function<void(QDialog&)> run_dialog;   // default: exec()
};

// The application: settings, recent-file list, the main window, and the
// commands that need no document (New, Open, Configuration, About, the
// maker's page, Exit). At most three documents are open.
class CSondrelApp : public QObject, public AppServices, public CommandTarget {
    Q_OBJECT
public:
    static constexpr int kMaxDocuments = 3;
    static constexpr const char* kRecentGroup = "Recent File List";
    // The main window's place and bars, as Qt saves them.
    static constexpr const char* kWindowGeometry = "Window/geometry";
    static constexpr const char* kWindowState = "Window/state";

    explicit CSondrelApp(AppOptions options = {});
    ~CSondrelApp() override;

    // Creates and shows the main window and opens the files named.
    void InitInstance(const QStringList& files);
    CMainFrame& main_frame() const { return *frame_; }

    // Nothing (and no message) when three documents are open or the file
    // cannot be opened (the document says why).
    CChildFrame* OpenDocumentFile(const QString& path);
    CChildFrame* NewDocument();
    bool CanOpenAnother() const;
    // The list as read at start and kept since (the menus ask for it on
    // every refresh).
    QStringList RecentFiles() const { return recent_; }
    // Where Open starts.
    QString OpenFolder() const;

    Dialogs& dialogs() override { return *dialogs_; }
    void AddToRecentFileList(const QString& path) override;
    QPrinter& printer() override;
    void RemoveAtExit(const QString& folder) override;
    ViewFocus& view_focus() override;

    bool OnCommand(int id) override;
    CommandState QueryCommand(int id) const override;

    Settings& settings() { return settings_; }
    WaveOutput& output() { return *output_; }

private:
    std::shared_ptr<OpenDocument> MakeDocument(const QString& title);
    CChildFrame* Show(const std::shared_ptr<OpenDocument>& document);
    static QStringList ReadRecentFiles();
    void PlaceWindow();
    void SaveWindowPlace();
    void WriteRecentFiles(const QStringList& paths);
    void RunDialog(QDialog& dialog);

    AppOptions options_;
    std::unique_ptr<Dialogs> own_dialogs_;
    Dialogs* dialogs_;
    std::unique_ptr<WaveOutput> own_output_;
    WaveOutput* output_;
    QtSettingsStore settings_;
    SystemClipboard clipboard_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<CMainFrame> frame_;
    QStringList recent_;
    QStringList remove_at_exit_;
    int untitled_ = 0;
};

}  // namespace sondrel
