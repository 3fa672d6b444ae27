#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace sondrel {

class Settings;
class WaveOutput;

// "Configuration": the output device playback tries first and whether saves
// move joins rather than add frames, written to the settings by OK; Cancel
// changes nothing.
class ConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kFirstAvailable = "first available device";

    ConfigurationDialog(WaveOutput& output, Settings& settings, QWidget* parent = nullptr);
    void accept() override;

private:
    Settings& settings_;
    QComboBox* list_;
    QCheckBox* fit_seams_;
};

}  // namespace sondrel
