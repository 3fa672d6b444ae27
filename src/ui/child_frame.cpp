/*
 * Runs one document window: a time ruler above a waveform view, and the commands the view does not
 * take itself. Several windows can share one OpenDocument; each enters itself in its list of
 * frames and leaves it when destroyed, and both the titles and the question asked on closing
 * depend on that list. A command goes to the view first, then to the switch here, which asks
 * through Dialogs, works on the document and has the host update the views. Splitting, measuring
 * and the pause search run as document jobs, with the progress parent set just before.
 */
#include "ui/child_frame.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QStringList>
#include <QVBoxLayout>
#include <algorithm>

#include "document/display_text.h"
#include "document/pause_finder.h"
#include "document/save_notes.h"
#include "document/show_splitter.h"
#include "formats/cue_sheet.h"
#include "stream/gain_step.h"
#include "ui/dialogs.h"
#include "ui/sondrel_view.h"
#include "ui/time_ruler.h"
#include "formats/byte_sink.h"

namespace sondrel {

CChildFrame::CChildFrame(std::shared_ptr<OpenDocument> document, AppServices& app, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), app_(app)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The ruler is built on the view, so the view has to exist first, although the layout puts the
    // ruler on top.
    view_ = new CSondrelView(document_->doc, document_->host, app_.view_focus(), this);
    ruler_ = new CTimeRuler(*view_, this);
    layout->addWidget(ruler_);
    layout->addWidget(view_);
    setFocusProxy(view_);
    // The list holds plain pointers, so the destructor has to take this one out again.
    document_->frames.push_back(this);
    // Every change of the document passes the view's refresh of the commands.
    connect(view_, &CSondrelView::commandStateChanged, this, [this] {
        // This signal comes far more often than the modified state flips; comparing with the state
        // last shown avoids retitling every window each time.
        if (document_->doc.IsModified() != titled_modified_)
            UpdateTitles();
    });
    resize(600, 300);
}

// Left to Qt, the child view would be deleted in the QWidget destructor, after the document_
// member had already let go of the document, so it is deleted here by hand.
CChildFrame::~CChildFrame()
{
    auto& frames = document_->frames;
    // Done before the titles are renewed, so that the count is right: when one of two windows
    // goes, the other's "show.mp3:2" becomes "show.mp3".
    frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
    // The view goes before the document can (it is the last reference).
    delete view_;
    view_ = nullptr;
    if (!frames.empty())
        frames.front()->UpdateTitles();
}

// Retitles all windows of the document, not just this one. A number is the window's place in the
// list plus one and appears only when there are several, so two windows on a modified file read
// "show.mp3:1 *" and "show.mp3:2 *".
void CChildFrame::UpdateTitles()
{
    const auto& frames = document_->frames;
    // A modified document is marked in every title, as editors do.
    titled_modified_ = document_->doc.IsModified();
    const QString mark = titled_modified_ ? " *" : "";
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const QString title = (frames.size() == 1 ? document_->title
                                                  : QString("%1:%2").arg(document_->title).arg(k + 1)) + mark;
        // Each window's remembered state is brought up to date too, so their own refresh handlers
        // do not start the same work again.
        frames[k]->titled_modified_ = titled_modified_;
        frames[k]->setWindowTitle(title);
        if (auto* window = qobject_cast<QMdiSubWindow*>(frames[k]->parentWidget()))
            window->setWindowTitle(title);
        emit frames[k]->titleChanged();
    }
}

// Empty when the program is not on the search path; QueryCommand disables sending on that, and
// Send gives up.
QString CChildFrame::MailProgram()
{
    return QStandardPaths::findExecutable("xdg-email");
}

