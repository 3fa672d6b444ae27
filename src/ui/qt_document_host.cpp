/*
 * Connects one document to its Qt windows: calls arriving from other threads are queued to the
 * thread that owns the host, and calls made on that thread run at once. Waveform data goes round a
 * loop: FollowWaveform starts it, the keeper's callback queues TakeWaveform, and a timer repaints
 * the views in between. A job takes the opposite direction, moving off the interface thread while
 * a local event loop keeps that thread responsive. The view list ties these paths together, and
 * its first entry supplies the document for waveform work.
 */
#include "ui/qt_document_host.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <thread>

#include "ui/dialogs.h"
#include "ui/sondrel_view.h"

namespace sondrel {
namespace {

constexpr int kProgressSteps = 1000;
// A job shorter than this shows no dialog at all.
constexpr int kJobDialogAfterMs = 400;
constexpr int kProgressTickMs = 50;
constexpr int kWaveformTickMs = 100;

}  // namespace

QtDocumentHost::QtDocumentHost(QObject* parent)
    : QObject(parent),
      presenter_([](const QString& text, MessageButtons buttons, const QString& caption) {
          // The parent is looked up when the box opens, so it is whichever window is active then.
          return QtDialogs().Message(QApplication::activeWindow(), text, buttons, caption);
      }),
      waveform_ticks_(new QTimer(this)),
      waveform_([this] { QMetaObject::invokeMethod(this, [this] { TakeWaveform(); }, Qt::QueuedConnection); })
{
    connect(waveform_ticks_, &QTimer::timeout, this, [this] {
        for (CSondrelView* view : views_)
            view->update();
    });
}

void QtDocumentHost::TakeWaveform()
{
    if (views_.empty())
        return;
    // Views are told only if a result was taken, but the timer is reconsidered either way, since
    // decoding may still be going on.
    if (waveform_.TakeDecoded(views_.front()->GetDocument()))
        for (CSondrelView* view : views_)
            view->WaveformChanged();
    TickWhileDecoding();
}

void QtDocumentHost::FollowWaveform(const CSondrelDoc& doc)
{
    waveform_.Follow(doc);
    TickWhileDecoding();
}

void QtDocumentHost::TickWhileDecoding()
{
    if (waveform_.Decoding() && !waveform_.Ready())
        waveform_ticks_->start(kWaveformTickMs);
    else
        waveform_ticks_->stop();
}

QtDocumentHost::~QtDocumentHost() = default;

void QtDocumentHost::AddView(CSondrelView* view)
{
    views_.push_back(view);
}

void QtDocumentHost::RemoveView(CSondrelView* view)
{
    // When the first view goes, the next in order becomes the one FirstView returns. Removing an
    // unlisted view changes nothing.
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

bool QtDocumentHost::OnUiThread() const
{
    // Compares with the thread this object belongs to, so the host must live on the user-interface
    // thread.
    return QThread::currentThread() == thread();
}

MessageAnswer QtDocumentHost::ShowMessage(const std::string& text, MessageButtons buttons)
{
    return Present(QString::fromStdString(text), buttons, QString());
}

void QtDocumentHost::ShowDeviceError(const std::string& text, const std::string& device)
{
    Present(QString::fromStdString(text), MessageButtons::ok, QString::fromStdString(device));
}

MessageAnswer QtDocumentHost::Present(const QString& message, MessageButtons buttons, const QString& caption)
{
    if (OnUiThread())
        return presenter_(message, buttons, caption);
    // From the playback thread: shown later on the user-interface thread;
    // the worker goes on as if it was answered.
    QMetaObject::invokeMethod(
        this, [this, message, buttons, caption] { presenter_(message, buttons, caption); }, Qt::QueuedConnection);
    // Off the interface thread the result is ok whatever buttons were offered; the user's later
    // choice is discarded.
    return MessageAnswer::ok;
}

void QtDocumentHost::BeginWaitCursor()
{
    // Qt stacks override cursors, so each call needs its own EndWaitCursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtDocumentHost::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void QtDocumentHost::RunJob(const std::string& what, JobProgress& progress, const std::function<void()>& job)
{
    // Widgets belong to the interface thread, so a job started elsewhere runs in place, without
    // dialog or Cancel button.
    if (!OnUiThread()) {
        job();
        return;
    }
    // The job runs on a worker; this thread goes on handling events (other
    // documents scroll and play) until the worker says it is done. The
    // dialog shows only for a job that takes a while.
    QEventLoop wait;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        job();
        // Set before the quit is posted: if that event is handled before wait.exec(), the flag
        // already prevents a wait that nothing would end.
        done = true;
        QMetaObject::invokeMethod(&wait, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QProgressDialog dialog(QString::fromStdString(what), "Cancel", 0, kProgressSteps, progress_parent_);
    dialog.setObjectName("JobProgress");
    dialog.setWindowTitle("Sondrel");
    dialog.setMinimumDuration(kJobDialogAfterMs);
    // Reaching the last step must not reset the dialog while the job is still finishing.
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&progress] { progress.cancel(); });
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const std::uint64_t maximum = progress.maximum();
        // A zero maximum would divide by zero. Otherwise position 250 of 2000 gives 250 * 1000 /
        // 2000 = step 125.
        if (maximum > 0)
            dialog.setValue(static_cast<int>(std::min(progress.position(), maximum) * kProgressSteps / maximum));
    });
    ticks.start(kProgressTickMs);
    dialog.setValue(0);
    if (!done)
        wait.exec();
    // Also here when the application quits under the job: it stops first.
    if (!done)
        progress.cancel();
    // The worker uses this function's locals by reference, so it must end before they do.
    // Cancelling only asks; the join lasts until the job returns.
    worker.join();
}

void QtDocumentHost::UpdateAllViews()
{
    if (!views_.empty())
        FollowWaveform(views_.front()->GetDocument());
    // Iterates over a copy, so a view list changed during OnUpdate does not invalidate the loop.
    for (CSondrelView* view : std::vector<CSondrelView*>(views_))
        view->OnUpdate();
}

template <typename Call>
void QtDocumentHost::PostToViews(Call call)
{
    // Every window of the document shows the moving cursor.
    const std::uint64_t generation = generation_;
    // The generation is captured when posting and compared on delivery: a call posted under 4 is
    // dropped once BeginPlayback has made it 5.
    QMetaObject::invokeMethod(
        this,
        [this, generation, call] {
            if (generation != generation_)
                return;  // from a playback that has been stopped since
            for (CSondrelView* view : std::vector<CSondrelView*>(views_))
                call(*view);
        },
        Qt::QueuedConnection);
}

void QtDocumentHost::SetPlayCursor(std::uint32_t frame)
{
    PostToViews([frame](CSondrelView& view) { view.SetPlayCursor(frame); });
}

void QtDocumentHost::AdvancePlayCursor()
{
    PostToViews([](CSondrelView& view) { view.AdvancePlayCursor(); });
}

void QtDocumentHost::PlaybackEnded()
{
    PostToViews([](CSondrelView& view) { view.PlaybackEnded(); });
}

}  // namespace sondrel
