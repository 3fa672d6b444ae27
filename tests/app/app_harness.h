#pragma once

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sondrel_app.h"
#include "audio/virtual_output.h"
#include "ui/child_frame.h"
#include "ui/main_frame.h"
#include "ui/sondrel_view.h"

namespace sondrel::test {

// Dialogs answered from scripts, with a record of what was asked.
struct ScriptedDialogs : Dialogs {
    QString OpenFileName(QWidget*, const QString& filter, const QString& folder) override
    {
        open_filters.push_back(filter);
        open_folders.push_back(folder);
        return take(open_answers);
    }
    QString SaveFileName(QWidget*, const QString& initial, const QString& filter, const QString& title) override
    {
        save_initials.push_back(initial);
        save_filters.push_back(filter);
        save_titles.push_back(title);
        return take(save_answers);
    }
    // Goes through Message, so the text lands in both informed and messages, and a queued message
    // answer is used up. With message_answers = {cancel}, an Inform swallows the cancel and the
    // question after it gets ok.
    void Inform(QWidget* parent, const QString& text, const QString& caption) override
    {
        informed.push_back(text);
        Message(parent, text, MessageButtons::ok, caption);
    }
    MessageAnswer Message(QWidget*, const QString& text, MessageButtons, const QString& caption) override
    {
        messages.push_back(text);
        captions.push_back(caption);
        // An unscripted message is answered ok, so tests need to queue something just for a
        // refusal.
        if (message_answers.empty())
            return MessageAnswer::ok;
        const MessageAnswer answer = message_answers.front();
        message_answers.pop_front();
        return answer;
    }
    CloseAnswer AskSaveChanges(QWidget*, const QString& text) override
    {
        close_questions.push_back(text);
        // Unlike Message, the default here is cancel: a test that wants a modified document to
        // close must queue save or discard.
        if (close_answers.empty())
            return CloseAnswer::cancel;
        const CloseAnswer answer = close_answers.front();
        close_answers.pop_front();
        return answer;
    }
    // The typed times answer; what the dialog would have shown for them is
    // kept, as are the texts it opened with. No answer is a cancel.
    std::optional<TypedRange> AskRange(QWidget*, const TypedRange& initial, const RangeLanding& landing) override
    {
        // Recorded before the queue is looked at, so a cancelled dialog still shows what it opened
        // with.
        range_initials.push_back(initial);
        if (range_answers.empty())
            return std::nullopt;
        const TypedRange answer = range_answers.front();
        range_answers.pop_front();
        // Reached just when there is an answer, so after a cancel landings is shorter than the
        // initials. AskTime appends to the same vector, in the order asked.
        landings.push_back(landing(answer));
        return answer;
    }
    std::optional<QString> AskTime(QWidget*, const QString& initial, const TimeLanding& landing) override
    {
        time_initials.push_back(initial);
        // Checked here because take() turns an empty queue into an empty string, which would count
        // as a typed answer and not as a cancel.
        if (time_answers.empty())
            return std::nullopt;
        const QString answer = take(time_answers);
        landings.push_back(landing(answer));
        return answer;
    }
    QString FolderName(QWidget*, const QString& initial) override
    {
        folder_initials.push_back(initial);
        return take(folder_answers);
    }
    std::optional<QString> AskText(QWidget*, const QString& title, const QString&, const QString& initial) override
    {
        text_questions.push_back(title + ": " + initial);
        // A queued "" is OK on an empty field, while an empty queue is a cancel.
        if (text_answers.empty())
            return std::nullopt;
        return take(text_answers);
    }
    std::optional<PauseRule> AskPauses(QWidget*, const PauseRule& initial) override
    {
        pause_initials.push_back(initial);
        if (pause_answers.empty())
            return std::nullopt;
        const PauseRule answer = pause_answers.front();
        pause_answers.pop_front();
        return answer;
    }
    std::optional<int> AskGain(QWidget*, double, const QString& scope,
                               const std::function<QString(int)>& warning) override
    {
        scopes.push_back(scope);
        if (gain_answers.empty())
            return std::nullopt;
        const int answer = gain_answers.front();
        gain_answers.pop_front();
        // The callback is asked about the chosen steps alone. An answer that clips nothing still
        // adds an entry, possibly empty, so warnings stays in step with the answers taken.
        warnings.push_back(warning(answer));
        return answer;
    }
    std::optional<double> AskFadeFloor(QWidget*, double initial_db, const QString& title) override
    {
        fade_floor_initials.push_back(initial_db);
        fade_titles.push_back(title);
        if (fade_floor_answers.empty())
            return std::nullopt;
        const double answer = fade_floor_answers.front();
        fade_floor_answers.pop_front();
        return answer;
    }
    std::optional<LoudnessTarget> AskNormalize(QWidget*, const LoudnessTarget&, const QString& scope) override
    {
        // Shared with AskGain: a gain followed by a normalize leaves two entries in that order.
        scopes.push_back(scope);
        if (normalize_answers.empty())
            return std::nullopt;
        const LoudnessTarget answer = normalize_answers.front();
        normalize_answers.pop_front();
        return answer;
    }
    static QString take(std::deque<QString>& answers)
    {
        if (answers.empty())
            return {};
        // A copy, since pop_front destroys the element that front() refers to.
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<QString> open_answers, save_answers, time_answers, text_answers, folder_answers;
    std::vector<QString> folder_initials;
    std::vector<QString> text_questions;
    std::deque<PauseRule> pause_answers;
    std::deque<int> gain_answers;
    std::vector<QString> scopes;  // what Gain and Normalize said they act on
    std::vector<QString> warnings;  // what the gain dialog warned of, for the answer
    std::deque<double> fade_floor_answers;
    std::vector<double> fade_floor_initials;
    std::deque<LoudnessTarget> normalize_answers;
    std::vector<PauseRule> pause_initials;
    std::deque<TypedRange> range_answers;
    std::vector<TypedRange> range_initials;
    std::vector<QString> time_initials;
    std::vector<Landing> landings;
    std::deque<MessageAnswer> message_answers;
    std::deque<CloseAnswer> close_answers;
    // messages and captions grow together, so the same index in both belongs to one message.
    std::vector<QString> open_filters, save_initials, save_filters, messages, captions, close_questions;
    std::vector<QString> open_folders, save_titles, fade_titles, informed;
};

// The application with a virtual sound device and scripted dialogs; modal
// dialogs are recorded instead of run.
struct AppHarness {
    // real_time: the virtual device plays at the sound's own pace.
    explicit AppHarness(std::vector<VirtualOutput::Device> devices = {VirtualOutput::stereo_device("virtual")},
                        bool real_time = false)
        : output(std::move(devices), real_time)
    {
        // Must come before the application is built, so that nothing stored by an earlier test
        // reaches it. A second harness in the same test clears the first one's stored settings
        // too.
        QSettings(QtSettingsStore::kOrganization, QtSettingsStore::kApplication).clear();
        AppOptions options;
        options.output = &output;
        options.dialogs = &dialogs;
        // Both callbacks capture this, so the harness must stay at its address while app lives.
        options.open_url = [this](const QUrl& url) {
            urls.push_back(url);
            return true;
        };
        options.run_dialog = [this](QDialog& dialog) {
            shown.push_back(dialog.objectName());
            // No event loop runs: the handler must accept or reject the dialog itself, and without
            // a handler it is left unanswered.
            if (on_dialog)
                on_dialog(dialog);
        };
        app = std::make_unique<CSondrelApp>(options);
    }