// True means the command was taken, even if the user then cancelled its dialog or there was
// nothing to do; false is left for IDs that neither the view nor this switch knows.
bool CChildFrame::OnCommand(int id)
{
    if (view_ && view_->OnCommand(id))
        return true;
    switch (id) {
    case ID_FILE_SAVE: DoSave(); return true;
    case ID_FILE_SAVE_AS: DoSaveAs(); return true;
    case ID_FILE_CLOSE:
        // Inside an MDI area the enclosing subwindow is what has to close; a frame without one
        // closes itself.
        if (auto* window = qobject_cast<QMdiSubWindow*>(parentWidget()))
            window->close();
        else
            close();
        return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT: {
        QPrintDialog dialog(&app_.printer(), this);
        // The direct command skips the dialog through the short circuit and prints with the
        // printer's present settings.
        if (id == ID_FILE_PRINT_DIRECT || dialog.exec() == QDialog::Accepted)
            PrintTo(app_.printer());
        return true;
    }
    case ID_FILE_PRINT_PREVIEW: {
        QPrintPreviewDialog preview(&app_.printer(), this);
        // The preview asks for its page through this signal, possibly more than once, so it gets
        // the same painting as a real print.
        connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { PrintTo(*printer); });
        // Big enough to read the page.
        if (const QScreen* screen = window()->screen())
            preview.resize(screen->availableGeometry().size() * 4 / 5);
        preview.exec();
        return true;
    }
    case ID_FILE_SEND_MAIL: Send(); return true;
    case ID_EDIT_SELECT_RANGE: {
        // The dialog uses the callback to judge a range as typed; the null pointers mean that only
        // the verdict is wanted there.
        const auto typed = app_.dialogs().AskRange(this, view_->SelectionAsTyped(), [this](const TypedRange& range) {
            return view_->RangeLandingFor(range, nullptr, nullptr);
        });
        std::uint32_t first = 0, last = 0;
        // The accepted text is resolved once more, this time for the frame numbers, and nothing is
        // selected unless it is still ok.
        if (typed && view_->RangeLandingFor(*typed, &first, &last).ok)
            view_->SelectFramesFromTheCursor(first, last);
        return true;
    }
    case ID_MARKER_ADD: {
        CSondrelDoc& doc = document_->doc;
        const QString suggested = QString("Marker %1").arg(doc.GetMarkerCount() + 1);
        // While playing, M marks the moment heard without stopping for a name.
        const auto name = view_->GetPlayState() != kStopped ? std::optional<QString>(suggested)
                                                           : app_.dialogs().AskText(this, "Add Marker", "Name", suggested);
        // Cancel leaves name empty and adds nothing, while a name cleared by the user falls back
        // to the suggested one. A refusal by AddMarker is reported as the marker limit.
        if (name && !doc.AddMarker(view_->PlayPos(), (name->isEmpty() ? suggested : *name).toStdString()))
            app_.dialogs().Message(this, QString("A document holds at most %1 markers.").arg(kMaxDocumentMarkers), MessageButtons::ok);
        return true;
    }
    case ID_MARKER_RENAME: {
        CSondrelDoc& doc = document_->doc;
        const auto k = doc.MarkerAt(view_->PlayPos());
        if (!k)
            return true;
        const auto name = app_.dialogs().AskText(this, "Rename Marker", "Name", QString::fromUtf8(doc.markers()[*k].name));
        // Cancel and an emptied name both leave the marker as it was.
        if (name && !name->isEmpty())
            doc.RenameMarker(*k, name->toStdString());
        return true;
    }
    case ID_FILE_SPLIT: Split(); return true;
    case ID_EDIT_GAIN: AskGain(); return true;
    case ID_EDIT_FADE_IN: Fade(CSondrelDoc::Fade::in); return true;
    case ID_EDIT_FADE_OUT: Fade(CSondrelDoc::Fade::out); return true;
    case ID_ANALYSE_LOUDNESS: ShowLoudness(); return true;
    case ID_ANALYSE_NORMALIZE: Normalize(); return true;
    case ID_FILE_EXPORT_CUE: ExportCueSheet(); return true;
    case ID_FILE_IMPORT_CUE: ImportCueSheet(); return true;
    case ID_PLAY_FIND_PAUSES: FindPauses(); return true;
    case ID_PLAY_GO_TO: {
        // Works like the range above: the callback only judges the typed time, and the landing is
        // worked out again for the frame number after the dialog closes.
        const auto typed = app_.dialogs().AskTime(this, view_->CursorAsTyped(), [this](const QString& time) {
            return view_->TimeLandingFor(time, nullptr);
        });
        std::uint32_t frame = 0;
        if (typed && view_->TimeLandingFor(*typed, &frame).ok)
            view_->GoToFrame(frame);
        return true;
    }
    default: return false;
    }
}

