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

    // The field's text, by control ID (1004 bitrate, 1005 rate, 1006 layer,
    // 1007 mode, 1009 version).
    QString FieldText(int id) const;
    int text_writes() const { return writes_; }

private:
    void Write(QLabel* field, const QString& text);

    std::int32_t mode_ = -1;
    std::int32_t rate_ = -1;
    std::int16_t bitrate_ = -1;
    std::int16_t version_ = -1;
    std::int16_t layer_ = -1;
    QLabel* modeField_;
    QLabel* rateField_;
    QLabel* bitrateField_;
    QLabel* versionField_;
    QLabel* layerField_;
    int writes_ = 0;
};

// Play position, document length and selection as times; the toggle shows
// the time remaining instead of the position.
class CInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit CInfoBar(QWidget* parent = nullptr);

    void SetSelBegin(std::int32_t ms);
    void SetSelLength(std::int32_t ms);
    void SetPosition(std::int32_t ms);
    void SetTotal(std::int32_t ms);
    void OnRemainingToggle();

    // 1008 length, 1010 selection begin, 1011 selection length, 1012 position.
    QString FieldText(int id) const;
    bool remaining() const { return remaining_; }

private:
    void WritePosition();

    bool remaining_ = false;
    std::int32_t selBegin_ = -1;
    std::int32_t selLength_ = -1;
    std::int32_t position_ = -1;
    std::int32_t total_ = -1;
    QLabel* selBeginField_;
    QLabel* selLengthField_;
    QLabel* positionField_;
    QLabel* totalField_;
};

}  // namespace sondrel
