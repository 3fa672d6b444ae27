#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

#include "ui/command_ids.h"
#include "ui/command_target.h"
#include "ui/command_table.h"
#include "ui/view_focus.h"
#include "ui/info_bars.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QDialog;
class QToolBar;

namespace sondrel {

class CMarkerList;

class AppServices;
class CAudioBar;
class CChildFrame;
class CInfoBar;
struct OpenDocument;

// The main window: the document windows in an MDI area, the standard, play
// and zoom tool bars, the audio and info bars, the status bar, and the
// start-up menu that the document menu replaces while a document window
// is active. The active view writes the bars through InfoBars.
class CMainFrame : public QMainWindow, public InfoBars, public CommandTarget {
    Q_OBJECT
public:
    static constexpr const char* kIdleText = "For Help, press F1";

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CommandTable& commands() { return commands_; }
    // The active view, and this window's bars for it.
    ViewFocus& view_focus() { return focus_; }
    QMdiArea* mdi_area() const { return mdi_; }
    CAudioBar& audio_bar() const { return *audio_bar_; }
    CInfoBar& info_bar() const { return *info_bar_; }
    QToolBar* tool_bar(int id) const;
    // The top-level menus now in the menu bar.
    QList<QMenu*> menus() const;
    bool document_menu_shown() const { return document_menu_shown_; }

    // A window for the document; its view's initial update is the caller's.
    CChildFrame* AddChild(std::shared_ptr<OpenDocument> document, AppServices& app);
    CChildFrame* ActiveChild() const;
    std::vector<CChildFrame*> Children() const;
    // Open documents (a document with two windows counts once).
    int DocumentCount() const;
    void SetRecentFiles(const QStringList& paths);

    // InfoBars
    void SetAudioInfo(int mode, int bitrate_kbps, int sample_rate, int version, int layer) override;
    void SetTotalLength(std::int64_t playing_ms, std::int64_t end_ms) override;
    void SetPosition(std::int64_t ms) override;
    void SetSelection(std::int64_t begin_ms, std::int64_t length_ms) override;
    bool HasActiveDocument() const override;

    bool OnCommand(int id) override;
    CommandState QueryCommand(int id) const override;

signals:
    void activeChildChanged();
    // Local files dropped onto the window, to be opened.
    void filesDropped(const QStringList& paths);
    // The window closes (every document window has closed).
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    // A maximized document window appends " - [its title]" to this window's
    // title; the caption names the document once.
    void changeEvent(QEvent* event) override;
    // An edit key pressed while the document plays: its command is off,
    // and the status bar says why.
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void AddFrameCommands();
    void BuildMenus();
    // A command asked for from outside the menus (a bar, the marker list),
    // as its menu entry would run it.
    void TriggerIfEnabled(int id);
    // The Window menu's entries for the open document windows.
    void ListWindows(QMenu& menu);
    QToolBar* BuildToolBar(int id, const QString& title, const std::vector<int>& buttons);
    void ShowMenus(bool document_menu);
    void OnSubWindowActivated(QMdiSubWindow* window);
    void UpdateCaption();
    QWidget* BarWidget(int id) const;
    void ArrangeIcons();
    // Help Topics: every command with its keys, in a window of its own.
    void ShowHelp();
    void Cascade();

    CommandTable commands_;
    ViewFocus focus_;
    QString caption_ = "Sondrel";
    QMdiArea* mdi_;
    QDialog* help_ = nullptr;
    CAudioBar* audio_bar_;
    CInfoBar* info_bar_;
    QToolBar* standard_bar_;
    QToolBar* play_bar_;
    QToolBar* zoom_bar_;
    QToolBar* selection_band_;
    QToolBar* audio_band_;
    QToolBar* info_band_;
    CMarkerList* marker_list_;
    QLabel* idle_;
    QList<QMenu*> start_menus_;
    QList<QMenu*> document_menus_;
    std::vector<QAction*> recent_placeholders_;
    std::vector<QAction*> window_entries_;
    bool document_menu_shown_ = false;
    CChildFrame* last_active_ = nullptr;
    bool dying_ = false;  // the document windows go first, and tell nobody
};

}  // namespace sondrel
