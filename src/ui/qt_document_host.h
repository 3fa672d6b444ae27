#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

#include "document/document_host.h"
#include "document/waveform_keeper.h"

class QTimer;
class QWidget;

namespace sondrel {

class CSondrelDoc;
class CSondrelView;

// The document's user interface on the Qt side: message boxes, the wait
// cursor, jobs on a worker with their progress, view updates, and the play-cursor calls of the
// playback thread, which are posted to the user-interface thread and never
// waited for. One host per document; it outlives the document.
class QtDocumentHost : public QObject, public DocumentHost {
    Q_OBJECT
public:
    // caption: the message box's title, "Sondrel" when empty.
    using MessagePresenter =
        std::function<MessageAnswer(const QString& text, MessageButtons buttons, const QString& caption)>;

    explicit QtDocumentHost(QObject* parent = nullptr);
    ~QtDocumentHost() override;

    void AddView(CSondrelView* view);
    void RemoveView(CSondrelView* view);
    // The document's first view: playback moves its cursor and reads its loop mode.
    CSondrelView* FirstView() const { return views_.empty() ? nullptr : views_.front(); }
    const std::vector<CSondrelView*>& views() const { return views_; }

    // The window a job's progress dialog belongs to.
    void SetProgressParent(QWidget* parent) { progress_parent_ = parent; }
    // Where message boxes go (default: the desktop's; tests answer them here).
    void SetMessagePresenter(MessagePresenter presenter) { presenter_ = std::move(presenter); }

    // The document's waveform, which every view draws.
    const WaveformKeeper& Waveform() const { return waveform_; }
    WaveformKeeper& Waveform() { return waveform_; }
    // The waveform follows the document's frames (and decodes what it
    // does not know): after every change, and when a view first shows it.
    void FollowWaveform(const CSondrelDoc& doc);

    // A playback starts or stops: cursor calls posted before are dropped.
    void BeginPlayback() { ++generation_; }

    MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override;
    void ShowDeviceError(const std::string& text, const std::string& device) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    void RunJob(const std::string& what, JobProgress& progress, const std::function<void()>& job) override;
    void UpdateAllViews() override;
    void SetPlayCursor(std::uint32_t frame) override;
    void AdvancePlayCursor() override;
    void PlaybackEnded() override;


private:
    // On this thread after a decode of the waveform ended.
    void TakeWaveform();
    void TickWhileDecoding();
    template <typename Call>
    void PostToViews(Call call);
    bool OnUiThread() const;

    std::vector<CSondrelView*> views_;
    std::atomic<std::uint64_t> generation_{0};
    MessageAnswer Present(const QString& message, MessageButtons buttons, const QString& caption);
    MessagePresenter presenter_;
    QPointer<QWidget> progress_parent_;
    // Repaints the views while a decode runs, for its progress line.
    QTimer* waveform_ticks_ = nullptr;
    WaveformKeeper waveform_;  // last: its decode ends before the rest goes
};

}  // namespace sondrel