// Follows the order of OnCommand: the view's answer stands when it says enabled or checked, and
// otherwise the frame's own rules apply. A command added to the switch there needs its case here,
// or it is reported as disabled.
CommandState CChildFrame::QueryCommand(int id) const
{
    if (view_) {
        const CommandState state = view_->QueryCommand(id);
        if (state.enabled || state.checked)
            return state;
    }
    switch (id) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
    case ID_FILE_CLOSE:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
    case ID_FILE_PRINT_PREVIEW: return {true, false};
    case ID_FILE_SEND_MAIL: return {!MailProgram().isEmpty(), false};
    case ID_EDIT_SELECT_RANGE: return {view_ && document_->doc.GetFrameCount() > 0, false};
    // Going to a time is offered only while stopped, unlike adding a marker.
    case ID_PLAY_GO_TO: return {view_ && document_->doc.GetFrameCount() > 0 && view_->GetPlayState() == kStopped, false};
    case ID_MARKER_ADD:
        // A marker needs a frame under the play position; at the very end there is none.
        return {view_ && view_->PlayPos() < document_->doc.GetFrameCount(), false};  // also while playing
    case ID_FILE_IMPORT_CUE:
    case ID_PLAY_FIND_PAUSES: return {view_ && document_->doc.CanEdit() && document_->doc.GetFrameCount() > 0, false};
    case ID_FILE_SPLIT:
    case ID_FILE_EXPORT_CUE: return {document_->doc.GetMarkerCount() > 0, false};
    case ID_EDIT_GAIN:
    case ID_ANALYSE_NORMALIZE: return {view_ && document_->doc.CanEdit() && document_->doc.GetFrameCount() > 0, false};
    case ID_EDIT_FADE_IN:
    case ID_EDIT_FADE_OUT:
        // The end must lie beyond the beginning, so a fade needs a selection of at least two
        // frames.
        return {view_ && document_->doc.CanEdit() && view_->HasSelection() && view_->SelEnd() > view_->SelBegin(),
                false};
    case ID_ANALYSE_LOUDNESS: return {view_ && document_->doc.GetFrameCount() > 0, false};
    case ID_MARKER_RENAME:
        return {view_ && document_->doc.CanEdit() && document_->doc.MarkerAt(view_->PlayPos()).has_value(), false};
    default: return {};
    }
}

// There are three outcomes: with a job running, the close is refused and tried again later; in the
// last open window of a modified document the user may refuse it; otherwise the window is marked
// closed and goes.
void CChildFrame::closeEvent(QCloseEvent* event)
{
    CSondrelDoc& doc = document_->doc;
    // A save or measure under way stops first (its worker reads the
    // document); the window closes once it has.
    if (doc.IsBusy()) {
        // This only asks the job to stop, so the close event is refused for now. The retry comes
        // back through this function and waits again if the job is still busy.
        doc.Job().cancel();
        event->ignore();
        // With this as the timer's context object, Qt drops the call if the frame is destroyed
        // first.
        QTimer::singleShot(kCloseRetryMs, this, [this] {
            if (QWidget* frame = parentWidget())
                frame->close();
        });
        return;
    }
    // The sound stops at once, whatever the answer.
    doc.PausePlayback();
    // Windows closed before wait hidden for their deletion: they do not count.
    const auto open = std::count_if(document_->frames.begin(), document_->frames.end(),
                                    [](const CChildFrame* frame) { return !frame->closed_; });
    // closed_ is not yet set for this window, so it counts itself and 1 means it is the last one
    // open. With others open the document lives on and nothing is asked.
    if (open == 1 && !AgreeToClose()) {
        event->ignore();
        return;
    }
    // Set only once the close is agreed, so a window whose close was refused still counts as open.
    closed_ = true;
    // The first window's loop toggle goes with it.
    if (document_->host.FirstView() == view_)
        doc.SetLoop(false);
    event->accept();
}

// Returns whether closing may go on. A discard is remembered in the shared document, so the
// question is not put again for the same changes until KeepChanges withdraws the answer.
bool CChildFrame::AgreeToClose()
{
    CSondrelDoc& doc = document_->doc;
    if (!doc.IsModified() || document_->changes_let_go)
        return true;
    doc.PausePlayback();
    switch (app_.dialogs().AskSaveChanges(this, QString("Save changes to %1?").arg(document_->title))) {
    case CloseAnswer::cancel: return false;
    // A save that fails or is cancelled gives false, which keeps the window and its changes.
    case CloseAnswer::save: return DoSave();
    case CloseAnswer::discard: document_->changes_let_go = true; return true;
    }
    return false;
}

// Takes back an earlier discard, so that the next AgreeToClose asks again if the document is still
// modified.
void CChildFrame::KeepChanges()
{
    document_->changes_let_go = false;
}

