/*
 * Shows the program's modal dialogs and turns what the user did into plain return values. File
 * names, messages and single lines of text go through Qt's ready-made boxes, while pauses, gain,
 * fades and loudness use small forms built on the spot. Such a form creates its fields, passes
 * them to run_form, which adds the buttons and blocks, and reads the fields after OK. Nothing is
 * kept between calls: initial values come in as arguments, and cancelling gives an empty string,
 * std::nullopt or a cancel answer.
 */
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringList>

#include "document/display_text.h"
#include "stream/gain_step.h"

namespace sondrel {

// Reads the parts in pairs, text then patterns. "All files|*.*||" splits into "All files" and
// "*.*" and comes out as "All files (*)"; an empty filter gives an empty string.
QString QtNameFilters(const QString& filter)
{
    // Skipping empty parts drops the closing "||". It also means that no text or pattern inside
    // the list may be empty, or the pairs after it would shift by one.
    const QStringList parts = filter.split('|', Qt::SkipEmptyParts);
    QStringList filters;
    // The test on k + 1 leaves out a last text that has no patterns.
    for (qsizetype k = 0; k + 1 < parts.size(); k += 2) {
        QString text = parts[k];
        // The patterns in brackets are what Qt matches: replace them by the
        // entry's own, space separated.
        const qsizetype bracket = text.indexOf(" (");
        if (bracket >= 0)
            text.truncate(bracket);
        QString patterns = parts[k + 1];
        patterns.replace(';', ' ');
        // As a wildcard "*.*" asks for a dot in the name, while "*" also matches files without an
        // extension.
        patterns.replace("*.*", "*");
        // Both values go into one arg call, so a "%2" inside the text would not be taken for a
        // placeholder.
        filters << QString("%1 (%2)").arg(text, patterns);
    }
    return filters.join(";;");
}

QString AudioFileFilter(bool with_riff)
{
    // The leading QString makes each + a string concatenation, and the brackets are needed because
    // ?: binds more loosely than +.
    return QString("MPEG audio (*.mp3 *.mp2 *.mpa *.l3)|*.mp3;*.mp2;*.mpa;*.l3|") +
           (with_riff ? "L3-RIFF (*.rif *.wav)|*.rif;*.wav|" : "") + "All files|*.*||";
}

QString QtDialogs::OpenFileName(QWidget* parent, const QString& filter, const QString& folder)
{
    return QFileDialog::getOpenFileName(parent, "Open", folder, QtNameFilters(filter));
}

// The type picked in the dialog is not reported back, as no pointer for it is passed; the caller
// has just the returned name to go by.
QString QtDialogs::SaveFileName(QWidget* parent, const QString& initial, const QString& filter, const QString& title)
{
    // The overwrite question is the program's own.
    return QFileDialog::getSaveFileName(parent, title, initial, QtNameFilters(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

void QtDialogs::Inform(QWidget* parent, const QString& text, const QString& caption)
{
    QMessageBox::information(parent, caption.isEmpty() ? QString("Sondrel") : caption, text, QMessageBox::Ok);
}

MessageAnswer QtDialogs::Message(QWidget* parent, const QString& text, MessageButtons buttons, const QString& caption)
{
    const QString title = caption.isEmpty() ? QString("Sondrel") : caption;
    // Anything other than the OK button counts as cancel, including Escape or closing the box.
    if (buttons == MessageButtons::ok_cancel)
        return QMessageBox::warning(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
                   ? MessageAnswer::ok
                   : MessageAnswer::cancel;
    // With a single button there is nothing to decide, so the answer is ok however the box was
    // closed.
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
    return MessageAnswer::ok;
}

CloseAnswer QtDialogs::AskSaveChanges(QWidget* parent, const QString& text)
{
    switch (QMessageBox::question(parent, "Sondrel", text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return CloseAnswer::save;
    case QMessageBox::No: return CloseAnswer::discard;
    // Escape and closing the box end up here as well, so changes are discarded only after an
    // explicit No.
    default: return CloseAnswer::cancel;
    }
}

QString QtDialogs::FolderName(QWidget* parent, const QString& initial)
{
    return QFileDialog::getExistingDirectory(parent, "Split into", initial);
}

std::optional<QString> QtDialogs::AskText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& initial)
{
    // Wide enough for its title, which a narrow box would cut short.
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    // Twice the title's width plus 160 pixels, but at least 360: a title of 150 pixels gives 460,
    // one of 50 gives 360.
    dialog.setMinimumWidth(std::max(360, dialog.fontMetrics().horizontalAdvance(title) * 2 + 160));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // An emptied field confirmed with OK returns an empty string, which differs from the
    // std::nullopt of a cancel.
    return dialog.textValue();
}

namespace {

// A dialog of a form's rows and OK/Cancel; true when OK was pressed.
bool run_form(QDialog& dialog, QFormLayout* form)
{
    // Created without a parent; addRow hands it to the dialog that the form is installed on.
    // Callers must therefore construct the form with the dialog, and add their own rows first to
    // keep the buttons at the bottom.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // exec only hides the dialog when it ends, so the callers can still read their fields
    // afterwards.
    return dialog.exec() == QDialog::Accepted;
}

// Returns a box without a parent; the caller gives it an owner by adding it to a form.
QDoubleSpinBox* db_box(double low, double high, double value, const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    // Range and decimals come before the value, because setValue clamps and rounds to whatever is
    // set at that time. Under the default range, which starts at 0, a value of -23 would turn into
    // 0.
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(kGainStepDb);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

}  // namespace

std::optional<PauseRule> QtDialogs::AskPauses(QWidget* parent, const PauseRule& initial)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Find Pauses");
    auto* form = new QFormLayout(&dialog);
    auto* automatic = new QCheckBox(QString("%1 dB under the programme, at most %2 dBFS")
                                        .arg(kPauseDepthDb, 0, 'f', 0)
                                        .arg(kQuietestPauseDbfs, 0, 'f', 0));
    // An empty below_dbfs stands for the automatic level, here and in the returned rule.
    automatic->setChecked(!initial.below_dbfs);
    auto* below = new QDoubleSpinBox;
    below->setRange(-120, 0);
    below->setDecimals(1);
    below->setSuffix(" dBFS");
    below->setValue(initial.below_dbfs.value_or(-50));
    // Set by hand, because toggled reports only later changes of the check box.
    below->setEnabled(!automatic->isChecked());
    below->setToolTip("The sound's level over 100 ms stays under this for a pause.");
    QObject::connect(automatic, &QCheckBox::toggled, below, [below](bool on) { below->setEnabled(!on); });
    auto* length = new QDoubleSpinBox;
    length->setRange(0.1, 3600);
    length->setDecimals(1);
    length->setSuffix(" s");
    // The box keeps one decimal, so 1234 ms shows as 1.2 s and comes back as 1200 ms if left
    // alone.
    length->setValue(static_cast<double>(initial.min_ms) / 1000.0);
    form->addRow("Quiet below", automatic);
    form->addRow("", below);
    form->addRow("For at least", length);
    form->addRow(new QLabel("Room tone between items counts as quiet; digital silence always does."));
    if (!run_form(dialog, form))
        return std::nullopt;
    // Starts from PauseRule's defaults and not from initial. The level is filled in only when the
    // automatic box is off, so a number left in the greyed field has no effect.
    PauseRule rule;
    if (!automatic->isChecked())
        rule.below_dbfs = below->value();
    // The cast cuts off the fraction; adding 0.5 first rounds, so a product a hair below 700 still
    // gives 700.
    rule.min_ms = static_cast<std::uint64_t>(length->value() * 1000.0 + 0.5);
    return rule;
}

std::optional<int> QtDialogs::AskGain(QWidget* parent, double initial_db, const QString& scope,
                                      const std::function<QString(int)>& warning_of)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Gain");
    auto* form = new QFormLayout(&dialog);
    // As far as global_gain reaches (the command line's gain takes as much).
    auto* db = db_box(-kLargestGainChangeDb, kLargestGainChangeDb, initial_db, " dB");
    auto* step = new QLabel;
    auto* warning = new QLabel;
    warning->setStyleSheet("color: #b00000");
    // Captures locals by reference, which holds because run_form blocks until the dialog is
    // finished, inside this function.
    const auto show = [&] {
        const int steps = gain_steps_of_db(db->value());
        step->setText(QString("%1 steps of 1.5 dB: %2")
                          .arg(steps)
                          .arg(QString::fromStdString(format_gain_db(db_of_gain_steps(steps)))));
        warning->setText(warning_of(steps));
    };
    QObject::connect(db, &QDoubleSpinBox::valueChanged, &dialog, show);
    // valueChanged fires only on a change, so the labels need this first call to describe the
    // initial value.
    show();
    form->addRow("Acts on", new QLabel(scope));
    form->addRow("Change by", db);
    form->addRow(step);
    form->addRow(warning);
    if (!run_form(dialog, form))
        return std::nullopt;
    // Uses the same conversion as the label, so the answer is the step count the user saw: 3.0 dB
    // returns 2. A result of 0 is an accepted "no change", not a cancel.
    return gain_steps_of_db(db->value());
}

std::optional<double> QtDialogs::AskFadeFloor(QWidget* parent, double initial_db, const QString& title)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    // The upper limit is one gain step below zero, so the floor lies at least 1.5 dB under the
    // sound; an initial value outside the range is clamped.
    auto* db = db_box(-90, -kGainStepDb, initial_db, " dB");
    // The exact title decides the direction: any text other than "Fade In" gets the wording of a
    // fade out.
    const bool in = title == "Fade In";
    form->addRow(in ? "Start at" : "End at", db);
    form->addRow(new QLabel(QString("The selection's gain ramps %1 in steps of 1.5 dB.")
                                .arg(in ? "up from this level" : "down to this level")));
    if (!run_form(dialog, form))
        return std::nullopt;
    // Returned in dB as typed, not rounded to whole steps as in AskGain.
    return db->value();
}

std::optional<LoudnessTarget> QtDialogs::AskNormalize(QWidget* parent, const LoudnessTarget& initial,
                                                      const QString& scope)
{
    QDialog dialog(parent);
    dialog.setWindowTitle("Normalize");
    auto* form = new QFormLayout(&dialog);
    auto* preset = new QComboBox;
    preset->addItem("Podcast (-16 LUFS)", kPodcastLufs);
    preset->addItem("Broadcast, EBU R128 (-23 LUFS)", kBroadcastLufs);
    preset->addItem("Other", initial.lufs);
    auto* lufs = db_box(-60, 0, initial.lufs, " LUFS");
    // Replaces the 1.5 dB step that db_box sets; the arrows move by half a unit here.
    lufs->setSingleStep(0.5);
    auto* peak = db_box(-20, 0, initial.peak_dbtp, " dBTP");
    peak->setSingleStep(0.5);
    // Connected after the items are in. The first addItem makes its entry current and emits this
    // signal, which would otherwise overwrite the initial loudness with the podcast value.
    QObject::connect(preset, &QComboBox::currentIndexChanged, &dialog, [&](int k) {
        // Indexes 0 and 1 are the fixed presets; "Other" leaves the number as it is. A preset
        // added before "Other" needs this limit raised.
        if (k < 2)
            lufs->setValue(preset->itemData(k).toDouble());
    });
    form->addRow("Acts on", new QLabel(scope));
    form->addRow("Target", preset);
    form->addRow("Loudness", lufs);
    form->addRow("True peak at most", peak);
    form->addRow(new QLabel("The gain moves by whole steps of 1.5 dB."));
    if (!run_form(dialog, form))
        return std::nullopt;
    // Reads the loudness box and not the preset, so a number typed after choosing a preset wins.
    return LoudnessTarget{lufs->value(), peak->value()};
}

}  // namespace sondrel