    CMainFrame& frame() { return app->main_frame(); }
    QAction* action(int id) { return frame().commands().action(id); }
    // QAction::trigger does nothing on a disabled action, and no Refresh comes first. After
    // changing the document directly, as with AddMarkers, call Refresh before this.
    void trigger(int id) { action(id)->trigger(); }
    // Presses keys as a user does: on the shown, active main window, to the
    // widget with the focus, through Qt's shortcut map. False when the
    // window could not be made active.
    bool press(const QKeySequence& keys)
    {
        QWidget& window = frame();
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        // Chosen once, so all chords of a sequence go to the same widget even if the first moves
        // the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
        for (int k = 0; k < keys.count(); ++k) {
            const QKeyCombination key = keys[static_cast<uint>(k)];
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
        }
        return true;
    }
    bool enabled(int id)
    {
        // Brings the action up to date with the current document and view before its state is
        // read.
        frame().commands().Refresh();
        return action(id)->isEnabled();
    }
    void activate(CChildFrame* child)
    {
        // The MDI area knows the QMdiSubWindow around the child, not the child itself.
        frame().mdi_area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(child->parentWidget()));
    }
    CSondrelView* active_view()
    {
        CChildFrame* child = frame().ActiveChild();
        return child ? child->view() : nullptr;
    }

    VirtualOutput output;
    ScriptedDialogs dialogs;
    std::vector<QUrl> urls;
    std::vector<QString> shown;
    std::function<void(QDialog&)> on_dialog;
    // Declared last and so destroyed first, while the output and dialogs it points to still exist.
    std::unique_ptr<CSondrelApp> app;
};

}  // namespace sondrel::test