// Returns true only when a file was really written, here or by way of Save As; AgreeToClose relies
// on that before it lets the changes go.
bool CChildFrame::DoSave()
{
    const QString path = QString::fromStdString(document_->doc.GetPathName());
    const QFileInfo file(path);
    if (path.isEmpty())
        return DoSaveAs();
    // The save replaces the file through a new one beside it: a read-only
    // file is asked about when it is written, a folder that takes no new
    // file is said before Save As is offered.
    if (!QFileInfo(file.absolutePath()).isWritable()) {
        if (app_.dialogs().Message(this, path + "\ncan't be replaced: its folder can't be written to.\n"
                                              "Save it under another name?",
                                   MessageButtons::ok_cancel) != MessageAnswer::ok)
            return false;
        return DoSaveAs();
    }
    // A save writes plain MPEG: an L3-RIFF file's name is not given to it
    // unasked; Save As proposes the name with .mp3 (its markers go along
    // as chapters).
    if (document_->doc.GetContainer() != Container::mpeg && file.suffix().compare("mp3", Qt::CaseInsensitive) != 0)
        return DoSaveAs(file.path() + "/" + file.completeBaseName() + ".mp3");
    return SaveTo(path);
}

// Asks until there is a usable path. The loop ends with false when the user cancels the file
// dialog, and otherwise with the result of SaveTo.
bool CChildFrame::DoSaveAs(const QString& proposed)
{
    QString initial = proposed.isEmpty() ? QString::fromStdString(document_->doc.GetPathName()) : proposed;
    Dialogs& dialogs = app_.dialogs();
    while (true) {
        QString path = dialogs.SaveFileName(this, initial, AudioFileFilter(false));
        if (path.isEmpty())
            return false;
        // A name typed without an extension is an MP3's.
        if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir())
            path += ".mp3";
        // Made after the extension was added, so the overwrite question is about the name really
        // written: typing "show" beside an existing "show.mp3" does ask.
        const QFileInfo chosen(path);
        if (chosen.exists()) {
            if (dialogs.Message(this, path + "\nalready exists.\nOk to overwrite?", MessageButtons::ok_cancel) ==
                MessageAnswer::ok)
                return SaveTo(path);
            // A declined overwrite opens the dialog again on that same name, ready to be altered.
            initial = path;
            continue;
        }
        if (chosen.absoluteDir().exists() && !chosen.fileName().isEmpty())
            return SaveTo(path);
        // Neither a file nor a place for one: ask again.
    }
}

// Saves, and on success gives the document its new title, puts the path among the recent files and
// shows the collected notes. On failure the title and the recent files stay as they were, though
// joins fitted before the save remain moved.
bool CChildFrame::SaveTo(const QString& path)
{
    CSondrelDoc& doc = document_->doc;
    document_->host.SetProgressParent(window());
    // Joins that would need a silent frame move by a frame instead, as one
    // step of the history, when the user chose so.
    QStringList notes;
    // Missing settings or a missing entry count as off.
    if (const Settings* settings = app_.view_focus().settings;
        settings && settings->GetInt(kSettingsSection, kFitSeamsEntry).value_or(0) != 0) {
        // FitJoins changes the document before it is written, so the times in these notes are
        // those after the moves.
        for (const CSondrelDoc::MovedJoin& join : doc.FitJoins())
            notes << QString::fromStdString(moved_join_text(join.move, doc.GetTimeAt(join.at)));
        if (!notes.isEmpty())
            document_->host.UpdateAllViews();
    }
    // The failure below is recognised by a phrase in the error text, so that phrase has to stay
    // the same where the error is made.
    bool saved = doc.OnSaveDocument(path.toStdString());
    // A file its owner made read-only is replaced only when the user says so.
    if (!saved && doc.SaveError().find("(the file is read-only)") != std::string::npos &&
        app_.dialogs().Message(this, path + "\nis read-only. Replace it anyway?", MessageButtons::ok_cancel) ==
            MessageAnswer::ok) {
        // The permission is switched on for this one retry and off straight after, so a later save
        // to a read-only file asks again.
        FileSink::set_replaces_read_only(true);
        saved = doc.OnSaveDocument(path.toStdString());
        FileSink::set_replaces_read_only(false);
    }
    if (!saved) {
        // A cancelled save needs no message, and a document without segments fails without one
        // too; the caller still gets false.
        if (!doc.SaveCancelled() && !doc.segments().empty())
            app_.dialogs().Message(this, path + "\ncan't be saved!\n" + QString::fromStdString(doc.SaveError()),
                                   MessageButtons::ok);
        return false;
    }
    // The title has to change before UpdateTitles, which builds every window's title from it.
    document_->title = QFileInfo(path).fileName();
    UpdateTitles();
    app_.AddToRecentFileList(path);
    // A frame the save had to add is heard (a short hole): say where.
    for (const std::string& added : added_frame_notes(doc))
        notes << QString::fromStdString(added);
    if (!notes.isEmpty()) {
        QString text = notes.join("\n");
        text[0] = text[0].toUpper();
        app_.dialogs().Inform(this, text, "Saved");
    }
    return true;
}

