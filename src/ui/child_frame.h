#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "document/pause_finder.h"
#include "document/sondrel_doc.h"
#include "ui/command_ids.h"
#include "ui/command_target.h"
#include "ui/dialogs.h"
#include "ui/app_services.h"
#include "ui/open_document.h"
#include "ui/qt_document_host.h"

class QPainter;
class QPrinter;
class QRect;

namespace sondrel {

class CChildFrame;
class CSondrelView;
class CTimeRuler;
class Dialogs;

// How soon a window (a document's or the editor's) tries to close again
// once the jobs that kept it open were cancelled.
inline constexpr int kCloseRetryMs = 20;

// The MDI child: one view of a document, and the document's commands
// (save, save as, close, print, send). The document lives as long as its
// last window.
class CChildFrame : public QWidget, public CommandTarget {
    Q_OBJECT
public:

    CChildFrame(std::shared_ptr<OpenDocument> document, AppServices& app, QWidget* parent = nullptr);
    ~CChildFrame() override;

    CSondrelView* view() const { return view_; }
    CTimeRuler* ruler() const { return ruler_; }
    OpenDocument& document() const { return *document_; }
    std::shared_ptr<OpenDocument> shared_document() const { return document_; }
    AppServices& app_services() const { return app_; }

    bool OnCommand(int id) override;
    CommandState QueryCommand(int id) const override;

    // Save to the document's file, or ask for one.
    bool DoSave();
    // Asks whether to save a modified document, once for all its windows
    // (its last window closing, or the application quitting); false when
    // the user cancels. KeepChanges takes back a let-go when the quit was
    // cancelled by another document.
    bool AgreeToClose();
    void KeepChanges();
    // proposed: the name the dialog starts with (the document's by default).
    bool DoSaveAs(const QString& proposed = QString());
    // Draws the view onto the printer's page.
    void PrintTo(QPrinter& printer);
    // One printed page: the file's name and length over the ruler and the curve.
    void PaintPage(QPainter& painter, const QRect& page);
    // Window titles of every window of this document ("name", "name:2").
    void UpdateTitles();
    // The program that mails a file (xdg-email); empty when there is none.
    static QString MailProgram();

signals:
    void titleChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool SaveTo(const QString& path);
    void Send();
    // The parts between the markers, each written into a folder chosen.
    void Split();
    void ExportCueSheet();
    void ImportCueSheet();
    // What the gain and loudness commands act on: the selection, or with
    // none the whole document.
    std::pair<std::uint32_t, std::uint32_t> GainFrames() const;
    // Measured with a progress dialog; nothing when cancelled or failed
    // (which it says).
    std::optional<Loudness> MeasureWithProgress(std::uint32_t first, std::uint32_t last);
    // What the gain and loudness commands act on, as they say it.
    QString ScopeText() const;
    void AskGain();
    // What a raise of steps over frames first..last would clip: frames whose
    // decoded peak would pass full scale (the first named by its time), and
    // frames whose gain would stop at 255. Empty when nothing.
    QString ClipWarning(std::uint32_t first, std::uint32_t last, int steps) const;
    void Fade(CSondrelDoc::Fade fade);
    void FindPauses();
    void ShowLoudness();
    void Normalize();

    std::shared_ptr<OpenDocument> document_;
    AppServices& app_;
    CSondrelView* view_;
    CTimeRuler* ruler_;
    bool closed_ = false;
    bool titled_modified_ = false;  // what the titles show
    double fade_floor_db_ = -30;
    LoudnessTarget loudness_target_;
    PauseRule pause_rule_;  // as Find Pauses was last answered
};

}  // namespace sondrel
