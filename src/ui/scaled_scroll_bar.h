#pragma once

#include <QScrollBar>

#include "ui/scaled_range.h"

namespace sondrel {

// A horizontal scroll bar whose own range stays 0..32767 while it carries
// logical positions (frame numbers) of any 32-bit size. Its actions are
// reported as scroll codes; the view decides where the thumb goes.
class CScaledScrollBar : public QScrollBar, public LogicalScrollBar {
    Q_OBJECT
public:
    explicit CScaledScrollBar(QWidget* parent);

    void SetRange(std::int64_t minimum, std::int64_t maximum) override;
    std::int64_t SetPos(std::int64_t position) override;
    void EnableArrows(int flags) override;
    std::int64_t ToLogical(int control_position) const override { return range_.ToLogical(control_position); }
    // How many logical units one page shows (sizes the thumb).
    void SetPageFrames(std::uint32_t frames);

    const ScaledRange& logical() const { return range_; }

signals:
    // code: the scroll codes of the view; thumb: the control position.
    void scrolled(int code, int thumb);

private:
    void OnAction(int action);

    ScaledRange range_;
    bool applying_ = false;
};

}  // namespace sondrel