// Mails a saved copy, not the document's own file, so unsaved changes go along and SaveKind::copy
// is passed to the save. Failures on the way end it without a message.
void CChildFrame::Send()
{
    const QString program = MailProgram();
    if (program.isEmpty())
        return;
    // A copy in a folder of its own; the document keeps its file.
    QTemporaryDir folder(QDir::tempPath() + "/sondrel-send-XXXXXX");
    if (!folder.isValid())
        return;
    folder.setAutoRemove(false);  // the mail program reads it later
    const QString name = document_->title.endsWith(".mp3", Qt::CaseInsensitive) ? document_->title
                                                                                : document_->title + ".mp3";
    const QString path = folder.filePath(name);
    // Automatic removal is already off, so after a failed save the folder has to be removed by
    // hand.
    if (!document_->doc.OnSaveDocument(path.toStdString(), SaveKind::copy)) {
        QDir(folder.path()).removeRecursively();
        return;
    }
    // The folder is handed over only once it holds a finished copy; from here the application owns
    // its removal.
    app_.RemoveAtExit(folder.path());
    // Started detached: nothing waits for the mail program, which may read the copy long after
    // this returns.
    QProcess::startDetached(program, {"--attach", path});
}

// The painter is inactive when painting on the printer could not begin; then nothing is drawn.
void CChildFrame::PrintTo(QPrinter& printer)
{
    QPainter painter(&printer);
    if (painter.isActive())
        PaintPage(painter, painter.viewport());
}

void CChildFrame::PaintPage(QPainter& painter, const QRect& page)
{
    // The file's name and length over the window as it shows the document
    // (ruler, level scale and curve), in paper's colours, across the page.
    painter.fillRect(page, Qt::white);
    const CSondrelDoc& doc = document_->doc;
    const QString path = QString::fromStdString(doc.GetPathName());
    QFont font = painter.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString heading = QString("%1    %2")
                                .arg(path.isEmpty() ? document_->title : path)
                                .arg(QString::fromStdString(format_time_ms(doc.GetTimeAt(doc.GetFrameCount()))));
    // Measured for its height only: the window's picture starts one and a half headings down, so a
    // heading 20 high puts it at 30.
    const QRect heading_box = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, heading);
    painter.drawText(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, heading);
    const int top = heading_box.height() * 3 / 2;
    // The curve without the scroll bar under it.
    const QRect curve(0, 0, view_->width(), view_->WaveHeight());
    const QSize shown(width(), ruler_->height() + curve.height());
    // The smaller ratio is used for both directions, so the picture fits and keeps its
    // proportions. On a page 6000 by 9300 with top at 300, a window of 600 by 300 could grow 10
    // times across and 30 times down, and 10 is taken. The lower bound of 1 avoids a division by
    // zero.
    const double scale = std::min(static_cast<double>(page.width()) / std::max(shown.width(), 1),
                                  static_cast<double>(page.height() - top) / std::max(shown.height(), 1));
    // The view itself is switched to print colours and back after rendering; a return added in
    // between would leave the window on screen in paper's colours.
    view_->SetColours(ViewColours::Print());
    // Translating before scaling keeps the offset in page units; the other way round it would be
    // scaled as well.
    painter.translate(page.left(), page.top() + top);
    painter.scale(scale, scale);
    ruler_->render(&painter);
    view_->render(&painter, QPoint(0, ruler_->height()), QRegion(curve));
    view_->SetColours(ViewColours::Screen());
}

namespace {

constexpr const char* kCueFilter = "Cue sheets (*.cue)|*.cue|All files|*.*||";

// Only the last extension is replaced: "/music/a.b.mp3" gives "/music/a.b.cue".
QString cue_path_beside(const QString& path)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + ".cue");
}

}  // namespace

