#include "ui/qt_document_host.h"

#include <QApplication>
#include <QProgressBar>
#include <QThread>
#include <algorithm>

#include "ui/dialogs.h"
#include "ui/sondrel_view.h"

namespace sondrel {
namespace {

constexpr int kProgressSteps = 1000;
// Longest stretch a scan or save keeps the window from painting.
constexpr qint64 kBreathEveryMs = 25;

}  // namespace

QtDocumentHost::QtDocumentHost(QObject* parent)
    : QObject(parent),
      presenter_([](const QString& text, MessageButtons buttons, const QString& caption) {
          return QtDialogs().Message(QApplication::activeWindow(), text, buttons, caption);
      })
{
    sinceBreath_.start();
}

QtDocumentHost::~QtDocumentHost()
{
    delete progress_;
}

void QtDocumentHost::AddView(CSondrelView* view)
{
    views_.push_back(view);
}

void QtDocumentHost::RemoveView(CSondrelView* view)
{
    const bool was_first = FirstView() == view;
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
    if (was_first)
        loop_ = false;
}

void QtDocumentHost::PublishLoop(const CSondrelView* view, bool loop)
{
    if (view == FirstView())
        loop_ = loop;
}

bool QtDocumentHost::OnUiThread() const
{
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
    return MessageAnswer::ok;
}

void QtDocumentHost::BeginWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtDocumentHost::EndWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void QtDocumentHost::SetProgressRange(std::uint64_t maximum)
{
    progressMaximum_ = maximum;
    if (progress_)
        progress_->setValue(0);
}

void QtDocumentHost::SetProgressPosition(std::uint64_t position)
{
    if (!progress_ || progressMaximum_ == 0)
        return;
    const auto step = static_cast<int>(std::min(position, progressMaximum_) * kProgressSteps / progressMaximum_);
    progress_->setValue(step);
    LetUiBreathe(0);
}

void QtDocumentHost::ShowProgress(bool visible)
{
    if (!visible) {
        if (progress_)
            progress_->hide();
        return;
    }
    if (!progressParent_)
        return;
    if (!progress_ || progress_->parentWidget() != progressParent_) {
        delete progress_;
        progress_ = new QProgressBar(progressParent_);
        progress_->setObjectName("documentProgress");
        progress_->setRange(0, kProgressSteps);
    }
    const QSize size(std::min(300, std::max(progressParent_->width() - 20, 50)), 22);
    progress_->setGeometry(QRect(QPoint((progressParent_->width() - size.width()) / 2,
                                        (progressParent_->height() - size.height()) / 2),
                                 size));
    progress_->setValue(0);
    progress_->show();
    progress_->raise();
}

void QtDocumentHost::UpdateAllViews()
{
    for (CSondrelView* view : std::vector<CSondrelView*>(views_))
        view->OnUpdate();
}

void QtDocumentHost::LetUiBreathe(unsigned ms)
{
    if (!OnUiThread() || (ms == 0 && sinceBreath_.elapsed() < kBreathEveryMs))
        return;
    sinceBreath_.restart();
    // Painting only: input could close or edit the document under the scan.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, static_cast<int>(ms));
}

template <typename Call>
void QtDocumentHost::PostToViews(Call call)
{
    // Every window of the document shows the moving cursor.
    const std::uint64_t generation = generation_;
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
