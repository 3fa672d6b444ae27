#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "document/document_host.h"
#include "document/loudness_scan.h"
#include "document/pause_finder.h"
#include "ui/time_dialogs.h"

class QWidget;

namespace sondrel {

enum class CloseAnswer { save, discard, cancel };

struct LoudnessTarget {
    double lufs = kPodcastLufs;
    double peak_dbtp = kDefaultPeakLimitDbtp;
};

// The modal dialogs the program asks through, so that tests can answer them.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // filter: "text|patterns|text|patterns||"; empty on cancel. Open starts
    // in folder; Save in the folder of initial, which it proposes.
    virtual QString OpenFileName(QWidget* parent, const QString& filter, const QString& folder) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& initial, const QString& filter,
                                 const QString& title = "Save As") = 0;
    // caption: the box's title, "Sondrel" when empty. A warning, or a question with Cancel.
    virtual MessageAnswer Message(QWidget* parent, const QString& text, MessageButtons buttons,
                                  const QString& caption = QString()) = 0;
    // A result to take note of (the information icon, not the warning).
    virtual void Inform(QWidget* parent, const QString& text, const QString& caption = QString())
    {
        Message(parent, text, MessageButtons::ok, caption);
    }
    virtual CloseAnswer AskSaveChanges(QWidget* parent, const QString& text) = 0;
    // Typed times; nothing on cancel.
    virtual std::optional<TypedRange> AskRange(QWidget* parent, const TypedRange& initial, const RangeLanding& landing) = 0;
    virtual std::optional<QString> AskTime(QWidget* parent, const QString& initial, const TimeLanding& landing) = 0;
    // A folder to write into; empty on cancel.
    virtual QString FolderName(QWidget* parent, const QString& initial) = 0;
    // A line of text (a marker's name).
    virtual std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                                           const QString& initial) = 0;
    // What counts as a pause: a short-term level, or the programme's own.
    virtual std::optional<PauseRule> AskPauses(QWidget* parent, const PauseRule& initial) = 0;
    // A gain change in dB, answered as the whole steps it rounds to;
    // scope says what it acts on ("The selection", "The document");
    // warning(steps) says what such a change would clip (empty: nothing).
    virtual std::optional<int> AskGain(QWidget* parent, double initial_db, const QString& scope,
                                       const std::function<QString(int)>& warning) = 0;
    // Where a fade starts or ends, in dB below the sound (negative); title
    // names the fade.
    virtual std::optional<double> AskFadeFloor(QWidget* parent, double initial_db, const QString& title) = 0;
    // A loudness target and the true-peak limit it stays under.
    virtual std::optional<LoudnessTarget> AskNormalize(QWidget* parent, const LoudnessTarget& initial,
                                                       const QString& scope) = 0;
};

// The desktop's own dialogs.
class QtDialogs : public Dialogs {
public:
    QString OpenFileName(QWidget* parent, const QString& filter, const QString& folder) override;
    QString SaveFileName(QWidget* parent, const QString& initial, const QString& filter,
                         const QString& title = "Save As") override;
    MessageAnswer Message(QWidget* parent, const QString& text, MessageButtons buttons,
                          const QString& caption = QString()) override;
    void Inform(QWidget* parent, const QString& text, const QString& caption = QString()) override;
    CloseAnswer AskSaveChanges(QWidget* parent, const QString& text) override;
    std::optional<TypedRange> AskRange(QWidget* parent, const TypedRange& initial, const RangeLanding& landing) override
    {
        return AskRangeDialog(parent, initial, landing);
    }
    std::optional<QString> AskTime(QWidget* parent, const QString& initial, const TimeLanding& landing) override
    {
        return AskTimeDialog(parent, initial, landing);
    }
    QString FolderName(QWidget* parent, const QString& initial) override;
    std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& initial) override;
    std::optional<PauseRule> AskPauses(QWidget* parent, const PauseRule& initial) override;
    std::optional<int> AskGain(QWidget* parent, double initial_db, const QString& scope,
                               const std::function<QString(int)>& warning) override;
    std::optional<double> AskFadeFloor(QWidget* parent, double initial_db, const QString& title) override;
    std::optional<LoudnessTarget> AskNormalize(QWidget* parent, const LoudnessTarget& initial,
                                               const QString& scope) override;
};

// The file types the dialogs offer: MPEG audio, as Open and Save As list
// it, then L3-RIFF, which only Open reads (a save writes plain MPEG), then
// all files.
QString AudioFileFilter(bool with_riff);

// "text (*.a;*.b)|*.a;*.b|...||" as a Qt name filter list "text (*.a *.b);;...".
QString QtNameFilters(const QString& filter);

}  // namespace sondrel