// Writes the document as one file for each part. Folder, name pattern and all part names are
// settled before the job starts, so a pattern that cannot be used is reported before anything is
// written.
void CChildFrame::Split()
{
    CSondrelDoc& doc = document_->doc;
    Dialogs& dialogs = app_.dialogs();
    if (doc.GetMarkerCount() == 0) {
        dialogs.Message(this, "There are no markers to split at.", MessageButtons::ok);
        return;
    }
    const QString path = QString::fromStdString(doc.GetPathName());
    const QString folder = dialogs.FolderName(this, path.isEmpty() ? QDir::homePath() : QFileInfo(path).absolutePath());
    if (folder.isEmpty())
        return;
    const auto pattern = dialogs.AskText(this, "Split at Markers", "File names ({n}, {n:02}, {N}, {name})",
                                         QString(kDefaultPartPattern));
    if (!pattern || pattern->isEmpty())
        return;
    std::vector<SplitPart> parts = parts_at_markers(doc);
    if (const Result<bool> named = name_parts(parts, folder.toStdString(), pattern->toStdString(), path.toStdString());
        !named) {
        dialogs.Message(this, QString::fromStdString(named.error()), MessageButtons::ok);
        return;
    }
    // Starts as a failure and is overwritten inside the job, so a split that never ran cannot be
    // reported as done.
    Result<bool> written = Result<bool>::failure("the split was cancelled");
    document_->host.SetProgressParent(window());
    std::vector<std::vector<std::string>> added;
    doc.RunJob("Splitting at markers", doc.GetFrameCount(), [&] { written = write_parts(doc, parts, {}, &added); });
    // The user chose to cancel, so this ends without a message.
    if (doc.Job().cancelled())
        return;
    if (written) {
        QString text = QString("Wrote %1 parts into\n%2").arg(parts.size()).arg(folder);
        // A frame a part had to add at a join inside it is heard: say where.
        for (std::size_t k = 0; k < added.size(); ++k)
            for (const std::string& line : added[k])
                text += QString("\nPart %1: %2").arg(k + 1).arg(QString::fromStdString(line));
        dialogs.Inform(this, text, "Split at Markers");
    }
    else
        dialogs.Message(this, QString::fromStdString("The split stopped at " + written.error()), MessageButtons::ok);
}

// First and last frame, both included, of what the gain and loudness commands work on: the
// selection, or else everything, 0 to 499 for 500 frames. The document must have a frame, since 0
// - 1 would wrap round; QueryCommand enables those commands only then.
std::pair<std::uint32_t, std::uint32_t> CChildFrame::GainFrames() const
{
    if (view_->HasSelection())
        return {view_->SelBegin(), view_->SelEnd()};
    return {0, document_->doc.GetFrameCount() - 1};
}

// Has to make the same choice as GainFrames, or the dialogs would name a different stretch from
// the one changed.
QString CChildFrame::ScopeText() const
{
    return view_->HasSelection() ? "The selection" : "The document";
}

// Collects two separate warnings about raising the gain by steps: frames whose peaks would pass
// full scale, and frames whose gain value meets its upper limit. Empty when there is nothing to
// warn of, as with a cut or no change.
QString CChildFrame::ClipWarning(std::uint32_t first, std::uint32_t last, int steps) const
{
    if (steps <= 0)
        return {};
    const CSondrelDoc& doc = document_->doc;
    QStringList warnings;
    const WaveformKeeper& waveform = document_->host.Waveform();
    // The peaks count only when the waveform is ready and covers as many frames as the document
    // has now; otherwise the first warning is left out and just the gain limit is checked.
    if (waveform.Ready() && waveform.Shown().frame_count() == doc.GetFrameCount()) {
        const FullScaleReach reach = waveform.Shown().reaching_full_scale(first, last, steps);
        if (reach.frames > 0)
            warnings << QString("%1 %2 would pass 0 dBFS and clip, the first at %3.")
                            .arg(reach.frames)
                            .arg(reach.frames == 1 ? "frame" : "frames")
                            .arg(QString::fromStdString(format_time_ms(doc.GetTimeAt(reach.first))));
    }
    if (const std::uint32_t n = doc.FramesClippedBy(first, last, steps); n > 0)
        warnings << QString("%1 %2 the largest gain (255) and get less.").arg(n).arg(n == 1 ? "frame reaches" : "frames reach");
    return warnings.join("\n");
}

void CChildFrame::AskGain()
{
    CSondrelDoc& doc = document_->doc;
    const auto [first, last] = GainFrames();
    // first and last are structured bindings, which a C++17 lambda cannot capture directly, hence
    // the copies. The dialog can call this for any number of steps to get the warning that goes
    // with it.
    const auto steps = app_.dialogs().AskGain(this, 0.0, ScopeText(),
                                              [this, first = first, last = last](int n) { return ClipWarning(first, last, n); });
    // The views are updated only when ChangeGain reports a change.
    if (steps && doc.ChangeGain(first, last, *steps))
        document_->host.UpdateAllViews();
}

