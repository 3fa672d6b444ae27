#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

namespace sondrel {

// Play position, document length and selection (start, end, length) as
// times; the toggle shows the time remaining instead of the position. A
// double click on a field asks for a time to go to or a range to select.
class CInfoBar : public QWidget {
    Q_OBJECT
public:
    explicit CInfoBar(QWidget* parent = nullptr);

    void SetSelBegin(std::int32_t ms);
    void SetSelLength(std::int32_t ms);
    void SetSelEnd(std::int32_t ms);
    void SetPosition(std::int32_t ms);
    // The length shown, and the end the time remaining counts to (the
    // length when not given).
    void SetTotal(std::int32_t ms, std::int32_t end_ms = -1);
    void OnRemainingToggle();

    // The field's text, by its BarFieldId (length, selection begin and length, position).
    QString FieldText(int id) const;
    QLabel* Field(int id) const;
    // The selection's start, end and length with their captions, for a bar of their own.
    QWidget* selection_part() const { return selection_; }
    bool remaining() const { return remaining_; }

signals:
    // A field was double-clicked: its BarFieldId.
    void fieldActivated(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WritePosition();

    bool remaining_ = false;
    std::int32_t sel_begin_ = -1;
    std::int32_t sel_length_ = -1;
    std::int32_t sel_end_ = -1;
    std::int32_t position_ = -1;
    std::int32_t total_ = -1;
    std::int32_t end_ = -1;
    QPointer<QWidget> selection_;  // the bar it is put on owns it then
    QLabel* sel_begin_field_;
    QLabel* sel_length_field_;
    QLabel* sel_end_field_;
    QLabel* position_field_;
    QLabel* total_field_;
};

}  // namespace sondrel
