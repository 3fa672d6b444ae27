/*
 * Fills a drop-down with the names of the output devices and keeps the stored choice in step with
 * it. The constructor does all the work: it builds the list, selects the stored row, then connects
 * the handler that writes later changes to the settings. What is stored is the row in this list.
 */
#include "app/configuration_dialog.h"

#include <QComboBox>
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
    // Added first but ends up last, since each device is inserted at row 0 above it; with two
    // devices listed it is row 2.
    list_->addItem(kFirstAvailable);
    // Devices whose capabilities cannot be read are left out.
    for (unsigned d = output.DeviceCount(); d-- > 0;) {
        WaveCapabilities caps;
        if (output.Capabilities(d, caps))
            list_->insertItem(0, QString::fromStdString(caps.name));
    }
    layout->addWidget(list_, 0, 1);
    auto* ok = new QPushButton("OK");
    ok->setObjectName("1");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 1, 1, Qt::AlignRight);
    // With nothing stored playback takes the first device that can play,
    // and so the list shows.
    const int stored = settings.GetInt(kSettingsSection, kAudioDeviceEntry).value_or(list_->count() - 1);
    list_->setCurrentIndex(stored >= 0 && stored < list_->count() ? stored : -1);
    // Connected after the row is set, so that opening the dialog writes nothing.
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            settings_.SetInt(kSettingsSection, kAudioDeviceEntry, index);
    });
}

}  // namespace sondrel