void CChildFrame::Fade(CSondrelDoc::Fade fade)
{
    const auto floor = app_.dialogs().AskFadeFloor(this, fade_floor_db_, fade == CSondrelDoc::Fade::in ? "Fade In" : "Fade Out");
    if (!floor)
        return;
    // Kept for this window, so the next fade proposes the same floor.
    fade_floor_db_ = *floor;
    // A fade goes down by at least one step: a floor that comes out as 0 steps is taken as -1,
    // while -13 stays -13.
    const int steps = std::min(-1, gain_steps_of_db(*floor));
    if (document_->doc.ApplyFade(view_->SelBegin(), view_->SelEnd(), fade, steps))
        document_->host.UpdateAllViews();
}

// Measures frames first to last, both included, as a job with progress. An empty result tells the
// caller to stop without a word of its own: a failure has already been shown here.
std::optional<Loudness> CChildFrame::MeasureWithProgress(std::uint32_t first, std::uint32_t last)
{
    CSondrelDoc& doc = document_->doc;
    // Starts as a success without a value, so a job that never ran gives an empty result and no
    // error message.
    Result<std::optional<Loudness>> measured = Result<std::optional<Loudness>>(std::nullopt);
    document_->host.SetProgressParent(window());
    // Both ends count, so frames 10 to 19 make a job of 10.
    doc.RunJob("Measuring the loudness", last - first + 1, [&] {
        measured = measure_loudness(doc, first, last, [&doc](std::uint32_t done) {
            // Called with the number of frames done: it moves the progress on, and its false asks
            // the measuring to stop after a cancel.
            doc.Job().set_position(done);
            return !doc.Job().cancelled();
        });
    });
    if (!measured) {
        app_.dialogs().Message(this, QString::fromStdString("Cannot measure the loudness: " + measured.error()),
                               MessageButtons::ok);
        return std::nullopt;
    }
    return measured.value();
}

void CChildFrame::FindPauses()
{
    CSondrelDoc& doc = document_->doc;
    const auto rule = app_.dialogs().AskPauses(this, pause_rule_);
    if (!rule)
        return;
    // Remembered as soon as the dialog is accepted, so the rule is proposed again even if the
    // search is cancelled.
    pause_rule_ = *rule;
    // The search decodes the whole document: a job, with its progress and Cancel.
    std::vector<std::pair<std::uint32_t, std::string>> markers;
    document_->host.SetProgressParent(window());
    doc.RunJob("Finding the pauses", doc.GetFrameCount(), [&] {
        markers = pause_markers(doc, *rule, [&doc](std::uint32_t done) {
            doc.Job().set_position(done);
            return !doc.Job().cancelled();
        });
    });
    // Tested before the markers are looked at: a search broken off may have found none or only
    // some, and neither is to be reported or added.
    if (doc.Job().cancelled())
        return;
    if (markers.empty())
        app_.dialogs().Inform(this, "No pause found.", "Find Pauses");
    else if (!doc.AddMarkers(markers))
        app_.dialogs().Message(this, QString("%1 pauses found: more than the %2 markers a document holds.")
                                         .arg(markers.size())
                                         .arg(kMaxDocumentMarkers),
                               MessageButtons::ok);
}

// Only measures and shows, with one decimal for each figure; the document is not changed.
void CChildFrame::ShowLoudness()
{
    const auto [first, last] = GainFrames();
    const auto loudness = MeasureWithProgress(first, last);
    if (!loudness)
        return;
    app_.dialogs().Inform(this,
                          QString("%1:\nIntegrated loudness: %2 LUFS\nLoudness range: %3 LU\nTrue peak: %4 dBTP")
                              .arg(ScopeText())
                              .arg(loudness->integrated_lufs, 0, 'f', 1)
                              .arg(loudness->range_lu, 0, 'f', 1)
                              .arg(loudness->true_peak_dbtp, 0, 'f', 1),
                          "Loudness");
}

