/*
 * Builds the form from the stored settings and writes it back in one go on OK. The constructor
 * fills the widgets; nothing is stored until accept() runs, so Cancel needs no undo. The device is
 * stored as its row in the list, so the order of the rows is part of the stored setting.
 */
#include "app/configuration_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "document/settings.h"
#include "audio/wave_output.h"

namespace sondrel {

ConfigurationDialog::ConfigurationDialog(WaveOutput& output, Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings)
{
    setObjectName("147");
    setWindowTitle("Configuration");
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Audio output devices"), 0, 0);
    list_ = new QComboBox;
    list_->setObjectName("1025");
    list_->setMinimumWidth(220);
    // Goes in first and is pushed down by each device inserted at row 0, so it ends as the last
    // row. Counting down keeps the output's order: two readable devices take rows 0 and 1, and
    // this entry row 2.
    list_->addItem(kFirstAvailable);
    // Devices whose capabilities cannot be read are left out.
    for (unsigned d = output.DeviceCount(); d-- > 0;) {
        WaveCapabilities caps;
        if (output.Capabilities(d, caps))
            list_->insertItem(0, QString::fromStdString(caps.name));
    }
    layout->addWidget(list_, 0, 1);
    fit_seams_ = new QCheckBox("Move a cut by up to one frame where that keeps every frame's sound");
    fit_seams_->setObjectName("1026");
    fit_seams_->setToolTip("At 320 kbit/s a join may find no room for the bit reservoir of the frame after it; "
                           "a save then adds a silent frame there (a short hole) unless the join moves.");
    fit_seams_->setChecked(settings.GetInt(kSettingsSection, kFitSeamsEntry).value_or(0) != 0);
    layout->addWidget(fit_seams_, 1, 0, 1, 2);
    // The choice counts with OK; Cancel leaves the device as it was.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
    // QDialog::accept is virtual, so OK reaches the override below, which stores before it closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 2, 0, 1, 2);
    // With nothing stored playback takes the first device that can play,
    // and so the list shows.
    const int stored = settings.GetInt(kSettingsSection, kAudioDeviceEntry).value_or(list_->count() - 1);
    // A stored row outside the list selects nothing (-1), and accept() then leaves the stored
    // value alone.
    list_->setCurrentIndex(stored >= 0 && stored < list_->count() ? stored : -1);
}

void ConfigurationDialog::accept()
{
    if (list_->currentIndex() >= 0)
        settings_.SetInt(kSettingsSection, kAudioDeviceEntry, list_->currentIndex());
    settings_.SetInt(kSettingsSection, kFitSeamsEntry, fit_seams_->isChecked() ? 1 : 0);
    QDialog::accept();
}

}  // namespace sondrel
