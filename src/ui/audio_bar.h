#pragma once

#include <QWidget>

class QLabel;

namespace sondrel {

// The MPEG properties of the frame under the play cursor. Each field keeps
// the last value written, so writing it again does nothing; -1 empties it.
class CAudioBar : public QWidget {
    Q_OBJECT
public:
    explicit CAudioBar(QWidget* parent = nullptr);

    void SetMode(std::int32_t mode);
    void SetSampleRate(std::int32_t hz);
    void SetBitrate(std::int16_t kbps);
    void SetVersion(std::int16_t version);
    void SetLayer(std::int16_t layer);

    // The field's text, by its BarFieldId (bitrate, rate, layer, mode, version).
    QString FieldText(int id) const;
    int text_writes() const { return writes_; }

private:
    void Write(QLabel* field, const QString& text);

    std::int32_t mode_ = -1;
    std::int32_t rate_ = -1;
    std::int16_t bitrate_ = -1;
    std::int16_t version_ = -1;
    std::int16_t layer_ = -1;
    QLabel* mode_field_;
    QLabel* rate_field_;
    QLabel* bitrate_field_;
    QLabel* version_field_;
    QLabel* layer_field_;
    int writes_ = 0;
};

}  // namespace sondrel