// Asks for a target, measures, plans a change in whole gain steps, applies it and reports what
// came of it. The measurement has to come before the change, as the plan is worked out from the
// present loudness.
void CChildFrame::Normalize()
{
    const QString scope = ScopeText();
    const auto target = app_.dialogs().AskNormalize(this, loudness_target_, scope);
    if (!target)
        return;
    loudness_target_ = *target;
    const auto [first, last] = GainFrames();
    const auto loudness = MeasureWithProgress(first, last);
    if (!loudness)
        return;
    const auto plan = plan_normalize(*loudness, target->lufs, target->peak_dbtp);
    // Without a plan there is no loudness to move, so the document stays untouched.
    if (!plan) {
        app_.dialogs().Inform(this, scope + " is only silence: no loudness to move.", "Normalize");
        return;
    }
    // Read before the change, while the waveform's peaks are at the old levels.
    const QString clips = plan->peak_dbtp > 0 ? ClipWarning(first, last, plan->steps) : QString();
    // Zero steps leave the document as it is, but the report below is still shown.
    if (plan->steps != 0 && document_->doc.ChangeGain(first, last, plan->steps))
        document_->host.UpdateAllViews();
    QString text = scope + ": " +
                   QString::fromStdString(describe_normalize(*plan) +
                                          (plan->held_by_peak ? "\nNot at the target: " + describe_held_back(*plan) : ""));
    // The frame details are added only if ClipWarning found some; the true peak can pass 0 dBTP
    // without them.
    if (plan->peak_dbtp > 0)
        text += "\nThe true peak passes 0 dBTP: players will clip it." + (clips.isEmpty() ? QString() : "\n" + clips);
    app_.dialogs().Inform(this, text, "Normalize");
}

// Writes the markers as a cue sheet that names the audio file. A document without a path lends its
// title instead, both for the proposed file name and for the reference in the sheet.
void CChildFrame::ExportCueSheet()
{
    CSondrelDoc& doc = document_->doc;
    const QString audio = QString::fromStdString(doc.GetPathName());
    const QString target = app_.dialogs().SaveFileName(this, cue_path_beside(audio.isEmpty() ? document_->title : audio),
                                                       kCueFilter, "Export Cue Sheet");
    if (target.isEmpty())
        return;
    // Writing the sheet over the audio would destroy it, so that choice is refused before anything
    // is opened for writing.
    if (!audio.isEmpty() && same_path(target.toStdString(), audio.toStdString())) {
        app_.dialogs().Message(this, "The cue sheet would replace the audio file itself: choose another name.",
                               MessageButtons::ok);
        return;
    }
    // The reference depends on where the sheet will lie as well, so it can be worked out only once
    // the target is known.
    const std::string name = audio.isEmpty() ? document_->title.toStdString()
                                             : cue_file_reference(audio.toStdString(), target.toStdString());
    if (const Result<bool> written = write_text_file(target.toStdString(), write_cue_sheet(name, marker_tracks(doc), source_disc(doc)));
        !written)
        app_.dialogs().Message(this, QString::fromStdString(written.error()), MessageButtons::ok);
}

// Turns the tracks of a cue sheet into markers. Tracks beyond the document are counted and
// reported, while those that fit are still added.
void CChildFrame::ImportCueSheet()
{
    CSondrelDoc& doc = document_->doc;
    const QString path = QString::fromStdString(doc.GetPathName());
    const QString source = app_.dialogs().OpenFileName(this, kCueFilter, path.isEmpty() ? QString() : QFileInfo(path).absolutePath());
    if (source.isEmpty())
        return;
    const Result<std::vector<CueTrack>> tracks = read_cue_sheet_file(source.toStdString());
    if (!tracks) {
        app_.dialogs().Message(this, source + "\n" + QString::fromStdString(tracks.error()), MessageButtons::ok);
        return;
    }
    std::vector<std::pair<std::uint32_t, std::string>> markers;
    std::size_t past_the_end = 0;
    for (std::size_t k = 0; k < tracks.value().size(); ++k) {
        const CueTrack& track = tracks.value()[k];
        // A track recognised as a written lead-in is no marker, so it is neither added nor counted
        // as past the end.
        if (is_written_lead_in(k, track.start_ms, track.title, tracks.value().size()))
            continue;
        // A frame number equal to the frame count or above means that no frame starts there: with
        // 1000 frames, 999 is the last that can take a marker.
        if (const std::uint32_t frame = doc.FirstFrameStartingAt(track.start_ms); frame < doc.GetFrameCount())
            markers.emplace_back(frame, track.title);
        else
            ++past_the_end;
    }
    if (past_the_end > 0)
        app_.dialogs().Message(this, QString("%1 of the sheet's tracks start past the end of the document.").arg(past_the_end),
                               MessageButtons::ok);
    // The markers are handed over in one call, and a refusal is reported as the marker limit.
    if (!markers.empty() && !doc.AddMarkers(markers))
        app_.dialogs().Message(this, QString("A document holds at most %1 markers.").arg(kMaxDocumentMarkers), MessageButtons::ok);
}

}  // namespace sondrel
